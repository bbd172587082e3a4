// Door tags on maps whose line tags reach past 255, and lump names with
// terminal control bytes on the console, through the built kolvard and
// kolvard-report.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>

#include "support/console_text.h"
#include "support/run_binary.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::kBanner;
using testing::Bytes;
using testing::readFile;
using testing::writeFile;
using testing::writeText;
using Args = std::array<std::uint8_t, 5>;

// Only type 14 and the texture name "-" are listed, so the odd texture and flat names of the
// report test count as unmapped.
const char* kTable = "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n";

// Both ends are included: range(257, 319) holds 63 tags, with low bytes 1 to 63.
std::vector<std::int16_t> range(int first, int last) {
  std::vector<std::int16_t> v;
  for (int t = first; t <= last; ++t) v.push_back(static_cast<std::int16_t>(t));
  return v;
}

std::vector<std::int16_t> join(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One map and the tags its doors must get. The last two lists run in parallel: doors {0, 0, 1}
// means three lines on two sectors. In expected, 0 can stand for an inert door because no door is
// given tag 0.
struct DoorCase {
  const char* what;
  std::vector<std::int16_t> lineTags;    // tags of plain lines of the map
  std::vector<std::int16_t> sectorTags;  // tags of sectors no door faces
  std::vector<int> doors;                // per door line: which of the door sectors it faces
  std::vector<int> expected;             // per door line: its tag, 0 for an inert door
};

// Each test gets its own directory with HEXEN.CS in it, and the programs run there. scratch_ must
// stay declared before dir, which is initialised from it.
class ConversionRules : public ::testing::Test {
 protected:
  void SetUp() override { writeText(dir / "HEXEN.CS", kTable); }
  testing::ScratchDirectory scratch_;
  const fs::path& dir = scratch_.path();
};

// Tags count on from the highest line tag while they fit in a byte; sector tags don't hold this
// back, so 19 leads to 20 although a sector has 20. Past 255 a door gets the lowest number from 1
// up that is neither a line tag's low byte nor a sector's whole tag: lines with 32767 and 2 block
// 255 and 2, which leaves 1 and 3. A sector tagged for one door keeps that tag for the next, and
// with nothing free the door becomes inert.
TEST_F(ConversionRules, DoorTagsPastTheHighestLineTagStayInAByte) {
  // Low bytes used below: 8000 gives 64, 257 gives 1, 258 gives 2, 256 gives 0, and both -3 and
  // 765 give 253, so 3 is the first free. 300 gives 44 and 1000 gives 232.
  const std::vector<DoorCase> cases = {
      {"highest line tag 19 and a sector with 20: counting on from the lines", {19}, {20}, {0, 1}, {20, 21}},
      {"highest line tag 254: 255, then the lowest free", {254}, {}, {0, 1, 2}, {255, 1, 2}},
      {"highest line tag 255", {255, 1}, {}, {0, 1}, {2, 3}},
      {"highest line tag 32767, whose low byte is 255", {32767, 2}, {}, {0, 1}, {1, 3}},
      {"wide and negative tags take their low bytes", {8000, 257, 258, 256, -3, 253 + 512}, {}, {0, 1}, {3, 4}},
      {"low bytes 1 to 64 taken by wide tags", join(range(257, 319), {8000}), {}, {0}, {65}},
      {"sectors carry the low tags", {300}, {1, 2, 4}, {0, 1, 2}, {3, 5, 6}},
      {"a sector tag past a byte takes no tag", {300}, {257, 2}, {0, 1}, {1, 3}},
      {"two doors facing one sector share its tag", {1000}, {}, {0, 0, 1}, {1, 1, 2}},
      {"the last free tag, then none", range(2, 255), {}, {0, 1, 0}, {1, 0, 1}},
      {"every tag taken by lines", range(1, 255), {}, {0}, {0}},
      {"every tag taken by lines and sectors", join(range(1, 200), {1000}), range(201, 255), {0, 1}, {0, 0}},
  };
  for (const DoorCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MapBuilder map;
    map.room(0, 0, 256, 256);
    const std::int16_t a = map.vertex(64, 64), b = map.vertex(64, 128);
    for (std::int16_t tag : c.lineTags) map.line(a, b, 0, -1, 0, tag);
    // These follow the room's own sector and so get indices 1 and up, which the later check on
    // untouched tags relies on.
    for (std::int16_t tag : c.sectorTags) map.sector("FLOOR00", "FLAT504", tag);
    std::vector<std::int16_t> doorSectors;
    // Door sectors are made on demand, so lines with the same number share one.
    for (int d : c.doors) {
      while (static_cast<int>(doorSectors.size()) <= d) doorSectors.push_back(map.sector());
    }
    std::vector<std::size_t> doorLines;
    for (int d : c.doors) {
      const std::int16_t side = map.side(doorSectors[static_cast<std::size_t>(d)]);
      // The index is kept because the room's lines and the plain lines come before the doors.
      doorLines.push_back(static_cast<std::size_t>(map.line(a, b, 0, side, 1)));
    }
    testing::WadBuilder wad;
    map.addTo(wad, "E1M1");
    writeFile(dir / "in.wad", wad.build());
    const testing::ProgramResult r = testing::runProgram(dir, KOLVARD_BINARY, "in.wad out.wad");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const testing::ParsedWad out = testing::parseWad(readFile(dir / "out.wad"));
    // Lumps 2 and 8 are LINEDEFS and SECTORS in a map's fixed order, counted from the marker at 0.
    const auto lines = testing::unpack<HexenLinedef>(out.lump(2));
    const auto sectors = testing::unpack<Sector>(out.lump(8));
    // Counted from the expectations and later compared with the report's own numbers.
    int inert = 0;
    for (std::size_t i = 0; i < doorLines.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "door " << i);
      const HexenLinedef& line = lines.at(doorLines[i]);
      const int tag = c.expected[i];
      const Sector& sector = sectors.at(static_cast<std::size_t>(doorSectors[static_cast<std::size_t>(c.doors[i])]));
      if (tag == 0) {
        ++inert;
        EXPECT_EQ(line.special, 0);
        EXPECT_EQ(line.args, Args{});
        // An inert door keeps its source flags, without the activation bits a translated door
        // gets.
        EXPECT_EQ(line.flags, map.linedefs[doorLines[i]].flags);
      } else {
        EXPECT_EQ(line.special, 12);
        EXPECT_EQ(line.args, (Args{static_cast<std::uint8_t>(tag), 35, 75, 0, 0}));
        EXPECT_EQ(sector.tag, tag);
      }
    }
    // A door left inert writes nothing into its sector.
    for (std::size_t i = 0; i < doorSectors.size(); ++i) {
      // One line that got a tag is enough to mark its sector. In the last-free-tag case sector 0
      // gets 1 while sector 1 stays 0.
      bool tagged = false;
      for (std::size_t k = 0; k < c.doors.size(); ++k)
        tagged |= c.doors[k] == static_cast<int>(i) && c.expected[k] != 0;
      if (!tagged) {
        EXPECT_EQ(sectors.at(static_cast<std::size_t>(doorSectors[i])).tag, 0) << "door sector " << i;
      }
    }
    // The other sectors keep their tags.
    for (std::size_t i = 0; i < c.sectorTags.size(); ++i) EXPECT_EQ(sectors.at(1 + i).tag, c.sectorTags[i]);

    // The report counts the same inert doors, with their reason.
    const testing::ProgramResult report = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "--json in.wad");
    // The report reads the source WAD, not the converted one, so its count has to predict what the
    // conversion does.
    ASSERT_EQ(report.exitCode, 0) << report.out;
    const auto doc = nlohmann::json::parse(report.out);
    const auto& m = doc["maps"][0];
    EXPECT_EQ(m["summary"]["inertDoors"], inert);
    EXPECT_EQ(doc["total"]["inertDoors"], inert);
    ASSERT_EQ(m["inertDoors"].size(), static_cast<std::size_t>(inert));
    for (const auto& d : m["inertDoors"]) EXPECT_EQ(d["reason"], "no-tag-left");
    const testing::ProgramResult text = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "in.wad");
    // kolvard-finish opens them by the door behind the line, with no tag.
    EXPECT_EQ(text.out.find(") was made inert") != std::string::npos, inert > 0)
        << text.out;
    EXPECT_EQ(text.out.find("Manual doors left inert:"), std::string::npos) << text.out;
  }
}

