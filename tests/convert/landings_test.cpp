/*
 * Checks how a map point gets its sector: among the lines that cross the point's height at or
 * right of it, the nearest one decides, and its side facing the point names the sector. One test
 * builds a small map per case and asks for a single point; the other fills the landing table by
 * hand and has it resolved in place. Lump numbers count from 1 here, so 2 is the lump behind the
 * map marker.
 */
#include "convert/landings.h"

#include <gtest/gtest.h>

#include "support/conversion.h"

namespace kolvard {
namespace {

struct Segment {
  std::int16_t x1, y1, x2, y2;
  std::int16_t front, back;
};

// A map of the given lines; sidedef n faces sector 10 + n. Returns the
// sector that findSectorAt gives for the point.
std::int16_t sectorAt(const std::vector<Segment>& lines, std::int16_t px, std::int16_t py) {
  testing::MapBuilder map;
  // Eight sidedefs exist, so a case may use 0 to 7, or -1 for no side. The offset of 10 keeps a
  // sidedef index from passing for a sector number.
  for (int i = 0; i < 8; ++i) map.side(static_cast<std::int16_t>(10 + i));
  for (const Segment& s : lines) map.line(map.vertex(s.x1, s.y1), map.vertex(s.x2, s.y2), s.front, s.back);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  testing::Conversion conv(wad.build());
  return findSectorAt(conv.run, 2, px, py);
}

TEST(FindSectorAt, WorkedCases) {
  const struct {
    const char* what;
    std::vector<Segment> lines;
    std::int16_t px, py;
    // Expected sector, or -1 when no line is met or the side met is missing. The line to (400,
    // 300) crosses height 100 at 133.33, cut to 133, so a point at 133 meets it and one at 134
    // does not. From (10, 0) to (0, 3), height 1 gives 10 - 3.33; the quotient is cut to -3, so
    // the crossing is 7, where rounding down would give 6.
    std::int16_t sector;
  } cases[] = {
      {"east wall drawn downwards: front faces the point", {{256, 256, 256, 0, 5, -1}}, 128, 128, 15},
      {"east wall drawn upwards: missing back side", {{256, 0, 256, 256, 5, -1}}, 128, 128, -1},
      {"east wall drawn upwards: back side", {{256, 0, 256, 256, 5, 2}}, 128, 128, 12},
      {"crossing truncated: 133.33 is met right of the point", {{0, 0, 400, 300, 1, 2}}, 133, 100, 12},
      {"crossing truncated: 133 is left of 134", {{0, 0, 400, 300, 1, 2}}, 134, 100, -1},
      {"negative quotient truncated toward zero: xi = 7", {{10, 0, 0, 3, 1, 2}}, 7, 1, 12},
      {"negative quotient: xi = 7 is left of 8", {{10, 0, 0, 3, 1, 2}}, 8, 1, -1},
      {"lower end at the point's height is met", {{50, 100, 50, 200, 1, 3}}, 0, 100, 13},
      {"upper end at the point's height is not met", {{60, 0, 60, 100, 1, 3}}, 0, 100, -1},
      {"horizontal line never met", {{0, 50, 500, 50, 1, 3}}, 0, 50, -1},
      {"nearest line wins", {{300, 200, 300, 0, 1, -1}, {200, 200, 200, 0, 2, -1}}, 100, 100, 12},
      {"tie: the earlier line wins", {{200, 200, 200, 0, 1, -1}, {200, 0, 200, 200, 4, 3}}, 100, 100, 11},
      {"line met exactly at the point counts", {{100, 200, 100, 0, 6, -1}}, 100, 100, 16},
      {"line behind the point is ignored", {{50, 200, 50, 0, 6, -1}}, 100, 100, -1},
      {"crossing at 32767 is never taken", {{32767, 200, 32767, 0, 6, -1}}, 100, 100, -1},
      {"no lines", {}, 0, 0, -1},
      {"extreme coordinates stay exact", {{-32768, 32767, 32767, -32768, 1, 2}}, -32768, 0, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(sectorAt(c.lines, c.px, c.py), c.sector) << c.what;
}

TEST(ResolveTeleportLandings, EveryLandingGetsItsSector) {
  testing::MapBuilder map;
  const std::int16_t west = map.room(0, 0, 256, 256);
  const std::int16_t east = map.room(512, 0, 768, 256);
  map.thing(128, 128, 14);
  map.thing(600, 100, 14);
  map.thing(2000, 100, 14);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  testing::Conversion conv(wad.build(), "[THINGS]\r\n14=14\r\n");
  resolveTeleportLandings(conv.run, 2);  // an empty table reads nothing
  EXPECT_EQ(conv.console.text(), "Resolving Teleport Landings... done!\r\n");
  // Sectors start at -1. The third point lies right of both rooms, so no line is met and its entry
  // must stay -1.
  conv.run.landings = {{0, 128, 128, -1, 1}, {1, 600, 100, -1, 2}, {2, 2000, 100, -1, 3}};
  resolveTeleportLandings(conv.run, 2);
  EXPECT_EQ(conv.run.landings[0].sector, west);
  EXPECT_EQ(conv.run.landings[1].sector, east);
  EXPECT_EQ(conv.run.landings[2].sector, -1);
}

}  // namespace
}  // namespace kolvard
