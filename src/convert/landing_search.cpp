#include "convert/landing_search.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kolvard {

namespace {

// The lines are taken in rounds, in lump order; a ray that has found a
// crossing at its own point leaves the rounds, since no later line can beat
// it. In a round the rays are taken a strip of rows at a time. In a strip,
// every line that spans one of its rays' rows meets the rays from some
// reach left of its part in the strip up to its right end; a ray then knows
// every crossing from its point to the reach right of it, and is done when
// the nearest lies there. Rays left open go again with a longer reach,
// until the reach spans the whole map, or until taking every line's
// crossing on each of their rows costs less. A strip grows while its rays
// times its rows stay within a bound: every strip visits every line that
// spans it, and a taller strip meets each line with more rays, so strips
// are tall where rays are few and low where they crowd.
constexpr int kBucketShift = 4;  // rays are found in buckets 16 units wide
constexpr std::size_t kBuckets = std::size_t{65536} >> kBucketShift;
constexpr int kCoarseShift = 10;  // 64 coarse buckets of 1,024 units
constexpr std::int32_t kWholeMap = 65535;

std::size_t bucketOf(std::int32_t x) { return static_cast<std::size_t>(x + 32768) >> kBucketShift; }
int coarseOf(std::int32_t x) { return (x + 32768) >> kCoarseShift; }
std::int32_t lowY(const SearchLine& l) { return std::min(l.y1, l.y2); }
std::int32_t highY(const SearchLine& l) { return std::max(l.y1, l.y2); }

// Exact: the product is formed exactly in a double (below 2^34) and the
// quotient, of magnitude at most 65,535, lies further than 2^-17 from any
// integer it is not, far beyond a double's rounding; truncation toward zero
// as in integer division.
std::int32_t crossing(const SearchLine& l, std::int32_t py) {
  const double q = static_cast<double>(l.x2 - l.x1) * static_cast<double>(py - l.y1) /
                   static_cast<double>(l.y2 - l.y1);
  return l.x1 + static_cast<std::int32_t>(q);
}

// Calls visit with every active line that spans a row from top to
// bottom - 1, and keeps active only those that go on below the strip.
template <typename Sweep, typename Visit>
void forLinesSpanning(std::vector<std::uint32_t>& active, const std::vector<Sweep>& sweep, std::int32_t top,
                      std::int32_t bottom, Visit visit) {
  std::size_t kept = 0;
  for (const std::uint32_t a : active) {
    const Sweep& w = sweep[a];
    if (w.high <= top) continue;
    active[kept] = a;
    kept += w.high > bottom;
    visit(a);
  }
  active.resize(kept);
}

// Bits first..last (0..63) set.
std::uint64_t bitRange(int first, int last) { return (~std::uint64_t{0} >> (63 - (last - first))) << first; }

// A crossing beats a ray's best when it lies nearer, or as near on a line
// earlier in the lump.
template <typename Ray>
inline bool beats(std::int32_t x, std::uint32_t line, const Ray& ray) {
  return x < ray.bestX || (x == ray.bestX && line < ray.bestLine);
}

// The ray takes the line's crossing when it beats the ray's best.
template <typename Ray>
inline void take(Ray& ray, std::int32_t xi, const SearchLine& l) {
  if (beats(xi, l.index, ray)) {
    ray.bestX = static_cast<std::int16_t>(xi);
    ray.bestLine = l.index;
    ray.frontFaces = l.y1 > l.y2;
    ray.side = ray.frontFaces ? l.frontSide : l.backSide;
  }
}

template <typename Ray>
inline void meet(Ray& ray, const SearchLine& l) {
  if ((l.y1 > ray.y) == (l.y2 > ray.y)) return;
  const std::int32_t xi = crossing(l, ray.y);
  if (xi < ray.x || xi >= kNoCrossing) return;
  take(ray, xi, l);
}

// The same, first ruling out by the line's sweep form a ray whose row it
// does not span, or whose crossing lies left of the ray's point or right of
// its nearest crossing by more than the sweep form can be off (a crossing is
// within a unit of it). Tested without branches: most lines fail, and fail
// unpredictably.
template <typename Ray, typename Sweep>
inline void meet(Ray& ray, const Sweep& w, const SearchLine& l) {
  const bool spans = (w.low <= ray.y) & (ray.y < w.high);
  const double near = w.x0 + ray.y * w.slope;
  if (spans & (near >= ray.x - 2) & (near <= ray.bestX + 2)) meet(ray, l);
}

}  // namespace