// Takes bytes instead of text so that a name can hold zeros and values above 0x7F. Places not
// given stay 0, and the list must fit into a LumpName.
LumpName rawName(std::initializer_list<std::uint8_t> bytes) {
  LumpName name{};
  std::size_t i = 0;
  for (std::uint8_t b : bytes) name[i++] = b;
  return name;
}

TEST_F(ConversionRules, LumpNamesShowControlBytesAsQuestionMarks) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.thing(100, 100, 14);
  testing::WadBuilder wad;
  // Bytes 0x01 to 0x1F and 0x7F to 0x9F appear as question marks, and a 0 ends the name. Each byte
  // is judged alone: 0xC2 0x9B would be one character in UTF-8, yet 0xC2 stays and only 0x9B is
  // replaced.
  const struct {
    LumpName name;
    const char* shown;
  } names[] = {
      {rawName({0x1B, '[', '2', 'J', 0x9B, 'A', 'B'}), "?[2J?AB"},
      {rawName({0x01, 'A', 0x7F, 0x9F, 0xA0, 'Z', 0x80, 0x1F}), "?A??\xA0Z??"},
      {rawName({'A', 'B', 0, 0x1B, 'C'}), "AB"},
      {rawName({0xFF, 0x20, 0x7E, 0xC2, 0x9B}), "\xFF ~\xC2?"},
  };
  std::string expected = kBanner + "Making a working copy of your HERETIC pwad... done!\r\n\r\n";
  for (const auto& n : names) {
    wad.lump(n.name, Bytes(3, 7));
    expected += std::string("Copying Lump \"") + n.shown + "\"... done!\r\n";
  }
  // A map marker with a control byte still starts a map.
  wad.lump(rawName({'E', '1', 'M', 0x1B}), {});
  expected += "Converting Lump \"E1M?\"... done!\r\n";
  // This map only lends its lumps; the copy starts at 1 to leave out its plain marker in favour of
  // the one with 0x1B.
  testing::WadBuilder mapOnly;
  map.addTo(mapOnly, "E1M1");
  const testing::ParsedWad mapWad = testing::parseWad(mapOnly.build());
  for (std::size_t i = 1; i < mapWad.directory.size(); ++i) wad.lump(mapWad.directory[i].name, mapWad.lump(i));
  writeFile(dir / "in.wad", wad.build());
  const testing::ProgramResult r = testing::runProgram(dir, KOLVARD_BINARY, "in.wad out.wad");
  ASSERT_EQ(r.exitCode, 0);
  // Only the start is compared, as the lines for the rest of the map follow.
  ASSERT_TRUE(r.out.starts_with(expected)) << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(r.out.find('\x9B'), std::string::npos);
  // The target keeps the names as they were.
  const testing::ParsedWad out = testing::parseWad(readFile(dir / "out.wad"));
  // Stops before the marker, which the conversion renames.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out.directory[i].name, names[i].name) << i;
}

