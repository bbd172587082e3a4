// The location code on fuzzed map lumps: the first 8 bytes give the sizes of
// VERTEXES, LINEDEFS and SIDEDEFS (16 bits each, the rest SECTORS). Every
// line, sidedef and sector is located and shown: a sector's point inside is
// one the ray really puts in it, the casts keep to the listing's budget, the
// texts stay short, and the page's outline of every sector is linear in its
// lines.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "locate/locate.h"
#include "page/page.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

std::size_t size16(const std::uint8_t* p) { return static_cast<std::size_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  std::size_t at = 6;
  auto take = [&](std::size_t n) {
    n = std::min(n, size - at);
    const std::span<const std::uint8_t> lump(data + at, n);
    at += n;
    return lump;
  };
  kolvard::MapLumps lumps;
  lumps.vertexes = take(size16(data));
  lumps.linedefs = take(size16(data + 2));
  lumps.sidedefs = take(size16(data + 4));
  lumps.sectors = take(size - at);
  const kolvard::MapGeometry map = kolvard::buildMapGeometry(lumps);

  for (std::size_t i = 0; i <= map.linedefs.size(); ++i) {
    const auto line = kolvard::locateLine(map, static_cast<std::int64_t>(i));
    if (kolvard::locationText(line).size() > 96) finding("a line's text is long");
  }
  for (std::size_t i = 0; i <= map.sidedefs.size(); ++i) {
    const auto side = kolvard::locateSide(map, static_cast<std::int64_t>(i), kolvard::TextureSlot::upper);
    if (side.line >= static_cast<std::int64_t>(map.linedefs.size())) finding("a sidedef's line lies outside LINEDEFS");
  }
  // The sectors sidedefs name (up to 2,048), and one past them, in one listing (of a
  // smaller budget than a report's, so that an input runs quickly).
  kolvard::PointBudget budget{256, std::int64_t{1} << 20};
  const std::int64_t lines = static_cast<std::int64_t>(map.linedefs.size());
  const std::int64_t sectors = static_cast<std::int64_t>(map.sectorLineStart.empty() ? 0 : map.sectorLineStart.size() - 1);
  for (std::int64_t s = -1; s <= std::min<std::int64_t>(sectors, 2048); ++s) {
    const kolvard::PointBudget before = budget;
    const auto sector = kolvard::locateSector(map, s, budget);
    if (budget.rays < 0 || budget.lineTests < 0) finding("the casts passed the listing's budget");
    if (before.lineTests - budget.lineTests != (before.rays - budget.rays) * lines) finding("a cast not counted");
    if (sector.inside && kolvard::sectorAt(map, *sector.inside) != s) finding("the point inside lies in another sector");
    if (sector.inside && !sector.box) finding("a point inside a sector no line faces");
    if (kolvard::locationText(sector).size() > 96) finding("a sector's text is long");
    // The page's outline: a move or a step per facing line at most.
    std::vector<kolvard::PlanSegment> outline;
    for (std::int64_t i : kolvard::linesFacing(map, s)) {
      const auto& l = map.linedefs[static_cast<std::size_t>(i)];
      const auto a = kolvard::vertexAt(map, l.v1), b = kolvard::vertexAt(map, l.v2);
      if (a && b) outline.push_back({{a->x, a->y}, {b->x, b->y}});
    }
    if (kolvard::outlineData(outline).size() > 32 * outline.size()) finding("the outline grows faster than its lines");
  }
  return 0;
}
