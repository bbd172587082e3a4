/*
 * Reads the table file line by line into a ConversionTables and answers lookups of textures, flats
 * and things from it. Text runs through a LineSplitter, which hands finished lines to applyLine;
 * that tracks the current section and adds entries to a map and its FirstEntryIndex. The index
 * holds positions in the map, not keys, so the two must grow together and a stored entry's key
 * must not change. Names are matched through nameKey on both sides, which ignores ASCII case and
 * whatever follows the first zero byte.
 */
#include "tables/tables.h"

#include <array>
#include <bit>
#include <cstring>

namespace kolvard {

namespace {

enum class Section { none, defaults, textures, flats, things };

// The name as the lookups compare it: up to its first zero byte, upper-cased,
// packed into 8 bytes (equal keys for equal upper-cased texts).
std::uint64_t nameKey(const LumpName& name) {
  std::uint64_t bytes = 0;
  // Both branches put the first character in the lowest byte; the mask below relies on that order.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, name.data(), sizeof bytes);
  } else {
    for (std::size_t i = 0; i < name.size(); ++i) bytes |= std::uint64_t{name[i]} << (8 * i);
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // The lowest zero byte ends the name: keep the bytes below it.
  const std::uint64_t zeros = (bytes - kOnes) & ~bytes & kHigh;
  // For "AB" with zeros behind, the lowest marker is bit 23; shifted down by 7 and less 1 it
  // becomes 0xFFFF, which keeps two bytes. Markers higher up can be false because the subtraction
  // borrows, so just the lowest is used.
  if (zeros != 0) bytes &= ((zeros & (~zeros + 1)) >> 7) - 1;
  // "a" to "z" lose their 0x20 bit; bytes from 0x80 up are left as they are.
  const std::uint64_t low7 = bytes & ~kHigh;
  // Adding 0x1F sets a byte's high bit from "a" (0x61) up, and adding 5 sets it from 0x7B up, the
  // byte after "z". The high bits were cleared first, so no sum carries into the next byte.
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes, pastZ = low7 + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = fromA & ~pastZ & ~bytes & kHigh;
  return bytes ^ (lower >> 2);
}

std::uint64_t thingKey(std::int16_t type) { return static_cast<std::uint16_t>(type); }

// The entry number given to insert is the map's size, the place push_back then fills, so the push
// must follow a successful insert and nothing else. Keys are compared after the cut to eight
// characters: "LONGNAME1" and "LONGNAME2" are one key, and the first line wins.
void addName(std::deque<NameMapping>& map, FirstEntryIndex& index, const std::string& key, const std::string& value) {
  NameMapping m;
  stringToName(key, m.heretic);
  stringToName(value, m.hexen);
  if (index.insert(nameKey(m.heretic), static_cast<std::uint32_t>(map.size()),
                   [&map](std::uint32_t e) { return nameKey(map[e].heretic); }))
    map.push_back(m);
}

void applyLine(const std::string& line, Section& section, ConversionTables& tables) {
  if (line.empty() || line[0] == '#') return;
  // A header must start in the first column and match exactly. An unknown one leaves the section
  // as it was, so the lines after it still go to the previous section.
  if (line[0] == '[') {
    if (line == "[DEFAULTS]") {
      section = Section::defaults;
      tables.defaultsSection = true;
    } else if (line == "[TEXTURES]") {
      section = Section::textures;
    } else if (line == "[FLATS]") {
      section = Section::flats;
    } else if (line == "[THINGS]") {
      section = Section::things;
    }
    return;
  }
  const std::string entry = trimLeft(line);
  const std::size_t equals = entry.find('=');
  std::string key, value;
  // Without "=" the key stays empty, which means the empty name for a texture or flat and type 0
  // for a thing; in the defaults section such a line has no effect. The first "=" splits the line,
  // so "A=B=C" has the value "B=C".
  if (equals == std::string::npos) {
    value = entry;
  } else {
    key = entry.substr(0, equals);
    value = entry.substr(equals + 1);
  }
  key = upperCase(removeSpaces(key));
  value = upperCase(removeSpaces(value));
  switch (section) {
    // A repeated default replaces the earlier one, whereas in the mapping sections the first entry
    // stays.
    case Section::defaults:
      if (key == "DEFAULTTEXTURE") stringToName(value, tables.defaultTexture);
      else if (key == "DEFAULTFLAT") stringToName(value, tables.defaultFlat);
      else if (key == "DEFAULTTHING") tables.defaultThing = stringToInt(value);
      break;
    case Section::textures:
      addName(tables.textureMap, tables.textureIndex, key, value);
      break;
    case Section::flats:
      addName(tables.flatMap, tables.flatIndex, key, value);
      break;
    case Section::things: {
      const ThingMapping m{stringToInt(key), stringToInt(value)};
      std::vector<ThingMapping>& map = tables.thingMap;
      if (tables.thingIndex.insert(thingKey(m.heretic), static_cast<std::uint32_t>(map.size()),
                                   [&map](std::uint32_t e) { return thingKey(map[e].heretic); }))
        map.push_back(m);
      break;
    }
    case Section::none:
      break;
  }
}

// Splits text into lines as they arrive, a line possibly spanning chunks,
// and hands each finished line on.
template <typename OnLine>
class LineSplitter {
 public:
  explicit LineSplitter(OnLine onLine) : onLine_(onLine) {}

