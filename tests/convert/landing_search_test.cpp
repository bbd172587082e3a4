/*
 * Checks the landing search against plain loops that test the lines one by one. For a point, the
 * answer is the nearest line crossed by a ray running towards larger x along the point's row, and
 * the side of that line facing the point. Shapes draws lines and points from a seed, searchAll
 * runs them through LandingSearch, and the reference functions give the expected hits. The last
 * test does the same with whole maps, through resolveTeleportLandings and findSectorAt. Failure
 * messages of the random tests name the seed, which is what is needed to replay a case.
 */
#include "convert/landing_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/landings.h"
#include "support/conversion.h"
#include "wad/bytes.h"
#include "wad/map_access.h"

namespace kolvard {
namespace {

// The search as it was first written: every landing tests every line in
// lump order, reading each line and its vertices from the working copy,
// then reads the nearest line again for its side. The index must give the
// same sector for every landing.
std::int16_t referenceSectorAt(RunContext& run, std::int64_t t, std::int16_t px, std::int16_t py) {
  const std::int64_t n = recordCount<HereticLinedef>(run, t + kLinedefsFromThings);
  // With the strict comparison below, a crossing at exactly 32767 never counts as a hit.
  std::int64_t best = 32767;
  std::int64_t found = -1;
  bool frontFaces = false;
  for (std::int64_t i = 0; i < n; ++i) {
    const HereticLinedef line = readSourceLinedef(run, t, i);
    const Vertex a = readMapRecord<Vertex>(run, t + kVertexesFromThings, line.v1);
    const Vertex b = readMapRecord<Vertex>(run, t + kVertexesFromThings, line.v2);
    // An end on the row counts as not above it, so a line from y 0 to y 10 is crossed on rows 0 to
    // 9 but not on 10. Two lines climbing through a shared end are thus not both hit there.
    // Horizontal lines are skipped too, which keeps the divisor below from being zero.
    if ((a.y > py) == (b.y > py)) continue;
    // The division truncates towards zero, so the direction of the line matters. On row 5, the
    // line (0,0) to (-5,10) gives 0 + -25/10 = -2, while the same line reversed gives -5 + 25/10 =
    // -3. An index that reorders the ends would change such results.
    const std::int64_t q = (std::int64_t{b.x} - a.x) * (std::int64_t{py} - a.y) / (std::int64_t{b.y} - a.y);
    const std::int64_t xi = a.x + q;
    // On equal crossings the strict test keeps the line that comes first in lump order.
    if (xi >= px && xi < best) {
      best = xi;
      found = i;
      // A line's front is on its right when going from v1 to v2. The point lies to the left of the
      // crossing, so the front faces it when the line runs towards smaller y.
      frontFaces = a.y > b.y;
    }
  }
  if (found < 0) return -1;
  const HereticLinedef winner = readSourceLinedef(run, t, found);
  const std::int16_t side = frontFaces ? winner.frontSide : winner.backSide;
  // The nearest line decides even when it has no side there: the ray does not go on to the next
  // line.
  if (side < 0) return -1;
  return readSourceSidedefFromThings(run, t, side).sector;
}

// The same rule over plain lines: the nearest line's hit.
LineHit referenceHit(const std::vector<SearchLine>& lines, std::int16_t px, std::int16_t py) {
  std::int64_t best = 32767;
  LineHit hit;
  for (const SearchLine& l : lines) {
    if ((l.y1 > py) == (l.y2 > py)) continue;
    const std::int64_t xi = l.x1 + (std::int64_t{l.x2} - l.x1) * (std::int64_t{py} - l.y1) / (std::int64_t{l.y2} - l.y1);
    if (xi >= px && xi < best) {
      best = xi;
      // The hit carries the line's own index and not its place in the vector, and a side of -1
      // still counts as a hit.
      hit = {static_cast<std::int32_t>(l.index), l.y1 > l.y2, l.y1 > l.y2 ? l.frontSide : l.backSide};
    }
  }
  return hit;
}

// Coordinates of several kinds, so that maps hold ties, shared ends,
// crossings on strip and column borders and the ends of the range.
class Shapes {
 public:
  explicit Shapes(std::uint32_t seed) : random_(seed) {}

  // Needs n above zero, as it divides by n; between includes both of its ends.
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }

  std::int16_t coordinate(int kind) {
    static constexpr std::int16_t kEdges[] = {-32768, -32767, -32704, -1, 0, 1, 63, 64, 32703, 32766, 32767};
    // Kind 0 has only seven values, which makes ties and shared ends common. The last kind crowds
    // the upper end of the range, next to the 32767 limit of the search.
    switch (kind) {
      case 0: return static_cast<std::int16_t>(between(-3, 3));
      case 1: return static_cast<std::int16_t>(between(-300, 300));
      case 2: return static_cast<std::int16_t>(between(-32768, 32767));
      case 3: return kEdges[below(static_cast<int>(std::size(kEdges)))];
      default: return static_cast<std::int16_t>(between(32700, 32767));
    }
  }

  // A map's lines: kind per coordinate, with zero-length, horizontal and
  // vertical lines, repeats and reversed repeats among them.
  std::vector<SearchLine> lines(int count, int kind) {
    std::vector<SearchLine> out;
    for (int i = 0; i < count; ++i) {
      // A negative kind mixes them: a new one is drawn for each line and used for its four
      // coordinates.
      const int k = kind < 0 ? below(5) : kind;
      SearchLine l{coordinate(k), coordinate(k), coordinate(k), coordinate(k), static_cast<std::uint32_t>(i),
                   static_cast<std::int16_t>(between(-1, 9)), static_cast<std::int16_t>(between(-1, 9))};
      // Half of the draws, 5 to 9, leave the line as it is.
      switch (below(10)) {
        case 0: l.x2 = l.x1; l.y2 = l.y1; break;  // a point
        case 1: l.y2 = l.y1; break;                // horizontal
        case 2: l.x2 = l.x1; break;                // vertical
        case 3:
          if (!out.empty()) {
            // The reference points into out, so it must be used up before push_back below, which
            // may move the elements.
            const SearchLine& o = out[static_cast<std::size_t>(below(static_cast<int>(out.size())))];
            // A repeat keeps its own index and sides, so a hit shows which of the coinciding lines
            // won.
            l = below(2) == 0 ? SearchLine{o.x1, o.y1, o.x2, o.y2, l.index, l.frontSide, l.backSide}
                              : SearchLine{o.x2, o.y2, o.x1, o.y1, l.index, l.frontSide, l.backSide};
          }
          break;
        case 4:
          if (!out.empty()) {  // shares an end
            const SearchLine& o = out[static_cast<std::size_t>(below(static_cast<int>(out.size())))];
            l.x1 = o.x2;
            l.y1 = o.y2;
          }
          break;
        default: break;
      }
      out.push_back(l);
    }
    return out;
  }

  // Points of the same kinds, on ends and on crossings too.
  std::vector<SearchPoint> points(int count, int kind, const std::vector<SearchLine>& lines) {
    std::vector<SearchPoint> out;
    for (int i = 0; i < count; ++i) {
      const int k = kind < 0 ? below(5) : kind;
      SearchPoint p{coordinate(k), coordinate(k)};
      if (!lines.empty() && below(3) == 0) {
        const SearchLine& l = lines[static_cast<std::size_t>(below(static_cast<int>(lines.size())))];
        // A horizontal line has no single crossing and would divide by zero below, so its first
        // end is taken instead.
        if (below(2) == 0 || l.y1 == l.y2) {
          p = {l.x1, l.y1};
        } else {
          const int lo = std::min(l.y1, l.y2), hi = std::max(l.y1, l.y2);
          p.y = static_cast<std::int16_t>(between(lo, hi));
          const std::int64_t xi =
              l.x1 + (std::int64_t{l.x2} - l.x1) * (std::int64_t{p.y} - l.y1) / (std::int64_t{l.y2} - l.y1);
          // Puts the point on the crossing or one unit to either side. For a crossing at 10 on a
          // row the line meets, points at 9 and 10 can hit the line and a point at 11 cannot. The
          // clamp keeps the sum from wrapping in 16 bits.
          p.x = static_cast<std::int16_t>(std::clamp<std::int64_t>(xi + between(-1, 1), -32768, 32767));
        }
      }
      if (!out.empty() && below(8) == 0) p = out[static_cast<std::size_t>(below(static_cast<int>(out.size())))];
      out.push_back(p);
    }
    return out;
  }

