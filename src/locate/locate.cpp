#include "locate/locate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace kolvard {

namespace {

template <typename T>
bool inRange(const std::vector<T>& v, std::int64_t i) {
  return i >= 0 && static_cast<std::uint64_t>(i) < v.size();
}

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

MapGeometry buildMapGeometry(const MapLumps& lumps) {
  MapGeometry map;
  map.vertexes = decodeRecords<Vertex>(lumps.vertexes);
  map.linedefs = decodeRecords<HereticLinedef>(lumps.linedefs);
  map.sidedefs = decodeRecords<Sidedef>(lumps.sidedefs);
  map.sectors = decodeRecords<Sector>(lumps.sectors);
  map.segs = decodeRecords<Seg>(lumps.segs);
  map.subsectors = decodeRecords<Subsector>(lumps.subsectors);
  map.nodes = decodeRecords<Node>(lumps.nodes);

  map.sideLine.assign(map.sidedefs.size(), -1);
  // Sector numbers come from sidedefs as 16-bit values, so the table of
  // facing lines is bounded by 32,768 sectors whatever the lumps hold.
  std::int64_t sectorCount = static_cast<std::int64_t>(map.sectors.size());
  for (const Sidedef& s : map.sidedefs) sectorCount = std::max<std::int64_t>(sectorCount, s.sector + 1);
  std::vector<std::size_t> counts(at(sectorCount), 0);
  auto eachFacing = [&](auto&& visit) {
    for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
      const HereticLinedef& l = map.linedefs[i];
      const std::int64_t front = frontSector(map, l), back = backSector(map, l);
      if (front >= 0) visit(front, i);
      if (back >= 0 && back != front) visit(back, i);
    }
  };
  eachFacing([&](std::int64_t s, std::size_t) { ++counts[at(s)]; });
  map.sectorLineStart.assign(counts.size() + 1, 0);
  for (std::size_t s = 0; s < counts.size(); ++s) map.sectorLineStart[s + 1] = map.sectorLineStart[s] + counts[s];
  map.sectorLineList.assign(map.sectorLineStart.back(), 0);
  std::vector<std::size_t> fill(map.sectorLineStart.begin(), map.sectorLineStart.end() - 1);
  eachFacing([&](std::int64_t s, std::size_t i) { map.sectorLineList[fill[at(s)]++] = static_cast<std::int64_t>(i); });

  for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
    for (std::int16_t side : {map.linedefs[i].frontSide, map.linedefs[i].backSide})
      if (inRange(map.sideLine, side) && map.sideLine[at(side)] < 0) map.sideLine[at(side)] = static_cast<std::int64_t>(i);
  }
  return map;
}

std::optional<MapPoint> vertexAt(const MapGeometry& map, std::int64_t vertex) {
  if (!inRange(map.vertexes, vertex)) return std::nullopt;
  const Vertex& v = map.vertexes[at(vertex)];
  return MapPoint{v.x, v.y};
}

std::int64_t sideSector(const MapGeometry& map, std::int64_t side) {
  if (!inRange(map.sidedefs, side)) return -1;
  const std::int16_t s = map.sidedefs[at(side)].sector;
  return s < 0 ? -1 : s;
}

std::int64_t frontSector(const MapGeometry& map, const HereticLinedef& line) { return sideSector(map, line.frontSide); }
std::int64_t backSector(const MapGeometry& map, const HereticLinedef& line) { return sideSector(map, line.backSide); }

std::span<const std::int64_t> linesFacing(const MapGeometry& map, std::int64_t sector) {
  if (sector < 0 || static_cast<std::uint64_t>(sector) + 1 >= map.sectorLineStart.size()) return {};
  const std::size_t begin = map.sectorLineStart[at(sector)], end = map.sectorLineStart[at(sector) + 1];
  return std::span<const std::int64_t>(map.sectorLineList).subspan(begin, end - begin);
}

