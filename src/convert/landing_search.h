// The landing search for many landings at once. Every landing casts a ray
// from its point towards increasing x and takes the first line the ray
// meets; the index keeps only the lines some ray can meet, and each ray tests
// only the lines that pass near it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace kolvard {

// Crossings at or beyond this x are not found: the nearest crossing starts
// there.
inline constexpr std::int32_t kNoCrossing = 32767;

// A line as the search sees it: its two ends, its place in the lump and
// its sides.
struct SearchLine {
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
  std::uint32_t index = 0;
  std::int16_t frontSide = -1;
  std::int16_t backSide = -1;
};

struct SearchPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// The line a ray meets first, and its side that faces the point: the front
// side of a line drawn towards decreasing y, else the back side.
struct LineHit {
  std::int32_t line = -1;  // -1: the ray meets no line
  bool frontFaces = false;
  std::int16_t side = -1;
};

// A ray from (px, py) meets a line when exactly one end lies above py (so
// py is in [min y, max y)), at xi = x1 + (x2 - x1) * (py - y1) / (y2 - y1)
// truncated toward zero. The nearest crossing with px <= xi < 32767 wins,
// the lowest index among equal crossings.
class LandingSearch {
 public:
  static constexpr std::uint32_t kNoLine = std::numeric_limits<std::uint32_t>::max();

  explicit LandingSearch(std::span<const SearchPoint> points);

  // Room for the lines to come, at most this many.
  void reserve(std::size_t lines) { lines_.reserve(lines); }
  // Lines in lump order. A line that no ray can meet is not kept.
  void add(const SearchLine& line);

  // How the work is cut up; the hits do not depend on it.
  struct Limits {
    // A strip grows while its rays times its rows stay within this.
    std::int64_t stripWork = std::int64_t{1} << 20;
    // How far right of its point a ray first looks, and by what factor
    // the reach of the rays left open grows.
    std::int32_t firstReach = 16;
    std::int32_t reachGrowth = 8;
    // A strip of at most this many rays meets every line with every ray.
    std::int32_t fewRays = 8;
    // Lines are taken in lump order, this many first and twice as many in
    // each later round; a ray whose nearest crossing lies at its own point
    // is done, since only an earlier line could beat it. 0: all at once.
    std::size_t firstLines = 4096;
    // Rays enough to tell whether rounds pay, from the first round's lines.
    std::size_t probeRays = 4096;
    // What taking a line's crossing on a row costs, in rays met.
    std::int64_t rowCost = 2;
  };

  // Finds the hit of every point, once the lines are in.
  void search(const Limits& limits);
  void search() { search(Limits{}); }
  // The hit of the given point (by its place among the points given).
  LineHit hit(std::size_t point) const;

  // Lines kept so far.
  std::size_t lineCount() const { return lines_.size(); }

 private:
  // A distinct point (by its place among them) and the nearest crossing
  // found for it so far.
  struct Ray {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t bestX = kNoCrossing;
    std::int16_t side = -1;
    std::uint32_t bestLine = kNoLine;
    std::uint32_t id = 0;
    bool frontFaces = false;
  };
  // Each line as the sweep tests it: x = x0 + y * slope between rows low
  // and high - 1, within xMin..xMax.
  struct Sweep {
    std::int16_t low, high, xMin, xMax;
    double x0, slope;
  };
  // A line's part in a strip: the least and the greatest x its crossings
  // there can take.
  struct Piece {
    std::uint32_t line;
    std::int16_t lo;
    std::int16_t hi;
  };

  void searchLines(std::size_t firstLine, std::size_t endLine, const Limits& limits);
  // Lists the given rays by row and counts the rows each piece spans, up
  // to a little past `enough`; then crossRows finds their hits by row.
  std::int64_t planRows(const std::vector<std::uint32_t>& open, std::int32_t top, std::int32_t bottom,
                        std::int64_t enough);
  void crossRows(std::int32_t top, std::int32_t bottom);
  // The rows of planRows' list that a piece spans within the strip.
  std::pair<const std::int16_t*, const std::int16_t*> rowsSpanned(const Piece& p, std::int32_t top,
                                                                  std::int32_t bottom) const;
  // Moves the hits of the rays that are done (all of them: every ray) out
  // of the rays that go on.
  void settle(bool all);
  void searchStrip(std::size_t firstRay, std::size_t endRay, std::vector<std::uint32_t>& active,
                   std::size_t& nextLine, std::size_t endLine, const Limits& limits);

  // The distinct points still open, sorted by row, then x; the hits of
  // those that are done, by place.
  std::vector<Ray> rays_;
  std::vector<LineHit> hits_;
  // Rays closed at their own point so far.
  std::size_t closed_ = 0;
  // For each point given, its ray.
  std::vector<std::uint32_t> rayOfPoint_;
  // The rows that hold a point, ascending.
  std::vector<std::int16_t> rows_;
  std::int16_t minX_ = 32767;
  // The lines kept, and the same lines as the sweep tests them.
  std::vector<SearchLine> lines_;
  std::vector<Sweep> sweep_;
  // Scratch of one strip, kept between strips.
  std::array<std::vector<Piece>, 64> pieces_;
  std::vector<Ray> nearRays_;
  std::vector<std::uint32_t> open_, bucketStart_, byBucket_;
  // The rays planRows listed by row, with their x; the rows and where each
  // begins.
  std::vector<std::uint32_t> byRow_, rowStart_;
  std::vector<std::int16_t> rowY_, rowX_;
};

}  // namespace kolvard
