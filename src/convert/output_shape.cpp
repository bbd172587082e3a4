/*
 * Derives from a source directory what the converted one must look like and reports the first
 * difference as a sentence for the user, or nothing when they agree. It calls the converters' own
 * classifyLump and mapMarkerName, so naming rules are shared, while the size rules are repeated
 * here and must change together with the converters. The layout check is separate: it compares a
 * header and directory with the file's size and does not need the source.
 */
#include "convert/output_shape.h"

#include <algorithm>
#include <array>

#include "convert/lumps.h"
#include "text/text.h"

namespace kolvard {

namespace {

std::string quoted(const LumpName& name) { return "\"" + shownName(name) + "\""; }

// The records a converted lump of the class holds, and their word: kolvard
// writes whole records of THINGS and LINEDEFS, dropping a partial one, and
// keeps every other lump at its size (SIDEDEFS and SECTORS with the bytes
// behind their last whole record).
struct Records {
  // Bytes per record before and after conversion; their quotient turns a source size into the
  // expected size.
  std::int64_t sourceSize, convertedSize;
  const char* word;
};

std::optional<Records> recordsOf(LumpClass cls) {
  switch (cls) {
    case LumpClass::things: return Records{HereticThing::kSize, HexenThing::kSize, "things"};
    case LumpClass::linedefs: return Records{HereticLinedef::kSize, HexenLinedef::kSize, "lines"};
    default: return std::nullopt;
  }
}

bool isMapInfo(const LumpEntry& e) { return upperCase(nameToString(e.name)) == "MAPINFO"; }

}  // namespace

std::optional<std::string> conversionMismatch(std::span<const LumpEntry> source, std::span<const LumpEntry> converted) {
  // Place in the converted directory. It moves along with i and gains one more at each BLOCKMAP,
  // where the output has an added entry.
  std::size_t j = 0;
  std::string map;  // the current map's marker, for the message
  for (std::size_t i = 0; i < source.size(); ++i, ++j) {
    const LumpEntry& s = source[i];
    const LumpClass cls = classifyLump(s.name);
    if (cls == LumpClass::mapMarker) map = " of " + shownName(s.name);
    const LumpName expected = cls == LumpClass::mapMarker ? mapMarkerName(s.name) : s.name;
    // Messages count entries from 1, while i and j count from 0.
    const std::string entry = "entry " + std::to_string(j + 1);
    if (j >= converted.size()) return "it ends before " + entry + ", where kolvard writes " + quoted(expected);
    const LumpEntry& c = converted[j];
    if (c.name != expected) return entry + " is " + quoted(c.name) + " where kolvard writes " + quoted(expected);
    const std::string what = entry + " (" + quoted(c.name) + (cls == LumpClass::mapMarker ? "" : map) + ")";
    if (const auto records = recordsOf(cls)) {
      // The division drops a partial record: a LINEDEFS lump of 30 bytes holds two whole 14-byte
      // lines, so 2 * 16 = 32 bytes are expected.
      const std::int64_t want = s.size / records->sourceSize;
      if (c.size != want * records->convertedSize)
        return what + " holds " + std::to_string(c.size / records->convertedSize) + " " + records->word +
               (c.size % records->convertedSize ? " and a part" : "") + " where kolvard writes " +
               std::to_string(want);
    } else {
      // A marker's source size does not matter, since convertMapMarker replaces its content with
      // the 12 bytes of kMapMarkerText.
      const std::int64_t want = cls == LumpClass::mapMarker ? 12 : s.size;
      if (c.size != want)
        return what + " holds " + std::to_string(c.size) + " bytes where kolvard writes " + std::to_string(want);
    }
    if (cls == LumpClass::blockmap) {
      // This steps onto the added BEHAVIOR entry, and the loop's own increment then steps past it
      // to the partner of the next source entry.
      ++j;
      const LumpName behavior = makeName("BEHAVIOR");
      const std::string next = "entry " + std::to_string(j + 1);
      if (j >= converted.size()) return "it ends before " + next + ", where kolvard writes \"BEHAVIOR\"";
      if (converted[j].name != behavior)
        return next + " is " + quoted(converted[j].name) + " where kolvard writes \"BEHAVIOR\"";
    }
  }
  // The source is used up here, so whatever is left in the converted directory has no counterpart.
  if (j < converted.size())
    return "it has " + std::to_string(converted.size() - j) + " more entries than kolvard writes";
  return std::nullopt;
}

std::optional<std::string> layoutMismatch(const WadHeader& header, std::span<const LumpEntry> directory,
                                          std::int64_t fileSize) {
  if (header.identification != WadId{'P', 'W', 'A', 'D'})
    return "its header says " + std::string(header.identification.begin(), header.identification.end()) +
           " where kolvard writes PWAD";
  // Where the next lump must start. With a 12-byte header and lumps of 12 and 40 bytes, the second
  // starts at 24, the directory at 64, and its two 16-byte entries end the file at 96. An empty
  // lump must still carry the running position.
  std::int64_t position = WadHeader::kSize;
  for (std::size_t j = 0; j < directory.size(); ++j) {
    if (directory[j].filePos != position)
      return "entry " + std::to_string(j + 1) + " (" + quoted(directory[j].name) + ") does not start right behind " +
             (j == 0 ? std::string("the header") : "entry " + std::to_string(j)) + ", where kolvard writes it";
    position += directory[j].size;
  }
  if (header.directoryOffset != position) return "its directory does not start right behind its last lump";
  if (position + static_cast<std::int64_t>(directory.size() * LumpEntry::kSize) != fileSize)
    return "it has bytes behind its directory";
  return std::nullopt;
}

std::vector<MapPlace> mapPlaces(std::span<const LumpEntry> source) {
  static const std::array<const char*, 10> kOrder = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                                     "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"};
  std::vector<MapPlace> out;
  std::size_t behaviors = 0;  // BEHAVIOR lumps kolvard added before the entry
  for (std::size_t i = 0; i < source.size(); ++i) {
    const LumpClass cls = classifyLump(source[i].name);
    if (cls == LumpClass::mapMarker) {
      // The last entry the name check reads is i + 10, so that index has to exist: a marker at 0
      // needs at least 11 entries. In a source of two complete maps, the second marker at 11
      // stands at 12 in the converted file, behind one BEHAVIOR.
      MapPlace place{source[i].name, i, i + behaviors, i + kOrder.size() < source.size()};
      // The loop stops at the first name out of order, and does not run at all when too few
      // entries follow.
      for (std::size_t k = 0; place.inHereticOrder && k < kOrder.size(); ++k)
        place.inHereticOrder = upperCase(nameToString(source[i + 1 + k].name)) == kOrder[k];
      out.push_back(place);
    }
    // Counted after the marker branch, so a BLOCKMAP moves only the entries behind it.
    if (cls == LumpClass::blockmap) ++behaviors;
  }
  return out;
}

bool hasMapInfo(std::span<const LumpEntry> directory) {
  return std::any_of(directory.begin(), directory.end(), isMapInfo);
}

std::optional<std::string> finishedMismatch(std::span<const LumpEntry> source, std::span<const LumpEntry> finished) {
  // A closing MAPINFO is set aside only when the source has none. Otherwise it came from the
  // source and has to match its own entry like any other lump. A directory without MAPINFO is
  // compared whole.
  if (!finished.empty() && !hasMapInfo(source) && isMapInfo(finished.back())) finished = finished.first(finished.size() - 1);
  return conversionMismatch(source, finished);
}

}  // namespace kolvard
