#include "tables/tables.h"

#include <array>

namespace kolvard {

namespace {

enum class Section { none, defaults, textures, flats, things };

// The name as the lookups compare it: up to its first zero byte, upper-cased,
// packed into 8 bytes (equal keys for equal upper-cased texts).
std::uint64_t nameKey(const LumpName& name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < name.size() && name[i] != 0; ++i) {
    std::uint8_t c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    key |= static_cast<std::uint64_t>(c) << (8 * i);
  }
  return key;
}

void addName(std::vector<NameMapping>& map, std::unordered_map<std::uint64_t, std::size_t>& index,
             const std::string& key, const std::string& value) {
  NameMapping m;
  stringToName(key, m.heretic);
  stringToName(value, m.hexen);
  index.emplace(nameKey(m.heretic), map.size());
  map.push_back(m);
}

void applyLine(const std::string& line, Section& section, ConversionTables& tables) {
  if (line.empty() || line[0] == '#') return;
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
  if (equals == std::string::npos) {
    value = entry;
  } else {
    key = entry.substr(0, equals);
    value = entry.substr(equals + 1);
  }
  key = upperCase(removeSpaces(key));
  value = upperCase(removeSpaces(value));
  switch (section) {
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
      tables.thingIndex.emplace(m.heretic, tables.thingMap.size());
      tables.thingMap.push_back(m);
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
  return LineSplitter([&tables, section = Section::none](const std::string& line) mutable {
    applyLine(line, section, tables);
  });
}

}  // namespace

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
    if (static_cast<std::size_t>(r.count) < buffer.size()) {
      splitter.finish();
      break;
    }
  }
  check(files.close(file), Where::closeTables);
}

void lookupTexture(const ConversionTables& tables, LumpName& name) {
  auto it = tables.textureIndex.find(nameKey(name));
  name = it == tables.textureIndex.end() ? tables.defaultTexture : tables.textureMap[it->second].hexen;
}

void lookupFlat(const ConversionTables& tables, LumpName& name) {
  auto it = tables.flatIndex.find(nameKey(name));
  name = it == tables.flatIndex.end() ? tables.defaultFlat : tables.flatMap[it->second].hexen;
}

std::int16_t lookupThing(const ConversionTables& tables, std::int16_t type) {
  auto it = tables.thingIndex.find(type);
  return it == tables.thingIndex.end() ? tables.defaultThing : tables.thingMap[it->second].hexen;
}

bool hasTexture(const ConversionTables& tables, const LumpName& name) {
  return tables.textureIndex.contains(nameKey(name));
}

bool hasFlat(const ConversionTables& tables, const LumpName& name) {
  return tables.flatIndex.contains(nameKey(name));
}

bool hasThing(const ConversionTables& tables, std::int16_t type) { return tables.thingIndex.contains(type); }

}  // namespace kolvard
