// The sector that holds each teleport landing, found by a ray from the point
// towards increasing x.
#pragma once

#include <cstdint>

#include "convert/run_context.h"

namespace kolvard {

// Index of the source sector holding (px, py), or -1. t is the map's THINGS
// entry; its LINEDEFS, SIDEDEFS and VERTEXES follow at fixed distances.
std::int16_t findSectorAt(RunContext& run, std::int64_t t, std::int16_t px, std::int16_t py);
void resolveTeleportLandings(RunContext& run, std::int64_t t);

}  // namespace kolvard