LandingSearch::LandingSearch(std::span<const SearchPoint> points) {
  // Point, row first, and its place among the points, in one sortable key.
  std::vector<std::uint64_t> keys(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto y = static_cast<std::uint64_t>(points[i].y + 32768);
    const auto x = static_cast<std::uint64_t>(points[i].x + 32768);
    keys[i] = y << 48 | x << 32 | i;
  }
  std::sort(keys.begin(), keys.end());
  rayOfPoint_.resize(points.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::uint64_t point = keys[i] >> 32;
    if (i == 0 || point != keys[i - 1] >> 32) {
      Ray ray;
      ray.y = static_cast<std::int16_t>(static_cast<std::int32_t>(point >> 16) - 32768);
      ray.x = static_cast<std::int16_t>(static_cast<std::int32_t>(point & 0xFFFF) - 32768);
      ray.id = static_cast<std::uint32_t>(rays_.size());
      if (rows_.empty() || rows_.back() != ray.y) rows_.push_back(ray.y);
      minX_ = std::min(minX_, ray.x);
      rays_.push_back(ray);
    }
    rayOfPoint_[keys[i] & 0xFFFF'FFFF] = static_cast<std::uint32_t>(rays_.size() - 1);
  }
}

void LandingSearch::add(const SearchLine& line) {
  // Horizontal lines are never met; a line is met only at rows in
  // [low y, high y), at a crossing between its two x.
  const std::int32_t low = lowY(line), high = highY(line);
  if (low == high || rows_.empty() || high <= rows_.front() || low > rows_.back()) return;
  if (std::max(line.x1, line.x2) < minX_ || std::min(line.x1, line.x2) >= kNoCrossing) return;
  auto row = std::lower_bound(rows_.begin(), rows_.end(), low);
  if (*row >= high) return;
  lines_.push_back(line);
}

namespace {

// Rounds cost a pass over the rays each: they pay while, at the rate the
// lines taken so far closed rays, at least half of those open would close
// by the last line.
bool roundsPay(std::size_t open, std::size_t left, std::size_t linesTaken, std::size_t linesLeft) {
  const double rate =
      std::log(static_cast<double>(open) / static_cast<double>(std::max<std::size_t>(left, 1))) /
      static_cast<double>(std::max<std::size_t>(linesTaken, 1));
  return rate * static_cast<double>(linesLeft) >= std::log(2.0);
}

}  // namespace

void LandingSearch::search(const Limits& limits) {
  hits_.assign(rays_.size(), LineHit{});
  settle(false);
  sweep_.resize(lines_.size());
  std::size_t round = limits.firstLines > 0 ? limits.firstLines : lines_.size();
  if (round < lines_.size() && limits.probeRays > 0 && rays_.size() > 4 * limits.probeRays) {
    // Whether rounds pay, told by the first round's lines against a sample
    // of the rays: a first round over them all costs more than the sample
    // when its few lines leave most rays looking across the whole map.
    std::vector<SearchPoint> sample;
    const std::size_t step = rays_.size() / limits.probeRays;
    for (std::size_t r = 0; r < rays_.size(); r += step) sample.push_back({rays_[r].x, rays_[r].y});
    LandingSearch probe(sample);
    probe.reserve(round);
    for (std::size_t i = 0; i < round; ++i) probe.add(lines_[i]);
    Limits once = limits;
    once.firstLines = 0;
    probe.search(once);
    if (!roundsPay(sample.size(), sample.size() - probe.closed_, round, lines_.size() - round)) round = lines_.size();
  }
  for (std::size_t first = 0; first < lines_.size() && !rays_.empty();) {
    const std::size_t end = lines_.size() - first <= round ? lines_.size() : first + round;
    const std::size_t open = rays_.size();
    searchLines(first, end, limits);
    settle(end == lines_.size());
    const bool worth = roundsPay(open, rays_.size(), end - first, lines_.size() - end);
    round = worth ? std::min(round * 2, lines_.size()) : lines_.size();
    first = end;
  }
  // What the rays found is all that is needed from here on.
  std::vector<Ray>().swap(rays_);
  std::vector<SearchLine>().swap(lines_);
  std::vector<Sweep>().swap(sweep_);
}

void LandingSearch::searchLines(std::size_t firstLine, std::size_t endLine, const Limits& limits) {
  // By lowest row, so the strips take their lines in turn; a line drawn
  // twice keeps only its first, which wins every tie with the second.
  const auto batch = lines_.begin() + static_cast<std::ptrdiff_t>(firstLine);
  std::sort(batch, lines_.begin() + static_cast<std::ptrdiff_t>(endLine),
            [](const SearchLine& a, const SearchLine& b) {
              const std::int32_t la = lowY(a), lb = lowY(b);
              if (la != lb) return la < lb;
              if (a.x1 != b.x1) return a.x1 < b.x1;
              if (a.y1 != b.y1) return a.y1 < b.y1;
              if (a.x2 != b.x2) return a.x2 < b.x2;
              if (a.y2 != b.y2) return a.y2 < b.y2;
              return a.index < b.index;
            });
  endLine = static_cast<std::size_t>(
      std::unique(batch, lines_.begin() + static_cast<std::ptrdiff_t>(endLine),
                  [](const SearchLine& a, const SearchLine& b) {
                    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
                  }) -
      lines_.begin());

  for (std::size_t i = firstLine; i < endLine; ++i) {
    const SearchLine& l = lines_[i];
    const double slope = static_cast<double>(l.x2 - l.x1) / static_cast<double>(l.y2 - l.y1);
    sweep_[i] = {static_cast<std::int16_t>(lowY(l)), static_cast<std::int16_t>(highY(l)), std::min(l.x1, l.x2),
                 std::max(l.x1, l.x2), l.x1 - l.y1 * slope, slope};
  }
  std::vector<std::uint32_t> active;
  std::size_t nextLine = firstLine;
  for (std::size_t first = 0; first < rays_.size();) {
    const std::int32_t top = rays_[first].y;
    std::size_t end = first + 1;
    while (end < rays_.size() &&
           static_cast<std::int64_t>(end + 1 - first) * (rays_[end].y - top + 1) <= limits.stripWork)
      ++end;
    // A row is never split: a strip drops the lines that end in it.
    while (end < rays_.size() && rays_[end].y == rays_[end - 1].y) ++end;
    searchStrip(first, end, active, nextLine, endLine, limits);
    first = end;
  }
}

void LandingSearch::settle(bool all) {
  std::size_t kept = 0;
  for (const Ray& ray : rays_) {
    closed_ += ray.bestX == ray.x;
    if (all || ray.bestX == ray.x) {
      if (ray.bestLine != kNoLine) hits_[ray.id] = {static_cast<std::int32_t>(ray.bestLine), ray.frontFaces, ray.side};
    } else {
      rays_[kept++] = ray;
    }
  }
  rays_.resize(kept);
}

LineHit LandingSearch::hit(std::size_t point) const { return hits_[rayOfPoint_[point]]; }

void LandingSearch::searchStrip(std::size_t firstRay, std::size_t endRay, std::vector<std::uint32_t>& active,
                                std::size_t& nextLine, std::size_t endLine, const Limits& limits) {
  // Rows top..bottom - 1; each bit of `rows` stands for 2^rowShift of them.
  const std::int32_t top = rays_[firstRay].y;
  const std::int32_t bottom = rays_[endRay - 1].y + 1;
  int rowShift = 0;
  while (((bottom - 1 - top) >> rowShift) > 63) ++rowShift;
  std::uint64_t rows = 0;
  std::int32_t minX = kNoCrossing;
  for (std::size_t r = firstRay; r < endRay; ++r) {
    rows |= std::uint64_t{1} << ((rays_[r].y - top) >> rowShift);
    minX = std::min<std::int32_t>(minX, rays_[r].x);
  }
  while (nextLine < endLine && lowY(lines_[nextLine]) < bottom)
    active.push_back(static_cast<std::uint32_t>(nextLine++));

  // A strip of a few rays meets every line with every ray, at once.
  if (endRay - firstRay <= static_cast<std::size_t>(limits.fewRays)) {
    forLinesSpanning(active, sweep_, top, bottom, [&](std::uint32_t a) {
      for (std::size_t r = firstRay; r < endRay; ++r) meet(rays_[r], sweep_[a], lines_[a]);
    });
    return;
  }

  // The rays by bucket, copied out so that they lie together; `open`
  // holds those still taking part, by row, then x, as they lie.
  std::vector<std::uint32_t>& open = open_;
  open.resize(endRay - firstRay);
  for (std::size_t r = firstRay; r < endRay; ++r) open[r - firstRay] = static_cast<std::uint32_t>(r);
  std::vector<std::uint32_t>& bucketStart = bucketStart_;
  std::vector<std::uint32_t>& byBucket = byBucket_;
  std::vector<Ray>& near = nearRays_;
  auto gather = [&] {
    bucketStart.assign(kBuckets + 1, 0);
    for (const std::uint32_t r : open) ++bucketStart[bucketOf(rays_[r].x) + 1];
    for (std::size_t b = 0; b < kBuckets; ++b) bucketStart[b + 1] += bucketStart[b];
    byBucket.resize(open.size());
    for (const std::uint32_t r : open) byBucket[bucketStart[bucketOf(rays_[r].x)]++] = r;
    for (std::size_t b = kBuckets; b > 0; --b) bucketStart[b] = bucketStart[b - 1];
    bucketStart[0] = 0;
    near.resize(byBucket.size());
    for (std::size_t k = 0; k < byBucket.size(); ++k) near[k] = rays_[byBucket[k]];
  };
  std::int32_t reach = std::min(limits.firstReach, kWholeMap);
  // The rays a piece meets at the present reach, as places in `near`.
  auto raysNear = [&](const Piece& p) {
    return std::pair(bucketStart[bucketOf(std::max(p.lo - reach, -32768))], bucketStart[bucketOf(p.hi) + 1]);
  };
  auto meetRays = [&](const Piece& p) {
    const auto [first, end] = raysNear(p);
    const Sweep& w = sweep_[p.line];
    const SearchLine& l = lines_[p.line];
    for (std::uint32_t k = first; k < end; ++k) meet(near[k], w, l);
  };
  // What a round of reach would cost: the rays each piece meets.
  auto meetCount = [&](const Piece& p) -> std::int64_t {
    const auto [first, end] = raysNear(p);
    return end - first;
  };
  gather();

  // Each line's part in the strip: the x between its crossings at the
  // first and the last rows with a ray that it spans, widened for the
  // rounding. Lines that end in the strip leave it.
  // Pieces are kept by where they begin, in coarse buckets, for the rays
  // that go again.
  for (std::vector<Piece>& coarse : pieces_) coarse.clear();
  std::int32_t widest = 0;
  std::int64_t meets = 0, pieceCount = 0;
  forLinesSpanning(active, sweep_, top, bottom, [&](std::uint32_t a) {
    const Sweep& w = sweep_[a];
    const std::int32_t from = std::max<std::int32_t>(w.low, top), to = std::min<std::int32_t>(w.high, bottom) - 1;
    const std::uint64_t spanned = rows & bitRange((from - top) >> rowShift, (to - top) >> rowShift);
    if (spanned == 0) return;
    const std::int32_t firstRow = std::max(from, top + (std::countr_zero(spanned) << rowShift));
    const std::int32_t lastRow = std::min(to, top + ((64 - std::countl_zero(spanned)) << rowShift) - 1);
    // A crossing lies within one unit of the real one, toward x1.
    const double xa = w.x0 + firstRow * w.slope, xb = w.x0 + lastRow * w.slope;
    const std::int32_t lo = std::max({static_cast<std::int32_t>(std::min(xa, xb)) - 2, std::int32_t{w.xMin}, minX});
    const std::int32_t hi = std::min({static_cast<std::int32_t>(std::max(xa, xb)) + 2, std::int32_t{w.xMax}, kNoCrossing - 1});
    if (lo > hi) return;
    const Piece piece{a, static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi)};
    meets += meetCount(piece);
    ++pieceCount;
    pieces_[static_cast<std::size_t>(coarseOf(lo))].push_back(piece);
    widest = std::max(widest, hi - lo);
  });

  // Where pieces are wide and rays crowd, a ray meets many lines that pass
  // far from it on its own row; taking each line's crossing once on every
  // row that holds open rays then costs less, and settles them all.
  std::uint64_t needed = ~std::uint64_t{0};
  for (;;) {
    if (meets > limits.rowCost * pieceCount &&
        planRows(open, top, bottom, meets / std::max<std::int64_t>(limits.rowCost, 1)) * limits.rowCost < meets) {
      crossRows(top, bottom);
      return;
    }
    for (std::uint64_t n = needed; n != 0; n &= n - 1)
      for (const Piece& p : pieces_[static_cast<std::size_t>(std::countr_zero(n))]) meetRays(p);
    for (std::size_t k = 0; k < byBucket.size(); ++k) rays_[byBucket[k]] = near[k];
    if (reach == kWholeMap) break;
    open.clear();
    for (std::size_t r = firstRay; r < endRay; ++r)
      if (rays_[r].bestX > rays_[r].x + reach) open.push_back(static_cast<std::uint32_t>(r));
    if (open.empty()) break;
    reach = static_cast<std::int32_t>(
        std::min<std::int64_t>(kWholeMap, std::max<std::int64_t>(reach, 1) * std::max(limits.reachGrowth, 2)));
    gather();
    // Only pieces that begin from the widest piece left of an open ray to
    // the reach right of it can meet it.
    needed = 0;
    for (const std::uint32_t r : open) {
      const std::int32_t x = rays_[r].x;
      needed |= bitRange(coarseOf(std::max(x - widest, -32768)), coarseOf(std::min(x + reach, 32767)));
    }
    meets = 0;
    for (std::uint64_t n = needed; n != 0; n &= n - 1)
      for (const Piece& p : pieces_[static_cast<std::size_t>(std::countr_zero(n))]) meets += meetCount(p);
  }
}