 private:
  std::mt19937 random_;
};

// The points go in first, because add already drops lines that none of them can meet. Hits may be
// asked for only after search, and hit(i) belongs to points[i].
std::vector<LineHit> searchAll(const std::vector<SearchLine>& lines, const std::vector<SearchPoint>& points,
                               const LandingSearch::Limits& limits) {
  LandingSearch search(points);
  search.reserve(lines.size());
  for (const SearchLine& l : lines) search.add(l);
  search.search(limits);
  std::vector<LineHit> hits;
  for (std::size_t i = 0; i < points.size(); ++i) hits.push_back(search.hit(i));
  return hits;
}

TEST(LandingSearch, SameHitsAsTestingEveryLine) {
  // The limits may change how the search does its work but not what it finds. Shorter lists leave
  // the remaining members at their defaults.
  const LandingSearch::Limits limits[] = {{},
                                          {1, 0, 2, 0, 1},
                                          {40, 1, 3, 0, 3},
                                          {1 << 12, 5, 2, 0},
                                          {1 << 30, 16, 8, 0, 0},
                                          {1 << 30, 70000, 2, 0, 7},
                                          {1 << 30, 16, 8, 1000, 2},
                                          {1 << 8, 16, 8, 2, 5},
                                          {1 << 12, 16, 8, 0, 0, 1, 0},
                                          {1 << 30, 4, 4, 2, 3, 2, 0},
                                          {1 << 10, 16, 8, 0, 0, 4096, 1 << 30},
                                          {1 << 16, 16, 8, 2, 2, 3, 2}};
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    Shapes shapes(seed);
    const int kind = shapes.between(-1, 4);
    const std::vector<SearchLine> lines = shapes.lines(shapes.between(0, 60), kind);
    const std::vector<SearchPoint> points = shapes.points(shapes.between(1, 40), kind, lines);
    // Seeds take the twelve settings in turn, so each is used with 125 of the 1500 maps.
    const LandingSearch::Limits& limit = limits[seed % std::size(limits)];
    const std::vector<LineHit> hits = searchAll(lines, points, limit);
    ASSERT_EQ(hits.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const LineHit want = referenceHit(lines, points[i].x, points[i].y);
      ASSERT_EQ(hits[i].line, want.line) << "seed " << seed << " point " << points[i].x << "," << points[i].y;
      // On a miss only the line number is compared; facing and side matter only for a hit.
      if (want.line >= 0) {
        ASSERT_EQ(hits[i].frontFaces, want.frontFaces) << "seed " << seed;
        ASSERT_EQ(hits[i].side, want.side) << "seed " << seed;
      }
    }
  }
}

TEST(LandingSearch, SameHitsOnCrowdedMaps) {
  // Many lines over few rows and columns: long runs of equal crossings,
  // strips and column runs cut small.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // The factor makes the smallest seed 7919, beyond the 1500 used above, so these maps start
    // from other generator states.
    Shapes shapes(seed * 7919);
    const int kind = static_cast<int>(seed % 4);
    const std::vector<SearchLine> lines = shapes.lines(2000, kind);
    const std::vector<SearchPoint> points = shapes.points(300, kind, lines);
    // The limits change with different periods of the seed, which mixes their settings. Seed 5,
    // for example, gives 64, 16, 2, 1, 32, 3, 0.
    const std::vector<LineHit> hits =
        searchAll(lines, points, {64, static_cast<std::int32_t>(seed % 3) * 8, 2, static_cast<std::int32_t>(seed % 4),
                                  std::size_t{1} << (seed % 12), seed % 3 + 1u, seed % 5 == 0 ? 0 : 4});
    for (std::size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(hits[i].line, referenceHit(lines, points[i].x, points[i].y).line) << "seed " << seed;
  }
}

TEST(LandingSearch, PointsKeepTheirOrderAndRepeats) {
  const std::vector<SearchLine> lines = {{10, 0, 10, 100, 0, 3, 4}, {20, 100, 20, 0, 1, 5, 6}, {5, 50, 5, 150, 2, 7, 8}};
  const std::vector<SearchPoint> points = {{0, 120}, {0, 50}, {15, 50}, {0, 50}, {30, 50}, {15, 50}};
  const std::vector<LineHit> hits = searchAll(lines, points, {});
  const std::int32_t want[] = {2, 2, 1, 2, -1, 1};
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(hits[i].line, want[i]) << i;
  EXPECT_FALSE(hits[0].frontFaces);
  EXPECT_EQ(hits[0].side, 8);
  EXPECT_TRUE(hits[2].frontFaces);
  EXPECT_EQ(hits[2].side, 5);
  EXPECT_EQ(hits[4].side, -1);
}

