// THINGS: 10-byte Heretic things become 20-byte Hexen things; teleport
// landings get thing ids.
#pragma once

#include <cstdint>

#include "convert/run_context.h"
#include "wad/records.h"

namespace kolvard {

inline constexpr std::int16_t kTeleportLandingType = 14;
inline constexpr std::int16_t kLitWallTorchType = 54;
inline constexpr std::int16_t kUnlitWallTorchType = 55;
inline constexpr std::int16_t kWallTorchHeight = 48;

std::int16_t convertThingFlags(std::int16_t options);
// The Hexen thing for one Heretic thing, its type already looked up,
// before any landing id is given.
HexenThing convertThing(const HereticThing& thing, std::int16_t hexenType);
// The id the next landing gets: 1 to 255, then 1 again.
std::int16_t takeLandingTid(RunContext& run);
void convertThings(RunContext& run, std::int64_t entry);

}  // namespace kolvard