std::pair<const std::int16_t*, const std::int16_t*> LandingSearch::rowsSpanned(const Piece& p, std::int32_t top,
                                                                              std::int32_t bottom) const {
  const Sweep& w = sweep_[p.line];
  const std::int16_t* const end = rowY_.data() + rowY_.size();
  const std::int16_t* first = std::lower_bound(rowY_.data(), end, std::max<std::int32_t>(w.low, top));
  return {first, std::lower_bound(first, end, std::min<std::int32_t>(w.high, bottom))};
}

std::int64_t LandingSearch::planRows(const std::vector<std::uint32_t>& open, std::int32_t top, std::int32_t bottom,
                                     std::int64_t enough) {
  // The open rays come by row, then x, as the rays lie.
  byRow_.assign(open.begin(), open.end());
  rowY_.clear();
  rowStart_.clear();
  rowX_.resize(byRow_.size());
  for (std::size_t k = 0; k < byRow_.size(); ++k) {
    rowX_[k] = rays_[byRow_[k]].x;
    if (k == 0 || rays_[byRow_[k]].y != rays_[byRow_[k - 1]].y) {
      rowY_.push_back(rays_[byRow_[k]].y);
      rowStart_.push_back(static_cast<std::uint32_t>(k));
    }
  }
  rowStart_.push_back(static_cast<std::uint32_t>(byRow_.size()));
  // Rows each piece spans, until the sum passes what is enough to lose.
  std::int64_t pairs = 0;
  for (const std::vector<Piece>& coarse : pieces_)
    for (const Piece& p : coarse) {
      const auto [first, end] = rowsSpanned(p, top, bottom);
      pairs += end - first;
      if (pairs > enough) return pairs;
    }
  return pairs;
}

