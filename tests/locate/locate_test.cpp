/*
 * Checks how a map point is matched to a sector, and how lines, sectors, sides and things are
 * described in text. A map test builds records with MapBuilder, packs them into lump bytes, turns
 * those into a MapGeometry and compares the sector number or text that comes back. Damage is put
 * in at each of these stages: in the builder's records, in the packed bytes or in the finished
 * geometry. Points are cross-checked by separate routes: a ray cast eastwards (sectorAt), the
 * sector's outline (insideOutline) and, where a map has them, the nodes (sectorByNodes).
 */
#include "locate/locate.h"

#include <gtest/gtest.h>

#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::MapBuilder;
using testing::pack;

// Keeps the packed bytes apart from the builder, so that a test can cut or lengthen a lump before
// geometry() reads it. The four members share one type, so swapping two of them in the call to
// buildMapGeometry would still compile.
struct Lumps {
  Bytes vertexes, linedefs, sidedefs, sectors;
  explicit Lumps(const MapBuilder& m)
      : vertexes(pack(m.vertexes)), linedefs(pack(m.linedefs)), sidedefs(pack(m.sidedefs)), sectors(pack(m.sectors)) {}
  MapGeometry geometry() const { return buildMapGeometry({vertexes, linedefs, sidedefs, sectors}); }
};

// The temporary Lumps is gone once this returns, so callers count on a MapGeometry that does not
// refer back to the lump bytes.
MapGeometry geometryOf(const MapBuilder& m) { return Lumps(m).geometry(); }

