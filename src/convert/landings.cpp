#include "convert/landings.h"

#include <algorithm>

#include "wad/bytes.h"
#include "wad/map_access.h"

namespace kolvard {

std::int16_t findSectorAt(RunContext& run, std::int64_t t, std::int16_t px, std::int16_t py) {
  const std::int64_t count = recordCount<HereticLinedef>(run, t + kLinedefsFromThings);
  std::int64_t best = kNoCrossing;
  std::int64_t found = -1;
  bool frontFaces = false;
  RecordView<HereticLinedef> lines(run, t + kLinedefsFromThings);
  RecordView<Vertex> vertexes(run, t + kVertexesFromThings);
  RecordView<HereticLinedef>::Bytes lineScratch;
  RecordView<Vertex>::Bytes aScratch, bScratch;
  // Lines are taken a block at a time; only the fields the test needs are
  // read, the sides only for the winner.
  for (std::int64_t i = 0; i < count;) {
    auto [line, inBlock] = lines.run(i, lineScratch);
    const std::int64_t end = std::min(count, i + inBlock);
    for (; i < end; ++i, line += HereticLinedef::kSize) {
      const std::span<const std::uint8_t> lineBytes(line, HereticLinedef::kSize);
      const std::int16_t v1 = readLe16s(lineBytes, HereticLinedef::kV1At);
      const std::int16_t v2 = readLe16s(lineBytes, HereticLinedef::kV2At);
      // Read each vertex before the next fetch, which may refill the window.
      const std::span<const std::uint8_t> a(vertexes.bytes(v1, aScratch), Vertex::kSize);
      const std::int16_t x1 = readLe16s(a, Vertex::kXAt), y1 = readLe16s(a, Vertex::kYAt);
      const std::span<const std::uint8_t> b(vertexes.bytes(v2, bScratch), Vertex::kSize);
      const std::int16_t x2 = readLe16s(b, Vertex::kXAt), y2 = readLe16s(b, Vertex::kYAt);
      if ((y1 > py) == (y2 > py)) continue;
      // Exact in 64 bits; division truncates toward zero.
      const std::int64_t q = (std::int64_t{x2} - x1) * (std::int64_t{py} - y1) / (std::int64_t{y2} - y1);
      const std::int64_t xi = x1 + q;
      if (xi >= px && xi < best) {
        best = xi;
        found = i;
        frontFaces = y1 > y2;
      }
    }
  }
  if (found < 0) return -1;
  const HereticLinedef winner = readSourceLinedef(run, t, found);
  const std::int16_t side = frontFaces ? winner.frontSide : winner.backSide;
  if (side < 0) return -1;
  return readSourceSidedefFromThings(run, t, side).sector;
}

void resolveTeleportLandings(RunContext& run, std::int64_t t) {
  run.console.write("Resolving Teleport Landings... ");
  for (TeleportLanding& landing : run.landings) landing.sector = findSectorAt(run, t, landing.x, landing.y);
  run.observer.landings(run.landings);
  run.console.line("done!");
}

}  // namespace kolvard