void LandingSearch::crossRows(std::int32_t top, std::int32_t bottom) {
  // Each crossing goes to the nearest open ray at or left of it on its
  // row; then every ray takes the best of its own and of those right of it,
  // all of which lie at or right of it.
  for (const std::vector<Piece>& coarse : pieces_)
    for (const Piece& p : coarse) {
      const SearchLine& l = lines_[p.line];
      const auto [first, end] = rowsSpanned(p, top, bottom);
      for (auto row = first; row != end; ++row) {
        const std::int32_t xi = crossing(l, *row);
        if (xi >= kNoCrossing) continue;
        const auto r = static_cast<std::size_t>(row - rowY_.data());
        const std::int16_t* x = rowX_.data() + rowStart_[r];
        if (xi < *x) continue;
        // The last ray at or left of the crossing, without branches.
        for (std::size_t count = rowStart_[r + 1] - rowStart_[r]; count > 1;) {
          const std::size_t half = count / 2;
          x = x[half] <= xi ? x + half : x;
          count -= half;
        }
        take(rays_[byRow_[static_cast<std::size_t>(x - rowX_.data())]], xi, l);
      }
    }
  for (std::size_t r = 0; r + 1 < rowStart_.size(); ++r)
    for (std::uint32_t k = rowStart_[r + 1] - 1; k > rowStart_[r]; --k) {
      const Ray& right = rays_[byRow_[k]];
      Ray& ray = rays_[byRow_[k - 1]];
      if (beats(right.bestX, right.bestLine, ray)) {
        ray.bestX = right.bestX;
        ray.bestLine = right.bestLine;
        ray.frontFaces = right.frontFaces;
        ray.side = right.side;
      }
    }
}

}  // namespace kolvard
