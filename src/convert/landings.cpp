#include "convert/landings.h"

#include "wad/map_access.h"

namespace kolvard {

std::int16_t findSectorAt(RunContext& run, std::int64_t t, std::int16_t px, std::int16_t py) {
  const std::int64_t count = recordCount<HereticLinedef>(run, t + kLinedefsFromThings);
  std::int64_t best = 32767;
  std::int64_t found = -1;
  bool frontFaces = false;
  HereticLinedef foundLine;
  RecordView<HereticLinedef> lines(run, t + kLinedefsFromThings);
  RecordView<Vertex> vertexes(run, t + kVertexesFromThings);
  for (std::int64_t i = 0; i < count; ++i) {
    const HereticLinedef line = lines[i];
    const Vertex a = vertexes[line.v1];
    const Vertex b = vertexes[line.v2];
    if ((a.y > py) == (b.y > py)) continue;
    // Exact in 64 bits; division truncates toward zero.
    const std::int64_t q = (std::int64_t{b.x} - a.x) * (std::int64_t{py} - a.y) / (std::int64_t{b.y} - a.y);
    const std::int64_t xi = a.x + q;
    if (xi >= px && xi < best) {
      best = xi;
      found = i;
      foundLine = line;
      frontFaces = a.y > b.y;
    }
  }
  if (found < 0) return -1;
  const std::int16_t side = frontFaces ? foundLine.frontSide : foundLine.backSide;
  if (side < 0) return -1;
  return readSourceSidedefFromThings(run, t, side).sector;
}

void resolveTeleportLandings(RunContext& run, std::int64_t t) {
  run.console.write("Resolving Teleport Landings... ");
  for (TeleportLanding& landing : run.landings) landing.sector = findSectorAt(run, t, landing.x, landing.y);
  run.console.line("done!");
}

}  // namespace kolvard