TEST_F(ConversionRules, ReportShowsNamesByTheSameRule) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  // Both names must be changed before addTo puts the map into the WAD, and after room, which makes
  // the side and the sector.
  map.sidedefs[0].middleTexture = rawName({0x1B, '[', '2', 'J', 'X'});
  map.sectors[0].floorFlat = rawName({0x9B, 'F', 'L'});
  testing::WadBuilder wad;
  wad.lump(rawName({'E', '1', 'M', 0x1B}), {});
  testing::WadBuilder mapOnly;
  map.addTo(mapOnly, "E1M1");
  const testing::ParsedWad mapWad = testing::parseWad(mapOnly.build());
  for (std::size_t i = 1; i < mapWad.directory.size(); ++i) wad.lump(mapWad.directory[i].name, mapWad.lump(i));
  writeFile(dir / "in.wad", wad.build());
  const testing::ProgramResult text = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "in.wad");
  ASSERT_EQ(text.exitCode, 0) << text.out;
  EXPECT_NE(text.out.find("Map E1M? (becomes MAP00):\r\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  - Texture \"?[2JX\" is not in HEXEN.CS and becomes an empty name.\r\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  - Flat \"?FL\" is not in HEXEN.CS and becomes an empty name.\r\n"), std::string::npos)
      << text.out;
  for (char c : {'\x1B', '\x9B'}) EXPECT_EQ(text.out.find(c), std::string::npos);
  const testing::ProgramResult json = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "--json in.wad");
  ASSERT_EQ(json.exitCode, 0);
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["maps"][0]["marker"], "E1M?");
  // Gathers the names into a set, so the checks below hold whatever other unlisted names the map
  // has.
  auto names = [&](const char* key) {
    std::set<std::string> found;
    for (const auto& e : doc["maps"][0][key]) found.insert(e["name"].get<std::string>());
    return found;
  };
  EXPECT_TRUE(names("defaultTextures").contains("?[2JX"));
  EXPECT_TRUE(names("defaultFlats").contains("?FL"));
}

}  // namespace
}  // namespace kolvard