TEST(LandingSearch, KeepsOnlyLinesARayCanMeet) {
  const SearchPoint points[] = {{0, 10}, {100, 20}};
  LandingSearch search(points);
  search.add({50, 0, 60, 0, 0});      // horizontal
  search.add({-10, 0, -5, 30, 1});    // left of every point
  search.add({50, 30, 60, 40, 2});    // above every point
  search.add({50, 11, 60, 19, 3});    // between the two rows
  search.add({32767, 0, 32767, 30, 4});  // crossings at 32767 only
  // On row 10 it crosses at 50 + 10 * 10 / 11 = 59, to the right of the first point.
  search.add({50, 0, 60, 11, 5});     // kept
  // Counted before search runs, so the lines must have been dropped by add itself.
  EXPECT_EQ(search.lineCount(), 1u);
  search.search();
  EXPECT_EQ(search.hit(0).line, 5);
}

// Whole maps, read from the working copy: vertex and side numbers outside
// their lumps, missing sides, lines drawn twice.
TEST(ResolveTeleportLandings, SameSectorsAsTestingEveryLine) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    Shapes shapes(seed * 104729);
    const int kind = shapes.between(-1, 3);
    testing::MapBuilder map;
    for (int i = 0; i < 12; ++i) map.sector();
    // Sector numbers run from -2 to 13 over twelve sectors; the reference returns the stored
    // number without a range check.
    for (int i = 0; i < 12; ++i) map.side(static_cast<std::int16_t>(shapes.between(-2, 13)));
    const int vertexCount = shapes.between(1, 30);
    for (int i = 0; i < vertexCount; ++i) map.vertex(shapes.coordinate(kind < 0 ? shapes.below(4) : kind),
                                                     shapes.coordinate(kind < 0 ? shapes.below(4) : kind));
    const int lineCount = shapes.between(0, 80);
    for (int i = 0; i < lineCount; ++i) {
      // About one number in ten is drawn from a range reaching 40 beyond either end of the
      // vertexes, so the search must treat such numbers just as readMapRecord does for the
      // reference.
      auto vertexNumber = [&] {
        return static_cast<std::int16_t>(shapes.below(10) == 0 ? shapes.between(-40, vertexCount + 40)
                                                               : shapes.below(vertexCount));
      };
      auto sideNumber = [&] { return static_cast<std::int16_t>(shapes.between(-3, 14)); };
      map.line(vertexNumber(), vertexNumber(), sideNumber(), sideNumber());
    }
    const int landingCount = shapes.between(1, 30);
    for (int i = 0; i < landingCount; ++i) {
      const Vertex& v = map.vertexes[static_cast<std::size_t>(shapes.below(vertexCount))];
      // A third of the landings stand exactly on a vertex, where the rule for line ends decides.
      const SearchPoint p = shapes.below(3) == 0 ? SearchPoint{v.x, v.y}
                                                 : SearchPoint{shapes.coordinate(kind < 0 ? 2 : kind),
                                                               shapes.coordinate(kind < 0 ? 2 : kind)};
      map.thing(p.x, p.y, 14);
    }
    testing::WadBuilder wad;
    map.addTo(wad, "E1M1");
    testing::Conversion conv(wad.build());
    for (std::size_t i = 0; i < map.things.size(); ++i)
      conv.run.landings.push_back({static_cast<std::int64_t>(i), map.things[i].x, map.things[i].y, -1, 1});
    // Directory entries count from 1: the map's marker is entry 1 and its things are entry 2, from
    // which the other lumps are found.
    resolveTeleportLandings(conv.run, 2);
    for (const TeleportLanding& landing : conv.run.landings) {
      ASSERT_EQ(landing.sector, referenceSectorAt(conv.run, 2, landing.x, landing.y))
          << "seed " << seed << " landing " << landing.x << "," << landing.y;
      // The lookup of a single point must agree with the sector resolved for the whole batch.
      ASSERT_EQ(findSectorAt(conv.run, 2, landing.x, landing.y), landing.sector) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace kolvard