  // Returns false once the end-of-file byte has been seen.
  bool feed(std::string_view chunk) {
    for (char c : chunk) {
      // The CR has already ended the line, so an LF right behind it is dropped. The flag is a
      // member because the two bytes may arrive in different chunks.
      if (skipLineFeed_) {
        skipLineFeed_ = false;
        if (c == '\n') continue;
      }
      if (c == '\x1A') {
        finish();
        return false;
      }
      if (c == '\r' || c == '\n') {
        endLine();
        skipLineFeed_ = c == '\r';
        continue;
      }
      if (line_.size() < kMaxStringLength) line_.push_back(c);
      pending_ = true;
    }
    return true;
  }

  // The last line, when it has no line end.
  void finish() {
    // After a line end nothing is pending, so text that ends in one yields no extra empty line,
    // and a second call does nothing.
    if (pending_) endLine();
  }

 private:
  void endLine() {
    onLine_(line_);
    line_.clear();
    pending_ = false;
  }

  OnLine onLine_;
  std::string line_;
  bool pending_ = false;
  bool skipLineFeed_ = false;
};

// The splitter that fills the tables.
auto tableLoader(ConversionTables& tables) {
  // The section lives in the callback, and so in the splitter: it carries over from chunk to
  // chunk, and each new loader starts outside any section. The tables are held by reference and
  // must outlive the splitter.
  return LineSplitter([&tables, section = Section::none](const std::string& line) mutable {
    applyLine(line, section, tables);
  });
}

}  // namespace

// Does not clear the tables first: mappings already there win over new ones with the same key.
void parseConversionTables(std::string_view text, ConversionTables& tables) {
  auto splitter = tableLoader(tables);
  if (splitter.feed(text)) splitter.finish();
}

std::vector<std::string> tableFileLines(std::string_view text) {
  std::vector<std::string> lines;
  LineSplitter splitter([&lines](const std::string& line) { lines.push_back(line); });
  if (splitter.feed(text)) splitter.finish();
  return lines;
}

void loadConversionTables(FileSystem& files, ConversionTables& tables) {
  const FileId file = check(files.open(kTableFileName, OpenMode::read), Where::openTables);
  auto splitter = tableLoader(tables);
  std::array<std::uint8_t, 16 * 1024> buffer;
  for (;;) {
    const IoResult r = files.read(file, buffer);
    check(r, Where::readTables);
    const std::string_view chunk(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(r.count));
    if (!splitter.feed(chunk)) break;  // the end-of-file byte: the rest is not read
    // A read that does not fill the buffer is taken as the end of the file. A file of 32768 bytes
    // therefore needs three reads, the last with a count of 0.
    if (static_cast<std::size_t>(r.count) < buffer.size()) {
      splitter.finish();
      break;
    }
  }
  check(files.close(file), Where::closeTables);
}

namespace {

std::uint32_t findName(const std::deque<NameMapping>& map, const FirstEntryIndex& index, const LumpName& name) {
  return index.find(nameKey(name), [&map](std::uint32_t e) { return nameKey(map[e].heretic); });
}

std::uint32_t findThing(const ConversionTables& tables, std::int16_t type) {
  return tables.thingIndex.find(thingKey(type), [&tables](std::uint32_t e) { return thingKey(tables.thingMap[e].heretic); });
}

}  // namespace

// The name is replaced in place, by the default when it has no entry. This signature is the one
// LookupMemo takes as its Lookup.
void lookupTexture(const ConversionTables& tables, LumpName& name) {
  const std::uint32_t e = findName(tables.textureMap, tables.textureIndex, name);
  name = e == FirstEntryIndex::kNone ? tables.defaultTexture : tables.textureMap[e].hexen;
}

void lookupFlat(const ConversionTables& tables, LumpName& name) {
  const std::uint32_t e = findName(tables.flatMap, tables.flatIndex, name);
  name = e == FirstEntryIndex::kNone ? tables.defaultFlat : tables.flatMap[e].hexen;
}

// Without a DEFAULTTHING line the fallback is the initial value 0.
std::int16_t lookupThing(const ConversionTables& tables, std::int16_t type) {
  const std::uint32_t e = findThing(tables, type);
  return e == FirstEntryIndex::kNone ? tables.defaultThing : tables.thingMap[e].hexen;
}

bool hasTexture(const ConversionTables& tables, const LumpName& name) {
  return findName(tables.textureMap, tables.textureIndex, name) != FirstEntryIndex::kNone;
}

bool hasFlat(const ConversionTables& tables, const LumpName& name) {
  return findName(tables.flatMap, tables.flatIndex, name) != FirstEntryIndex::kNone;
}

bool hasThing(const ConversionTables& tables, std::int16_t type) { return findThing(tables, type) != FirstEntryIndex::kNone; }

}  // namespace kolvard
