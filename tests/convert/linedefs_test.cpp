#include "convert/linedefs.h"

#include <gtest/gtest.h>

#include "convert/lumps.h"
#include "convert/translate.h"
#include "convert/observer.h"
#include "support/conversion.h"

namespace kolvard {
namespace {

using testing::MapBuilder;
using Args = std::array<std::uint8_t, 5>;

const char* kTable = "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n";

struct Converted {
  std::string console;
  std::vector<HexenLinedef> lines;
  std::vector<Sector> sectors;
  std::vector<HexenThing> things;
  testing::Bytes workingCopy;
};

Converted convertMap(const MapBuilder& map, std::int16_t firstTid = 0) {
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  testing::Conversion conv(wad.build(), kTable);
  conv.run.nextTid = firstTid;
  convertLumps(conv.run);
  const testing::ParsedWad out = conv.finish();
  return {conv.console.text(), testing::unpack<HexenLinedef>(out.lump(2)), testing::unpack<Sector>(out.lump(8)),
          testing::unpack<HexenThing>(out.lump(1)), conv.workingCopy()};
}

TEST(ConvertLinedefs, WatchedOrNotTheSameLinesSectorsAndWorkingCopy) {
  // Every special the table knows and some it does not, on lines whose back
  // sides reach door sectors, teleport targets and nothing.
  MapBuilder map;
  for (int i = 0; i < 40; ++i) map.sector("FLOOR00", "FLAT504", static_cast<std::int16_t>(i % 3 == 0 ? i : 0));
  for (int i = 0; i < 40; ++i) map.side(static_cast<std::int16_t>(i));
  for (int i = 0; i < 30; ++i) map.thing(static_cast<std::int16_t>(i * 10), 5, 14);
  std::uint32_t noise = 99;
  auto next = [&] { return noise = noise * 1103515245u + 12345u; };
  for (int i = 0; i < 600; ++i) {
    const std::int16_t a = map.vertex(static_cast<std::int16_t>(next() % 512), static_cast<std::int16_t>(next() % 512));
    const std::int16_t b = map.vertex(static_cast<std::int16_t>(next() % 512), static_cast<std::int16_t>(next() % 512));
    const auto special = static_cast<std::int16_t>(next() % 3 == 0 ? 0 : static_cast<int>(next() % 110) - 3);
    map.line(a, b, static_cast<std::int16_t>(next() % 40), static_cast<std::int16_t>(static_cast<int>(next() % 44) - 2),
             special, static_cast<std::int16_t>(next() % 50));
    map.linedefs.back().flags = static_cast<std::int16_t>(next());
  }
  // Lumps of 0xFF first, so that the target's buffer holds old bytes where
  // the lines go: every byte of a line must be written.
  testing::WadBuilder wad;
  wad.lump("FILLER1", testing::Bytes(60000, 0xFF)).lump("FILLER2", testing::Bytes(60000, 0xFF));
  map.addTo(wad, "E1M1");
  const testing::Bytes source = wad.build();
  ConversionObserver watching;  // a caller's observer that happens to ignore everything
  testing::Conversion plain(source, kTable), watched(source, kTable, watching);
  convertLumps(plain.run);
  convertLumps(watched.run);
  EXPECT_EQ(plain.console.text(), watched.console.text());
  const testing::ParsedWad a = plain.finish(), b = watched.finish();
  ASSERT_EQ(a.directory.size(), b.directory.size());
  for (std::size_t i = 0; i < a.directory.size(); ++i) EXPECT_EQ(a.lump(i), b.lump(i)) << a.name(i);
  EXPECT_EQ(plain.workingCopy(), watched.workingCopy());
  const auto lines = testing::unpack<HexenLinedef>(a.lump(4));
  ASSERT_EQ(lines.size(), 600u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (findSpecialRule(map.linedefs[i].special) == nullptr) {
      EXPECT_EQ(lines[i].special, 0) << i;
      EXPECT_EQ(lines[i].args, (Args{})) << i;
      EXPECT_EQ(lines[i].flags, map.linedefs[i].flags) << i;
      EXPECT_EQ(lines[i].backSide, map.linedefs[i].backSide) << i;
    }
}

TEST(ConvertLinedefs, ManualDoorsTagTheirSectorsAfterTheHighestLineTag) {
  MapBuilder map;
  map.sector();                                     // 0: the room
  map.sector();                                     // 1: a door, untagged
  map.sector();                                     // 2: another door
  map.sector("FLOOR00", "FLAT504", 7);              // 3: a door already tagged
  const std::int16_t room = map.side(0), door1a = map.side(1), door1b = map.side(1), door2 = map.side(2),
                     tagged = map.side(3);
  const std::int16_t a = map.vertex(0, 0), b = map.vertex(0, 64);
  map.line(a, b, room, -1, 0, 12);         // highest line tag: 12
  map.line(a, b, room, -1, 2, -5);
  map.line(a, b, room, door1a, 1);         // door raise: new tag 13
  map.line(a, b, room, door1b, 31);        // same sector: 13 again
  map.line(a, b, room, door2, 26);         // next sector: 14
  map.line(a, b, room, tagged, 46);        // keeps 7, writes nothing
  map.line(a, b, room, -1, 27);            // no back side: inert
  map.line(a, b, room, 99, 28);            // back side outside SIDEDEFS: inert
  const Converted out = convertMap(map);
  EXPECT_NE(out.console.find("Converting Lump \"LINEDEFS\"... Pass #1... done!\r\n"
                             "Converting Lump \"LINEDEFS\"... Pass #2... done!\r\n"),
            std::string::npos);
  ASSERT_EQ(out.lines.size(), 8u);
  EXPECT_EQ(out.lines[2].special, 12);
  EXPECT_EQ(out.lines[2].args, (Args{13, 35, 75, 0, 0}));
  EXPECT_EQ(out.lines[2].flags, 4 | 0x1200);
  EXPECT_EQ(out.lines[3].special, 11);
  EXPECT_EQ(out.lines[3].args, (Args{13, 35, 0, 0, 0}));
  EXPECT_EQ(out.lines[4].args, (Args{14, 35, 75, 0, 0}));
  EXPECT_EQ(out.lines[5].args, (Args{7, 35, 0, 0, 0}));
  for (std::size_t i : {6u, 7u}) {
    EXPECT_EQ(out.lines[i].special, 0) << i;
    EXPECT_EQ(out.lines[i].args, Args{}) << i;
    EXPECT_EQ(out.lines[i].flags, map.linedefs[i].flags) << i;
  }
  EXPECT_EQ(out.lines[1].args, (Args{251, 35, 0, 0, 0}));  // tag -5: its low byte
  // The target's sectors carry the tags the doors name.
  EXPECT_EQ(out.sectors[1].tag, 13);
  EXPECT_EQ(out.sectors[2].tag, 14);
  EXPECT_EQ(out.sectors[3].tag, 7);
  EXPECT_EQ(out.sectors[0].tag, 0);
}

TEST(ConvertLinedefs, NoTagPastTwoHundredFiftyFive) {
  MapBuilder map;
  map.sector();
  map.sector();
  const std::int16_t room = map.side(0), door = map.side(1);
  const std::int16_t a = map.vertex(0, 0), b = map.vertex(0, 64);
  map.line(a, b, room, -1, 0, 255);
  map.line(a, b, room, door, 1);
  const Converted out = convertMap(map);
  // Past 255 the door takes the lowest tag no line names and no sector carries.
  EXPECT_EQ(out.lines[1].special, 12);
  EXPECT_EQ(out.lines[1].args, (Args{1, 35, 75, 0, 0}));
  EXPECT_EQ(out.sectors[1].tag, 1);
  // The working copy's sector carries it.
  map.sectors[1].tag = 1;
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  EXPECT_EQ(out.workingCopy, wad.build());
}

TEST(NextFreeTag, StartsAboveZeroAndStopsAt255) {
  const struct {
    std::int16_t highest;
    std::int16_t first, second;
  } cases[] = {{-1, 1, 2}, {0, 1, 2}, {-32768, 1, 2}, {19, 20, 21}, {254, 255, 1}, {255, 1, 2}, {32767, 1, 2}};
  for (const auto& c : cases) {
    LinedefConversion conv;
    conv.highestTag = c.highest;
    EXPECT_EQ(nextFreeTag(conv), c.first) << c.highest;
    EXPECT_EQ(nextFreeTag(conv), c.second) << c.highest;
  }
}

// Two rooms; the east one carries tag 5. A teleport line (tag 5) in the west
// room.
MapBuilder teleportMap(std::int16_t special) {
  MapBuilder map;
  map.room(0, 0, 256, 256);
  map.room(512, 0, 768, 256, 5);
  const std::int16_t a = map.vertex(64, 64), b = map.vertex(64, 128);
  map.line(a, b, 0, -1, special, 5);
  return map;
}

TEST(Teleports, AimAtTheLandingInTheFirstTaggedSector) {
  MapBuilder map = teleportMap(97);
  map.thing(100, 100, 14);  // west room: tid 1
  map.thing(600, 100, 14);  // east room: tid 2
  map.thing(650, 100, 14);  // east room: tid 3, later in the table
  const Converted out = convertMap(map);
  const HexenLinedef& teleport = out.lines.back();
  EXPECT_EQ(teleport.special, 70);
  EXPECT_EQ(teleport.args, (Args{2, 0, 0, 0, 0}));
  EXPECT_EQ(teleport.flags, 1 | 0x0200);
  EXPECT_EQ(out.things[1].tid, 2);
}

TEST(Teleports, InertWithoutAMatchingLanding) {
  struct Case {
    const char* what;
    std::int16_t lineTag;
    bool secondTaggedRoom;  // the landing stands in a later sector with tag 5
  } cases[] = {{"no sector has the tag", 9, false}, {"landing only in the second tagged sector", 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapBuilder map = teleportMap(97);
    map.linedefs.back().tag = c.lineTag;
    if (c.secondTaggedRoom) {
      map.room(1024, 0, 1280, 256, 5);
      map.thing(1100, 100, 14);
    } else {
      map.thing(600, 100, 14);
    }
    const Converted out = convertMap(map);
    EXPECT_EQ(out.lines.back().special, 0);
    EXPECT_EQ(out.lines.back().args, Args{});
    EXPECT_EQ(out.lines.back().flags, 1);  // the 0x0200 of special 97 is dropped again
  }
}

// A teleport with tag 0 aims at the first untagged sector; once a manual
// door gives that sector a tag, the next untagged sector is the target.
TEST(Teleports, FollowTheFirstUntaggedSectorPastADoorTaggedMeanwhile) {
  MapBuilder map;
  const std::int16_t door = map.room(0, 0, 256, 256);
  const std::int16_t east = map.room(512, 0, 768, 256);
  map.thing(600, 100, 14);  // in the east room: tid 1
  auto line = [&](std::int16_t x, std::int16_t y0, std::int16_t back, std::int16_t special) {
    map.line(map.vertex(x, y0), map.vertex(x, static_cast<std::int16_t>(y0 + 20)), map.side(east), back, special, 0);
  };
  line(520, 10, -1, 97);            // the door room is first and holds no landing
  line(700, 200, map.side(door), 1);  // tags the door room 1
  line(540, 10, -1, 97);            // now the east room is first
  line(560, 10, -1, 39);
  const Converted out = convertMap(map);
  const std::size_t first = out.lines.size() - 4;
  EXPECT_EQ(out.lines[first].special, 0);
  EXPECT_EQ(out.lines[first + 1].special, 12);
  EXPECT_EQ(out.lines[first + 1].args[0], 1);
  EXPECT_EQ(out.sectors[static_cast<std::size_t>(door)].tag, 1);
  for (std::size_t i : {first + 2, first + 3}) {
    EXPECT_EQ(out.lines[i].special, 70) << i;
    EXPECT_EQ(out.lines[i].args, (Args{1, 0, 0, 0, 0})) << i;
  }
}

TEST(Teleports, The256thLandingTakesIdOne) {
  MapBuilder map = teleportMap(39);
  for (int i = 0; i < 255; ++i) map.thing(100, 100, 14);
  map.thing(600, 100, 14);
  const Converted out = convertMap(map);
  EXPECT_EQ(out.things[254].tid, 255);
  EXPECT_EQ(out.things[255].tid, 1);
  EXPECT_EQ(out.lines.back().args, (Args{1, 0, 0, 0, 0}));
}

TEST(ConvertLinedefs, SizesAndPartialRecords) {
  testing::Bytes lines(30, 0);  // two records and two stray bytes
  const testing::Bytes source = testing::WadBuilder().lump("LINEDEFS", lines).lump("LINEDEFS").build();
  testing::Conversion conv(source);
  convertLinedefs(conv.run, 1);
  convertLinedefs(conv.run, 2);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(out.directory[0].size, 32);
  EXPECT_EQ(out.directory[1].size, 0);
  EXPECT_EQ(out.directory[1].filePos, 44);
}

}  // namespace
}  // namespace kolvard
