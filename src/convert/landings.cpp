#include "convert/landings.h"

#include "convert/landing_search.h"
#include "wad/bytes.h"
#include "wad/map_access.h"

namespace kolvard {

namespace {

// One pass over the map's lines, each read with its two vertices.
void addMapLines(RunContext& run, std::int64_t t, LandingSearch& search) {
  const std::int64_t count = recordCount<HereticLinedef>(run, t + kLinedefsFromThings);
  search.reserve(static_cast<std::size_t>(count));
  RecordView<HereticLinedef> lines(run, t + kLinedefsFromThings);
  RecordView<Vertex> vertexes(run, t + kVertexesFromThings);
  RecordView<HereticLinedef>::Bytes lineScratch;
  RecordView<Vertex>::Bytes aScratch, bScratch;
  // Lines are taken a block at a time; only the fields the search needs
  // are read, the sidedefs only for the winners.
  for (std::int64_t i = 0; i < count;) {
    auto [line, inBlock] = lines.run(i, lineScratch);
    const std::int64_t end = std::min(count, i + inBlock);
    for (; i < end; ++i, line += HereticLinedef::kSize) {
      const std::span<const std::uint8_t> lineBytes(line, HereticLinedef::kSize);
      const std::int16_t v1 = readLe16s(lineBytes, HereticLinedef::kV1At);
      const std::int16_t v2 = readLe16s(lineBytes, HereticLinedef::kV2At);
      const std::int16_t front = readLe16s(lineBytes, HereticLinedef::kFrontSideAt);
      const std::int16_t back = readLe16s(lineBytes, HereticLinedef::kBackSideAt);
      // Read each vertex before the next fetch, which may refill the window.
      const std::span<const std::uint8_t> a(vertexes.bytes(v1, aScratch), Vertex::kSize);
      const std::int16_t x1 = readLe16s(a, Vertex::kXAt), y1 = readLe16s(a, Vertex::kYAt);
      const std::span<const std::uint8_t> b(vertexes.bytes(v2, bScratch), Vertex::kSize);
      const std::int16_t x2 = readLe16s(b, Vertex::kXAt), y2 = readLe16s(b, Vertex::kYAt);
      search.add({x1, y1, x2, y2, static_cast<std::uint32_t>(i), front, back});
    }
  }
}

// The sector on the side of the hit line that faces the point; none when
// that side is missing, and no other line is tried.
std::int16_t sectorFacing(RunContext& run, std::int64_t t, const LineHit& hit) {
  if (hit.line < 0 || hit.side < 0) return -1;
  return readSourceSidedefFromThings(run, t, hit.side).sector;
}

}  // namespace

std::int16_t findSectorAt(RunContext& run, std::int64_t t, std::int16_t px, std::int16_t py) {
  const SearchPoint point{px, py};
  LandingSearch search({&point, 1});
  addMapLines(run, t, search);
  search.search();
  return sectorFacing(run, t, search.hit(0));
}

void resolveTeleportLandings(RunContext& run, std::int64_t t) {
  run.console.write("Resolving Teleport Landings... ");
  if (!run.landings.empty()) {
    std::vector<SearchPoint> points;
    points.reserve(run.landings.size());
    for (const TeleportLanding& landing : run.landings) points.push_back({landing.x, landing.y});
    LandingSearch search(points);
    points = {};
    addMapLines(run, t, search);
    search.search();
    for (std::size_t i = 0; i < run.landings.size(); ++i) run.landings[i].sector = sectorFacing(run, t, search.hit(i));
  }
  run.observer.landings(run.landings);
  run.console.line("done!");
}

}  // namespace kolvard