// A square whose four lines run p->q->r->s->p with the given sides.
void square(MapBuilder& m, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t front,
            std::int16_t back) {
  // Up the west side, along the top, down the east side and back: clockwise, so the front
  // (right-hand) side of each line is the inside of the square. A negative back makes the lines
  // one-sided.
  const std::int16_t p = m.vertex(x0, y0), q = m.vertex(x0, y1), r = m.vertex(x1, y1), s = m.vertex(x1, y0);
  m.line(p, q, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(q, r, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(r, s, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(s, p, m.side(front), back < 0 ? -1 : m.side(back));
}

// Each case has a single line, so the result shows both whether the ray met it and from which
// side. A line covers its lower end but not its upper one, so two walls that meet at the point's
// height are not both counted. In the negative case the crossing is 10 + (1 * -10) / 3 = 10 - 3 =
// 7, which the point at x 7 still meets; rounding down would give 6 and miss it.
TEST(SectorAt, FollowsTheLandingSearchRule) {
  const struct {
    const char* what;
    std::int16_t x1, y1, x2, y2;
    std::int32_t px, py;
    std::int64_t sector;
  } cases[] = {
      {"east wall drawn downwards: front faces the point", 256, 256, 256, 0, 128, 128, 1},
      {"east wall drawn upwards: back faces the point", 256, 0, 256, 256, 128, 128, 2},
      {"crossing truncated: 133.33 is met right of 133", 0, 0, 400, 300, 133, 100, 2},
      {"crossing truncated: 133 is left of 134", 0, 0, 400, 300, 134, 100, -1},
      {"negative quotient truncated toward zero", 10, 0, 0, 3, 7, 1, 2},
      {"lower end at the point's height is met", 50, 100, 50, 200, 0, 100, 2},
      {"upper end at the point's height is not met", 60, 0, 60, 100, 0, 100, -1},
      {"crossing at 32767 is never taken", 32767, 200, 32767, 0, 100, 100, -1},
  };
  for (const auto& c : cases) {
    MapBuilder m;
    // Sector 0 stays unused, so 1 can only mean the front, 2 the back and -1 no line met.
    m.sector();
    m.sector();
    m.sector();
    // The order in which the two vertex calls run is unspecified in C++, so the vertex numbers may
    // differ between compilers. The line still runs from the first point to the second.
    m.line(m.vertex(c.x1, c.y1), m.vertex(c.x2, c.y2), m.side(1), m.side(2));
    EXPECT_EQ(sectorAt(geometryOf(m), {c.px, c.py}), c.sector) << c.what;
  }
}

TEST(SectorAt, MissingSidesAndVertexesAreNotRead) {
  MapBuilder m;
  m.sector();
  // Drawn upwards, so the point to the west looks at the back, which this line does not have.
  m.line(m.vertex(256, 0), m.vertex(256, 256), m.side(0), -1);  // back missing
  m.line(1000, 0, 0, -1);                                       // vertex 1000 is not in the lump
  MapGeometry g = geometryOf(m);
  EXPECT_EQ(sectorAt(g, {128, 128}), -1);
  // Changed in the finished geometry, so the bound on sidedef numbers has to hold at the time of
  // the lookup, not just while the lumps are read.
  g.linedefs[0].backSide = 40;  // a sidedef beyond SIDEDEFS
  EXPECT_EQ(sectorAt(g, {128, 128}), -1);
}

TEST(BuildMapGeometry, CountsComeFromTheLumpSizes) {
  MapBuilder m;
  const std::int16_t s = m.room(0, 0, 64, 64, 3);
  Lumps lumps(m);
  // A linedef record takes 14 bytes, so 13 more are one short of a fifth line, and the count stays
  // at 4.
  lumps.linedefs.resize(lumps.linedefs.size() + 13);  // a trailing partial record
  lumps.vertexes.resize(lumps.vertexes.size() - 1);   // the last vertex cut short
  const MapGeometry g = lumps.geometry();
  EXPECT_EQ(g.linedefs.size(), 4u);
  EXPECT_EQ(g.vertexes.size(), 3u);
  EXPECT_EQ(g.sectors.size(), 1u);
  EXPECT_EQ(linesFacing(g, s).size(), 4u);
  EXPECT_TRUE(linesFacing(g, 5).empty());
  EXPECT_TRUE(linesFacing(g, -1).empty());
  EXPECT_EQ(locationText(locateLine(g, 2)), "line 2 (64,64)-(?) special 0 tag 0");
  EXPECT_EQ(locationText(locateLine(g, 4)), "line 4 (not in LINEDEFS)");
  EXPECT_EQ(locationText(locateLine(g, -1)), "line -1 (not in LINEDEFS)");
}

// The expected points come from the middle of the sector's first longest line, moved into the
// sector by 16 units and then by less if that fails. In the 256 room this is the west wall, middle
// (0,128), giving (16,128). With the pillar from x 8 to 40 that point is taken, and the next one,
// 4 units in, is (4,128). The pillar's own west wall gives 8 + 16 = 24.
TEST(LocateSector, PointInsideAndBox) {
  const struct {
    const char* what;
    void (*build)(MapBuilder&);
    std::int64_t sector;
    const char* text;
  } cases[] = {
      {"a room: off the middle of its first longest wall",
       [](MapBuilder& m) { m.room(0, 0, 256, 256, 3); }, 0, "sector 0 tag 3 at (16,128), box (0,0)-(256,256)"},
      {"a narrow room: the offset shrinks until the point is inside",
       [](MapBuilder& m) { m.room(0, 0, 8, 256); }, 0, "sector 0 tag 0 at (4,128), box (0,0)-(8,256)"},
      {"a pillar by the wall's middle: the point avoids it",
       [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         m.sector();
         // The pillar's sector is on the front, so inside the square, and the room is on the back.
         square(m, 8, 112, 40, 144, 1, 0);
       },
       0, "sector 0 tag 0 at (4,128), box (0,0)-(256,256)"},
      {"the pillar itself", [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         m.sector();
         square(m, 8, 112, 40, 144, 1, 0);
       },
       1, "sector 1 tag 0 at (24,128), box (8,112)-(40,144)"},
      {"a sector no line faces", [](MapBuilder& m) { m.room(0, 0, 64, 64); m.sector(); }, 1,
       "sector 1 tag 0, faced by no line"},
      {"a sector beyond SECTORS", [](MapBuilder& m) { m.room(0, 0, 64, 64); }, 9,
       "sector 9 (not in SECTORS), faced by no line"},
  };
  for (const auto& c : cases) {
    MapBuilder m;
    c.build(m);
    const MapGeometry g = geometryOf(m);
    const SectorLocation where = locateSector(g, c.sector);
    EXPECT_EQ(locationText(where), c.text) << c.what;
    // Sectors that no line faces have no point, and reading the empty optional would be undefined.
    if (where.inside) {
      EXPECT_EQ(sectorAt(g, *where.inside), c.sector) << c.what;
    }
  }
}

TEST(LocateSector, SectorNamedOnlyBySidedefs) {
  MapBuilder m;
  m.room(0, 0, 64, 64);
  m.sidedefs[0].sector = 30;  // beyond SECTORS, yet its line faces it
  const SectorLocation where = locateSector(geometryOf(m), 30);
  EXPECT_FALSE(where.tag);
  ASSERT_TRUE(where.box);
  // The parentheses are needed: the macro would take the commas inside the braces as separators
  // between its arguments.
  EXPECT_EQ(*where.box, (MapBox{{0, 0}, {0, 64}}));
}

TEST(LocateSide, TheFirstLineNamingIt) {
  MapBuilder m;
  m.room(0, 0, 64, 64);
  m.linedefs[3].backSide = 1;  // sidedef 1 is also line 3's back
  const MapGeometry g = geometryOf(m);
  EXPECT_EQ(locationText(locateSide(g, 1, TextureSlot::upper)), "sidedef 1 (line 1, upper)");
  EXPECT_EQ(locationText(locateSide(g, 3, TextureSlot::middle)), "sidedef 3 (line 3, middle)");
  EXPECT_EQ(locationText(locateSide(g, 45, TextureSlot::lower)), "sidedef 45 (no line, lower)");
}

TEST(LocateThing, BothRecordKinds) {
  // The fields are given by position here and by name for the Hexen record. The text shows x, y
  // and the type, so the 90 and the 7 must not turn up in it.
  EXPECT_EQ(locationText(locateThing(17, HereticThing{64, -32, 90, 2001, 7})), "thing 17 type 2001 at (64,-32)");
  HexenThing h;
  h.x = -5;
  h.y = 12;
  h.type = 8030;
  EXPECT_EQ(locationText(locateThing(3, h)), "thing 3 type 8030 at (-5,12)");
}

// -32768 is the widest 16-bit number in print, at six characters, so these are near the longest
// texts that real records can give. The sector's text comes to 79 characters against a limit of
// 80, and the line's to 67 against 72. Any word added to the format has to fit in what is left.
TEST(LocationText, FitsAReportLine) {
  LineLocation line{32767, true, MapPoint{-32768, -32768}, MapPoint{-32768, 32767}, -32768, -32768};
  EXPECT_EQ(locationText(line), "line 32767 (-32768,-32768)-(-32768,32767) special -32768 tag -32768");
  SectorLocation sector{32767, std::int16_t{-32768}, MapPoint{-32768, -32768},
                        MapBox{{-32768, -32768}, {-32768, -32768}}};
  EXPECT_LE(locationText(sector).size(), 80u);
  EXPECT_LE(locationText(line).size(), 72u);  // room for an indent
}


// The budget is passed from call to call and counted down, so the order of the calls matters.
// Sector 0 succeeds with its first try and uses the one ray. Sector 1 would also succeed at once,
// as the last check shows, but with nothing left it gets its box alone, and the count must not
// fall below zero.
TEST(LocateSector, PointsShareOneBudgetOfRayCasts) {
  MapBuilder m;
  m.room(0, 0, 256, 256);
  m.room(512, 0, 768, 256);
  const MapGeometry g = geometryOf(m);
  PointBudget budget{1};
  EXPECT_EQ(locationText(locateSector(g, 0, budget)), "sector 0 tag 0 at (16,128), box (0,0)-(256,256)");
  EXPECT_EQ(budget.rays, 0);
  EXPECT_EQ(locationText(locateSector(g, 1, budget)), "sector 1 tag 0, box only (512,0)-(768,256)");
  EXPECT_EQ(budget.rays, 0);
  // Alone, a sector has every try.
  EXPECT_EQ(locationText(locateSector(g, 1)), "sector 1 tag 0 at (528,128), box (512,0)-(768,256)");
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// Lines through the points in turn, closed, with the sector on their front
// (right-hand) side: clockwise round a room, anticlockwise round a hole.
void loop(MapBuilder& m, std::int16_t sector, const std::vector<std::pair<std::int16_t, std::int16_t>>& points,
          std::int16_t back = -1) {
  // The vertexes are made first, so that neighbouring lines share a corner. The modulo joins the
  // last point to the first; two points therefore give a line there and another back over the same
  // stretch.
  std::vector<std::int16_t> v;
  for (const auto& [x, y] : points) v.push_back(m.vertex(x, y));
  for (std::size_t i = 0; i < v.size(); ++i)
    m.line(v[i], v[(i + 1) % v.size()], m.side(sector), back < 0 ? -1 : m.side(back));
}

// Whether the point lies on a line of the map.
bool onALine(const MapGeometry& g, MapPoint p) {
  // Both vertexes of each line are read without a check, so this suits maps whose lines have all
  // their vertexes.
  for (const HereticLinedef& l : g.linedefs) {
    const MapPoint a = *vertexAt(g, l.v1), b = *vertexAt(g, l.v2);
    // Zero when the point is in line with a and b. Coordinate differences can reach 65535, whose
    // square does not fit 32 bits, hence the 64-bit product.
    const std::int64_t cross = std::int64_t{b.x - a.x} * (p.y - a.y) - std::int64_t{b.y - a.y} * (p.x - a.x);
    // In line is not enough: for a wall from (0,0) to (0,256) the point (0,300) also gives zero,
    // and the range test rules it out.
    if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
        p.y <= std::max(a.y, b.y))
      return true;
  }
  return false;
}

// The expected points show that a step of 4 follows 16, and 1 follows 4. In the strip of height 16
// the longest line is the top one, middle (64,16): 16 down is (64,0), on the far wall, and 4 down
// is (64,12). The strip two units wide is left with the step of 1, giving (1,32). In the strip one
// unit wide even that lands on the other wall, so the box has to do.
TEST(LocateSector, AwkwardSectorsGetAPointStrictlyInsideOrTheirBoxOnly) {
  const struct {
    const char* what;
    void (*build)(MapBuilder&);
    std::int64_t sector;
    const char* text;
  } cases[] = {
      {"a strip as tall as the first try's offset: that try lands on the far wall",
       [](MapBuilder& m) { m.room(0, 0, 128, 16); }, 0, "sector 0 tag 0 at (64,12), box (0,0)-(128,16)"},
      {"a strip two units wide", [](MapBuilder& m) { m.room(0, 0, 2, 64); }, 0,
       "sector 0 tag 0 at (1,32), box (0,0)-(2,64)"},
      {"a strip one unit wide: no whole point inside", [](MapBuilder& m) { m.room(0, 0, 1, 64); }, 0,
       "sector 0 tag 0, box only (0,0)-(1,64)"},
      {"a strip below a room, the line between them two-sided",
       [](MapBuilder& m) {
         m.sector();
         m.sector();
         loop(m, 0, {{0, 0}, {0, 16}});
         loop(m, 0, {{256, 16}, {256, 0}, {0, 0}});
         m.line(m.vertex(0, 16), m.vertex(256, 16), m.side(0), m.side(1));
         loop(m, 1, {{0, 16}, {0, 256}, {256, 256}, {256, 16}});
       },
       0, "sector 0 tag 0 at (128,4), box (0,0)-(256,16)"},
      {"concave: a U whose arms the tries must find",
       [](MapBuilder& m) {
         m.sector();
         loop(m, 0, {{0, 0}, {0, 300}, {100, 300}, {100, 8}, {200, 8}, {200, 300}, {300, 300}, {300, 0}});
       },
       0, "sector 0 tag 0 at (16,150), box (0,0)-(300,300)"},
      {"concave: an L", [](MapBuilder& m) {
         m.sector();
         loop(m, 0, {{0, 0}, {0, 256}, {16, 256}, {16, 16}, {256, 16}, {256, 0}});
       },
       0, "sector 0 tag 0 at (4,128), box (0,0)-(256,256)"},  // 16 from the west wall is on the inner one
      {"a hole where the first try lands",
       [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         loop(m, 0, {{8, 120}, {24, 120}, {24, 136}, {8, 136}});  // anticlockwise: the room on its front
       },
       0, "sector 0 tag 0 at (4,128), box (0,0)-(256,256)"},
      {"an island sector where the first try lands",
       [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         m.sector();
         loop(m, 0, {{8, 120}, {24, 120}, {24, 136}, {8, 136}}, 1);
       },
       0, "sector 0 tag 0 at (4,128), box (0,0)-(256,256)"},
      {"the island itself", [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         m.sector();
         // The loop runs anticlockwise, so the room is on the front and the island on the back.
         // The island's first line has its middle at (16,120); 16 up is the opposite edge and 4 up
         // is (16,124).
         loop(m, 0, {{8, 120}, {24, 120}, {24, 136}, {8, 136}}, 1);
       },
       1, "sector 1 tag 0 at (16,124), box (8,120)-(24,136)"},
      {"a sector drawn twice over: every line doubled",
       [](MapBuilder& m) {
         m.room(0, 0, 256, 256);
         // The count is taken before the loop, as the list grows while it runs. Each wall then
         // lies twice in the same place, so a plain odd-even count of crossings would find two at
         // every wall and call the room's middle outside.
         const std::size_t walls = m.linedefs.size();
         for (std::size_t i = 0; i < walls; ++i) m.linedefs.push_back(m.linedefs[i]);
       },
       0, "sector 0 tag 0 at (16,128), box (0,0)-(256,256)"},
      {"an open sector: its lines close no area", [](MapBuilder& m) {
         m.sector();
         loop(m, 0, {{0, 0}, {0, 256}});
         // Takes away the closing line that loop() adds, leaving a single wall with nothing
         // opposite.
         m.linedefs.pop_back();
       },
       0, "sector 0 tag 0, box only (0,0)-(0,256)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapBuilder m;
    c.build(m);
    const MapGeometry g = geometryOf(m);
    const SectorLocation where = locateSector(g, c.sector);
    EXPECT_EQ(locationText(where), c.text);
    if (!where.inside) continue;
    // Three tests, because each lets something through: sectorAt goes by the nearest line alone,
    // and it can accept a point that lies on a line.
    EXPECT_TRUE(insideOutline(g, c.sector, *where.inside));
    EXPECT_FALSE(onALine(g, *where.inside));
    EXPECT_EQ(sectorAt(g, *where.inside), c.sector);
  }
}

TEST(InsideOutline, ExactOnEdgesAndCorners) {
  MapBuilder m;
  m.sector();
  loop(m, 0, {{0, 0}, {0, 256}, {16, 256}, {16, 16}, {256, 16}, {256, 0}});  // an L
  const MapGeometry g = geometryOf(m);
  const struct {
    std::int32_t x, y;
    bool inside;
  } cases[] = {
      {8, 8, true},     {8, 200, true},   {200, 8, true},    {100, 100, false},  // the L's arms, the corner cut out
      {0, 8, false},    {16, 100, false}, {100, 16, false},  {16, 16, false},    // on its edges and at a corner
      {-1, 8, false},   {8, 257, false},  {257, 8, false},   {15, 255, true},    // beyond them, and just within
      {8, 16, true},    {16, 8, true},                                            // level with a corner
  };
  // Points level with a corner are the delicate ones: the ends of two lines meet there, and
  // counting both or neither would turn inside into outside.
  for (const auto& c : cases) EXPECT_EQ(insideOutline(g, 0, {c.x, c.y}), c.inside) << c.x << "," << c.y;
}

// Two rooms side by side, x 0 to 256 and 256 to 512, and one node between
// them: the partition x = 256 drawn upwards, so the east room is its front.
struct TwoRooms {
  // Owns its lumps as Lumps does, with the segs, subsectors and nodes added, so that a test can
  // replace the nodes before calling geometry().
  MapBuilder m;
  Bytes vertexes, linedefs, sidedefs, sectors, segs, subsectors, nodes;
  explicit TwoRooms(bool nodesSwapped) {
    m.room(0, 0, 256, 256);
    m.room(256, 0, 512, 256);
    vertexes = pack(m.vertexes);
    linedefs = pack(m.linedefs);
    sidedefs = pack(m.sidedefs);
    sectors = pack(m.sectors);
    // Subsector 0 holds the west room (its first seg on line 0), 1 the east (line 4).
    segs = pack(std::vector<Seg>{{0, 1, 0, 0, 0, 0}, {4, 5, 0, 4, 0, 0}});
    // Each pair is a number of segs and the first of them: one seg from seg 0, one from seg 1.
    subsectors = pack(std::vector<Subsector>{{1, 0}, {1, 1}});
    Node node;
    node.x = 256;
    node.dy = 256;
    // The kSubsector bit marks a child as a subsector number; without it the number is that of
    // another node.
    const auto west = static_cast<std::uint16_t>(Node::kSubsector | 0), east = static_cast<std::uint16_t>(Node::kSubsector | 1);
    // The child on the partition's front comes first, so the true order is east, west.
    node.children = nodesSwapped ? std::array<std::uint16_t, 2>{west, east} : std::array<std::uint16_t, 2>{east, west};
    nodes = pack(std::vector<Node>{node});
  }
  MapGeometry geometry() const {
    return buildMapGeometry({vertexes, linedefs, sidedefs, sectors, segs, subsectors, nodes});
  }
};

TEST(SectorByNodes, TheEnginesSectorOfAPoint) {
  const MapGeometry g = TwoRooms(false).geometry();
  EXPECT_EQ(sectorByNodes(g, {100, 100}), std::optional<std::int64_t>(0));
  EXPECT_EQ(sectorByNodes(g, {300, 100}), std::optional<std::int64_t>(1));
  EXPECT_EQ(sectorByNodes(g, {256, 100}), std::optional<std::int64_t>(0));  // on the partition: its back
  EXPECT_EQ(locationText(locateSector(g, 1)), "sector 1 tag 0 at (272,128), box (256,0)-(512,256)");
  // Nodes that disagree with the lines are believed: the engine goes by them.
  const MapGeometry swapped = TwoRooms(true).geometry();
  // By the swapped nodes the west room's points belong to sector 1, so each try for sector 0 is
  // refused and its box is all that remains.
  EXPECT_EQ(sectorByNodes(swapped, {100, 100}), std::optional<std::int64_t>(1));
  EXPECT_EQ(locationText(locateSector(swapped, 0)), "sector 0 tag 0, box only (0,0)-(256,256)");
  // Nodes that lead outside their lumps, or round in a loop, say nothing.
  TwoRooms broken(false);
  Node loopNode;
  // Without the kSubsector bit both children mean node 0, the node itself, so a walk without a
  // limit would never end.
  loopNode.children = {0, 0};
  broken.nodes = pack(std::vector<Node>{loopNode});
  EXPECT_EQ(sectorByNodes(broken.geometry(), {100, 100}), std::nullopt);
  // 28 bytes make one whole node record, so it is read and its children followed: 0x3333 is node
  // 13107 in a lump of one.
  broken.nodes = Bytes(28, 0x33);  // the test builder's filler
  EXPECT_EQ(sectorByNodes(broken.geometry(), {100, 100}), std::nullopt);
  EXPECT_EQ(sectorByNodes(geometryOf(TwoRooms(false).m), {100, 100}), std::nullopt);  // no nodes at all
}

}  // namespace
}  // namespace kolvard

#include "support/scratch.h"

namespace kolvard {
namespace {

TEST(LocateSector, EverySectorOfTheSampleHasAPointStrictlyInside) {
  const testing::ParsedWad wad = testing::parseWad(testing::readFile(KOLVARD_DATA_DIR "/sample/SAMPLE.WAD"));
  int maps = 0;
  // i is the marker, and the map's ten lumps follow it in a fixed order; the bound keeps i + 10
  // within the directory.
  for (std::size_t i = 0; i + 10 < wad.directory.size(); ++i) {
    if (wad.name(i + 1) != "THINGS") continue;
    ++maps;
    const Bytes lines = wad.lump(i + 2), sides = wad.lump(i + 3), vertexes = wad.lump(i + 4), segs = wad.lump(i + 5),
                subsectors = wad.lump(i + 6), nodes = wad.lump(i + 7), sectors = wad.lump(i + 8);
    // The lumps go in by the order of buildMapGeometry, vertexes first, which is not their order
    // in the WAD.
    const MapGeometry g = buildMapGeometry({vertexes, lines, sides, sectors, segs, subsectors, nodes});
    // Without nodes the search would be tested on less than it should be, so an empty list stops
    // the test here.
    ASSERT_FALSE(g.nodes.empty());
    for (std::int64_t s = 0; s < static_cast<std::int64_t>(g.sectors.size()); ++s) {
      SCOPED_TRACE(wad.name(i) + " sector " + std::to_string(s));
      const SectorLocation where = locateSector(g, s);
      ASSERT_TRUE(where.inside);
      EXPECT_TRUE(insideOutline(g, s, *where.inside));
      EXPECT_FALSE(onALine(g, *where.inside));
      // The nodes, not the landing search's ray: E1M1's first wall runs
      // over the door in it, and the ray meets that wall's back.
      EXPECT_EQ(sectorByNodes(g, *where.inside), std::optional<std::int64_t>(s));
    }
  }
  // Guards against an empty pass: if no map were recognised, the loop would check nothing and
  // succeed.
  EXPECT_EQ(maps, 2);
}

}  // namespace
}  // namespace kolvard