namespace {

struct RayHit {
  std::int64_t sector = -1;
  std::int64_t x = 0;  // where the ray meets the nearest line
};

RayHit castRay(const MapGeometry& map, MapPoint point) {
  std::int64_t best = 32767;
  std::int64_t found = -1;
  bool frontFaces = false;
  for (std::size_t i = 0; i < map.linedefs.size(); ++i) {
    const HereticLinedef& l = map.linedefs[i];
    const auto a = vertexAt(map, l.v1), b = vertexAt(map, l.v2);
    if (!a || !b) continue;
    if ((a->y > point.y) == (b->y > point.y)) continue;
    // Exact in 64 bits; division truncates toward zero.
    const std::int64_t q =
        (std::int64_t{b->x} - a->x) * (std::int64_t{point.y} - a->y) / (std::int64_t{b->y} - a->y);
    const std::int64_t xi = a->x + q;
    if (xi >= point.x && xi < best) {
      best = xi;
      found = static_cast<std::int64_t>(i);
      frontFaces = a->y > b->y;
    }
  }
  if (found < 0) return {};
  const HereticLinedef& winner = map.linedefs[at(found)];
  const std::int16_t side = frontFaces ? winner.frontSide : winner.backSide;
  return {side < 0 ? -1 : sideSector(map, side), best};
}

}  // namespace

std::int64_t sectorAt(const MapGeometry& map, MapPoint point) { return castRay(map, point).sector; }

namespace {

using Edge = std::pair<MapPoint, MapPoint>;

// A sector's outline: every line facing it, and the edges among them with
// the sector on one side only, each edge once however many lines lie on it
// (a wall of each room and the two-sided line between them).
struct Outline {
  std::vector<Edge> lines;
  std::vector<Edge> edges;
};

Outline outlineOf(const MapGeometry& map, std::int64_t sector) {
  Outline out;
  for (const std::int64_t i : linesFacing(map, sector)) {
    const HereticLinedef& l = map.linedefs[at(i)];
    const auto a = vertexAt(map, l.v1), b = vertexAt(map, l.v2);
    if (!a || !b) continue;
    out.lines.emplace_back(*a, *b);
    // A line with the sector on both sides lies within it.
    if (frontSector(map, l) == backSector(map, l)) continue;
    out.edges.push_back(std::pair(a->x, a->y) < std::pair(b->x, b->y) ? Edge(*a, *b) : Edge(*b, *a));
  }
  auto key = [](const Edge& e) { return std::tuple(e.first.x, e.first.y, e.second.x, e.second.y); };
  std::sort(out.edges.begin(), out.edges.end(), [&](const Edge& x, const Edge& y) { return key(x) < key(y); });
  out.edges.erase(std::unique(out.edges.begin(), out.edges.end()), out.edges.end());
  return out;
}

// (b - a) x (p - a), exact.
std::int64_t cross(MapPoint a, MapPoint b, MapPoint p) {
  return (std::int64_t{b.x} - a.x) * (std::int64_t{p.y} - a.y) - (std::int64_t{b.y} - a.y) * (std::int64_t{p.x} - a.x);
}

bool inside(const Outline& outline, MapPoint p) {
  // On a line facing the sector is on its edge, or on a line within it.
  for (const auto& [a, b] : outline.lines)
    if (cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
        p.y <= std::max(a.y, b.y))
      return false;
  // Crossings of a ray towards increasing x, each edge's lower end taken in.
  bool odd = false;
  for (const auto& [a, b] : outline.edges) {
    if ((a.y > p.y) == (b.y > p.y)) continue;
    // The crossing lies right of the point: the sign of the cross product,
    // turned for an edge that runs down.
    const std::int64_t c = cross(a, b, p);
    if (b.y > a.y ? c > 0 : c < 0) odd = !odd;
  }
  return odd;
}

}  // namespace

bool insideOutline(const MapGeometry& map, std::int64_t sector, MapPoint p) { return inside(outlineOf(map, sector), p); }

namespace {

// H/r_main.c R_PointOnSide for a point of whole map units: 0 on the front
// (right) side of the partition, 1 on the back.
int pointOnSide(MapPoint p, const Node& n) {
  if (n.dx == 0) return p.x <= n.x ? n.dy > 0 : n.dy < 0;
  if (n.dy == 0) return p.y <= n.y ? n.dx < 0 : n.dx > 0;
  const std::int64_t dx = std::int64_t{p.x} - n.x, dy = std::int64_t{p.y} - n.y;
  // The engine decides by the signs alone where they differ.
  const bool negative = (n.dy < 0) != (n.dx < 0) ? (dx < 0) == (dy < 0) : (dx < 0) != (dy < 0);
  if (negative) return (n.dy < 0) != (dx < 0) ? 1 : 0;
  const std::int64_t left = std::int64_t{n.dy} * dx, right = dy * std::int64_t{n.dx};
  return right < left ? 0 : 1;
}

}  // namespace

