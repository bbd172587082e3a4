#include "locate/locate.h"

#include <gtest/gtest.h>

#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::MapBuilder;
using testing::pack;

struct Lumps {
  Bytes vertexes, linedefs, sidedefs, sectors;
  explicit Lumps(const MapBuilder& m)
      : vertexes(pack(m.vertexes)), linedefs(pack(m.linedefs)), sidedefs(pack(m.sidedefs)), sectors(pack(m.sectors)) {}
  MapGeometry geometry() const { return buildMapGeometry({vertexes, linedefs, sidedefs, sectors}); }
};

MapGeometry geometryOf(const MapBuilder& m) { return Lumps(m).geometry(); }

// A square whose four lines run p->q->r->s->p with the given sides.
void square(MapBuilder& m, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t front,
            std::int16_t back) {
  const std::int16_t p = m.vertex(x0, y0), q = m.vertex(x0, y1), r = m.vertex(x1, y1), s = m.vertex(x1, y0);
  m.line(p, q, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(q, r, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(r, s, m.side(front), back < 0 ? -1 : m.side(back));
  m.line(s, p, m.side(front), back < 0 ? -1 : m.side(back));
}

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
    m.sector();
    m.sector();
    m.sector();
    m.line(m.vertex(c.x1, c.y1), m.vertex(c.x2, c.y2), m.side(1), m.side(2));
    EXPECT_EQ(sectorAt(geometryOf(m), {c.px, c.py}), c.sector) << c.what;
  }
}

TEST(SectorAt, MissingSidesAndVertexesAreNotRead) {
  MapBuilder m;
  m.sector();
  m.line(m.vertex(256, 0), m.vertex(256, 256), m.side(0), -1);  // back missing
  m.line(1000, 0, 0, -1);                                       // vertex 1000 is not in the lump
  MapGeometry g = geometryOf(m);
  EXPECT_EQ(sectorAt(g, {128, 128}), -1);
  g.linedefs[0].backSide = 40;  // a sidedef beyond SIDEDEFS
  EXPECT_EQ(sectorAt(g, {128, 128}), -1);
}

TEST(BuildMapGeometry, CountsComeFromTheLumpSizes) {
  MapBuilder m;
  const std::int16_t s = m.room(0, 0, 64, 64, 3);
  Lumps lumps(m);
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
  EXPECT_EQ(locationText(locateThing(17, HereticThing{64, -32, 90, 2001, 7})), "thing 17 type 2001 at (64,-32)");
  HexenThing h;
  h.x = -5;
  h.y = 12;
  h.type = 8030;
  EXPECT_EQ(locationText(locateThing(3, h)), "thing 3 type 8030 at (-5,12)");
}

TEST(LocationText, FitsAReportLine) {
  LineLocation line{32767, true, MapPoint{-32768, -32768}, MapPoint{-32768, 32767}, -32768, -32768};
  EXPECT_EQ(locationText(line), "line 32767 (-32768,-32768)-(-32768,32767) special -32768 tag -32768");
  SectorLocation sector{32767, std::int16_t{-32768}, MapPoint{-32768, -32768},
                        MapBox{{-32768, -32768}, {-32768, -32768}}};
  EXPECT_LE(locationText(sector).size(), 80u);
  EXPECT_LE(locationText(line).size(), 72u);  // room for an indent
}


TEST(LocateSector, PointsShareOneBudgetOfRayCasts) {
  MapBuilder m;
  m.room(0, 0, 256, 256);
  m.room(512, 0, 768, 256);
  const MapGeometry g = geometryOf(m);
  PointBudget budget{1};
  EXPECT_EQ(locationText(locateSector(g, 0, budget)), "sector 0 tag 0 at (16,128), box (0,0)-(256,256)");
  EXPECT_EQ(budget.rays, 0);
  EXPECT_EQ(locationText(locateSector(g, 1, budget)), "sector 1 tag 0, box (512,0)-(768,256)");
  EXPECT_EQ(budget.rays, 0);
  // Alone, a sector has every try.
  EXPECT_EQ(locationText(locateSector(g, 1)), "sector 1 tag 0 at (528,128), box (512,0)-(768,256)");
}

}  // namespace
}  // namespace kolvard
