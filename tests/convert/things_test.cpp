/*
 * Checks that Heretic THINGS records come out as Hexen ones with the right flags, types, heights
 * and landing ids. Most tests build a WAD in memory, convert it and unpack what finish returns;
 * the id test goes through convertLumps to cover two maps. The run's nextTid ties them together:
 * it holds the last id given out, and takeLandingTid raises it before returning it.
 */
#include "convert/things.h"

#include <gtest/gtest.h>

#include "convert/lumps.h"
#include "support/conversion.h"

namespace kolvard {
namespace {

using testing::Bytes;

// Expected words carry 0x00E0 plus either 0x0300 or 0x0400, not both. Input bit 0x0010 selects the
// second: 0x0017 gives 0x04F7, while 0x0007 gives 0x03E7. An input 0x0400 selects it too.
TEST(ThingFlags, MultiplayerBitMeansDeathmatchOnly) {
  const struct {
    std::uint16_t in, out;
  } cases[] = {
      {0x0000, 0x03E0}, {0x0007, 0x03E7}, {0x000F, 0x03EF}, {0x0017, 0x04F7},
      {0x0400, 0x04E0}, {0x0010, 0x04F0}, {0x0100, 0x03E0}, {0xF800, 0xFBE0},
      {0xFFFF, 0xFCFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint16_t>(convertThingFlags(static_cast<std::int16_t>(c.in))), c.out) << std::hex << c.in;
}

const char* kTable = "[THINGS]\r\n9=14\r\n50=54\r\n51=55\r\n7=107\r\n[DEFAULTS]\r\nDEFAULTTHING=9001\r\n";

TEST(ConvertThings, RecordsTypesTorchesAndLandings) {
  testing::MapBuilder map;
  map.thing(1, 2, 7, 0x0007, 90);
  map.thing(3, 4, 50);
  map.thing(5, 6, 9, 0x0007, 45);
  map.thing(7, 8, 51);
  map.thing(9, 10, 1234);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  Bytes source = wad.build();
  testing::Conversion conv(source, kTable);
  // The landing gets 3, as the id is raised before use. Lump numbers passed to convertThings start
  // at 1, so 2 is the THINGS lump behind the marker.
  conv.run.nextTid = 2;
  convertThings(conv.run, 2);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(conv.console.text(), "Converting Lump \"THINGS\"... done!\r\nResolving Teleport Landings... done!\r\n");
  const auto things = testing::unpack<HexenThing>(out.lump(0));
  ASSERT_EQ(things.size(), 5u);
  EXPECT_EQ(out.directory[0].size, 100);
  const HexenThing& landing = things[2];
  EXPECT_EQ(landing.tid, 3);
  EXPECT_EQ(landing.x, 5);
  EXPECT_EQ(landing.y, 6);
  EXPECT_EQ(landing.angle, 45);
  EXPECT_EQ(landing.z, 0);
  EXPECT_EQ(landing.type, 14);
  EXPECT_EQ(landing.options, 0x03E7);
  EXPECT_EQ(landing.special, 0);
  EXPECT_EQ(landing.args, (std::array<std::uint8_t, 5>{}));
  EXPECT_EQ(things[0].type, 107);
  EXPECT_EQ(things[0].tid, 0);
  EXPECT_EQ(things[1].z, 48);
  EXPECT_EQ(things[3].z, 48);
  EXPECT_EQ(things[4].type, 9001);
  EXPECT_EQ(things[4].z, 0);
  ASSERT_EQ(conv.run.landings.size(), 1u);
  EXPECT_EQ(conv.run.landings[0].thingIndex, 2);
  EXPECT_EQ(conv.run.landings[0].tid, 3);
  EXPECT_EQ(conv.run.landings[0].sector, -1);  // no line surrounds it
}

TEST(ConvertThings, PartialRecordDroppedAndEmptyLumpKept) {
  Bytes things = testing::pack(std::vector<HereticThing>{{1, 1, 0, 7, 0}, {2, 2, 0, 7, 0}});
  // Five stray bytes after two 10-byte records are dropped, so two 20-byte records come out. The
  // empty lump then starts at 12 + 40 = 52.
  things.resize(25, 0xEE);
  const Bytes source = testing::WadBuilder().lump("THINGS", things).lump("THINGS").build();
  testing::Conversion conv(source, kTable);
  convertThings(conv.run, 1);
  convertThings(conv.run, 2);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(out.directory[0].size, 40);
  EXPECT_EQ(out.directory[1].size, 0);
  EXPECT_EQ(out.directory[1].filePos, 52);
}

TEST(LandingIds, ContinueAcrossMapsAndWrapAfter255) {
  testing::WadBuilder wad;
  testing::MapBuilder first, second;
  first.thing(0, 0, 9);
  first.thing(0, 0, 9);
  second.thing(0, 0, 9);
  first.addTo(wad, "E1M1");
  second.addTo(wad, "E1M2");
  testing::Conversion conv(wad.build(), kTable);
  convertLumps(conv.run);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(testing::unpack<HexenThing>(out.lump(1))[1].tid, 2);
  // Lump 13 is the second map's THINGS; its marker at 12 follows twelve lumps of the first map.
  EXPECT_EQ(testing::unpack<HexenThing>(out.lump(13))[0].tid, 3);

  testing::FakeFileSystem fs;
  testing::CapturedConsole console;
  RunContext run(fs, console);
  // After 255 comes 1, since 0 is what a thing without an id carries.
  run.nextTid = 254;
  EXPECT_EQ(takeLandingTid(run), 255);
  EXPECT_EQ(takeLandingTid(run), 1);
}

}  // namespace
}  // namespace kolvard