std::optional<std::int64_t> sectorByNodes(const MapGeometry& map, MapPoint p) {
  if (map.nodes.empty() || map.subsectors.empty() || map.segs.empty()) return std::nullopt;
  std::size_t node = map.nodes.size() - 1;
  // A tree has no path longer than its nodes; a longer one is a loop.
  for (std::size_t steps = 0; steps <= map.nodes.size(); ++steps) {
    const std::uint16_t child = map.nodes[node].children[at(pointOnSide(p, map.nodes[node]))];
    if ((child & Node::kSubsector) == 0) {
      if (child >= map.nodes.size()) return std::nullopt;
      node = child;
      continue;
    }
    const std::size_t subsector = child & ~Node::kSubsector & 0xFFFFu;
    if (subsector >= map.subsectors.size()) return std::nullopt;
    const std::int16_t first = map.subsectors[subsector].firstSeg;
    if (first < 0 || at(first) >= map.segs.size()) return std::nullopt;
    const Seg& seg = map.segs[at(first)];
    if (seg.linedef < 0 || at(seg.linedef) >= map.linedefs.size() || (seg.side != 0 && seg.side != 1))
      return std::nullopt;
    const HereticLinedef& line = map.linedefs[at(seg.linedef)];
    const std::int64_t sector = seg.side == 0 ? frontSector(map, line) : backSector(map, line);
    if (sector < 0) return std::nullopt;
    return sector;
  }
  return std::nullopt;
}

LineLocation locateLine(const MapGeometry& map, std::int64_t line) {
  LineLocation out;
  out.index = line;
  if (!inRange(map.linedefs, line)) return out;
  const HereticLinedef& l = map.linedefs[at(line)];
  out.inLump = true;
  out.v1 = vertexAt(map, l.v1);
  out.v2 = vertexAt(map, l.v2);
  out.special = l.special;
  out.tag = l.tag;
  return out;
}

namespace {

// Each try costs a pass over all lines; a handful of lines is enough for any
// sector the landing search can find at all.
constexpr std::size_t kLinesTried = 8;
constexpr std::array<double, 3> kOffsets = {16.0, 4.0, 1.0};
constexpr auto kRaysPerSector = static_cast<std::int64_t>(kLinesTried * kOffsets.size());

// A point just off the middle of a facing line, on its facing side, strictly
// inside the sector's outline and in the sector by the map's nodes or, where
// it has none, by the landing search's ray. Longer lines are tried first, and
// the largest offset that passes wins: the point then sits clear of the wall.
std::optional<MapPoint> pointInside(const MapGeometry& map, std::int64_t sector, PointBudget& budget) {
  struct Candidate {
    double length;
    std::int64_t line;
    bool front;
  };
  std::vector<Candidate> candidates;
  for (std::int64_t i : linesFacing(map, sector)) {
    const HereticLinedef& l = map.linedefs[at(i)];
    const auto a = vertexAt(map, l.v1), b = vertexAt(map, l.v2);
    if (!a || !b || *a == *b) continue;
    const double length = std::hypot(double(b->x - a->x), double(b->y - a->y));
    if (frontSector(map, l) == sector) candidates.push_back({length, i, true});
    if (backSector(map, l) == sector) candidates.push_back({length, i, false});
  }
  const Outline outline = outlineOf(map, sector);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.length > y.length; });
  for (std::size_t c = 0; c < candidates.size() && c < kLinesTried; ++c) {
    const HereticLinedef& l = map.linedefs[at(candidates[c].line)];
    const MapPoint a = *vertexAt(map, l.v1), b = *vertexAt(map, l.v2);
    const double dx = b.x - a.x, dy = b.y - a.y, length = candidates[c].length;
    // The front is the right-hand side looking from v1 towards v2.
    const double nx = (candidates[c].front ? dy : -dy) / length, ny = (candidates[c].front ? -dx : dx) / length;
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    for (double offset : kOffsets) {
      const double px = std::round(mx + offset * nx), py = std::round(my + offset * ny);
      if (px < -32768 || px > 32767 || py < -32768 || py > 32767) continue;
      const MapPoint p{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
      // Never on a wall: a point on one is no place to send an author to.
      if (!inside(outline, p)) continue;
      // Where the map has nodes, the sector the engine finds for the point
      // decides; the outline does not see lines of other sectors over it.
      if (const auto byNodes = sectorByNodes(map, p)) {
        if (*byNodes == sector) return p;
        continue;
      }
      // Without them, the landing search's ray, which costs a pass over the
      // lines.
      const auto tests = static_cast<std::int64_t>(map.linedefs.size());
      if (budget.rays <= 0 || budget.lineTests < tests) return std::nullopt;
      --budget.rays;
      budget.lineTests -= tests;
      const RayHit hit = castRay(map, p);
      if (hit.sector == sector && hit.x > p.x) return p;
    }
  }
  return std::nullopt;
}

}  // namespace

