// The walk over the source directory and the map-marker converter.
#pragma once

#include <array>
#include <cstdint>

#include "convert/run_context.h"

namespace kolvard {

enum class LumpClass { other, mapMarker, things, linedefs, sidedefs, sectors, blockmap };

// The content of every converted map marker: "version 2.3" and a zero byte.
inline constexpr std::array<std::uint8_t, 12> kMapMarkerText = {
    'v', 'e', 'r', 's', 'i', 'o', 'n', ' ', '2', '.', '3', 0};

LumpClass classifyLump(LumpName name);
// "MAP" and two digits for a Heretic ExMy marker name.
LumpName mapMarkerName(const LumpName& heretic);
void convertMapMarker(RunContext& run, std::int64_t entry);
// Hands every source entry, in directory order, to the converter of its class.
void convertLumps(RunContext& run);

}  // namespace kolvard