SectorLocation locateSector(const MapGeometry& map, std::int64_t sector) {
  PointBudget own{kRaysPerSector, kListingLineTests};
  return locateSector(map, sector, own);
}

SectorLocation locateSector(const MapGeometry& map, std::int64_t sector, PointBudget& budget) {
  SectorLocation out;
  out.index = sector;
  if (inRange(map.sectors, sector)) out.tag = map.sectors[at(sector)].tag;
  for (std::int64_t i : linesFacing(map, sector)) {
    const HereticLinedef& l = map.linedefs[at(i)];
    for (std::int16_t v : {l.v1, l.v2}) {
      const auto p = vertexAt(map, v);
      if (!p) continue;
      if (!out.box) {
        out.box = MapBox{*p, *p};
        continue;
      }
      out.box->min = {std::min(out.box->min.x, p->x), std::min(out.box->min.y, p->y)};
      out.box->max = {std::max(out.box->max.x, p->x), std::max(out.box->max.y, p->y)};
    }
  }
  out.inside = pointInside(map, sector, budget);
  return out;
}

SideLocation locateSide(const MapGeometry& map, std::int64_t side, TextureSlot slot) {
  SideLocation out;
  out.index = side;
  out.slot = slot;
  if (inRange(map.sideLine, side)) out.line = map.sideLine[at(side)];
  return out;
}

ThingLocation locateThing(std::int64_t index, const HereticThing& thing) {
  return ThingLocation{index, thing.type, MapPoint{thing.x, thing.y}};
}

ThingLocation locateThing(std::int64_t index, const HexenThing& thing) {
  return ThingLocation{index, thing.type, MapPoint{thing.x, thing.y}};
}

std::string pointText(MapPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string slotText(TextureSlot slot) {
  switch (slot) {
    case TextureSlot::upper: return "upper";
    case TextureSlot::middle: return "middle";
    case TextureSlot::lower: return "lower";
  }
  return "middle";
}

std::string locationText(const LineLocation& line) {
  std::string out = "line " + std::to_string(line.index);
  if (!line.inLump) return out + " (not in LINEDEFS)";
  auto vertex = [](const std::optional<MapPoint>& p) { return p ? pointText(*p) : std::string("(?)"); };
  return out + " " + vertex(line.v1) + "-" + vertex(line.v2) + " special " + std::to_string(line.special) +
         " tag " + std::to_string(line.tag);
}

std::string locationText(const SectorLocation& sector) {
  std::string out = "sector " + std::to_string(sector.index);
  out += sector.tag ? " tag " + std::to_string(*sector.tag) : std::string(" (not in SECTORS)");
  if (!sector.box) return out + ", faced by no line";
  if (sector.inside) out += " at " + pointText(*sector.inside);
  return out + (sector.inside ? ", box " : ", box only ") + pointText(sector.box->min) + "-" + pointText(sector.box->max);
}

std::string locationText(const SideLocation& side) {
  std::string out = "sidedef " + std::to_string(side.index) + " (";
  out += side.line >= 0 ? "line " + std::to_string(side.line) : std::string("no line");
  return out + ", " + slotText(side.slot) + ")";
}

std::string locationText(const ThingLocation& thing) {
  return "thing " + std::to_string(thing.index) + " type " + std::to_string(thing.type) + " at " + pointText(thing.at);
}

}  // namespace kolvard
