// LINEDEFS: pass 1 finds the map's highest line tag, pass 2 turns each
// 14-byte Heretic line into a 16-byte Hexen line. Manual doors tag the sector
// behind them in the working copy, before the map's SECTORS lump is reached.
#pragma once

#include <cstdint>

#include "convert/run_context.h"
#include "wad/records.h"

namespace kolvard {

// Door tags are named by a line's byte argument, so they stay in 1 to 255.
inline constexpr std::int16_t kHighestDoorTag = 255;

struct LinedefConversion {
  std::int64_t linedefsEntry = 0;  // l: SIDEDEFS is l + 1, SECTORS l + 6
  std::int64_t recordCount = 0;
  std::int16_t highestTag = -1;
};

// The first sector of the map whose tag equals `tag`, or -1.
std::int64_t findSectorByTag(RunContext& run, const LinedefConversion& conversion, std::int16_t tag);
// The next tag no line of the map carries, or 0 when none is left in 1..255.
std::int16_t nextFreeTag(LinedefConversion& conversion);

enum class DoorTagResult { tagged, noBackSide, backSideOutside, sectorOutside, noTagLeft };
struct DoorTag {
  DoorTagResult result = DoorTagResult::tagged;
  std::int16_t tag = 0;
  bool written = false;  // the sector got a new tag in the working copy
};

// The tag of the sector behind a manual door line, after giving that sector a
// new tag when it had none.
DoorTag tagDoorSector(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line);

// Highest tag of the lump's lines, -1 for none.
std::int16_t highestLineTag(RunContext& run, std::int64_t entry);
void convertLinedefs(RunContext& run, std::int64_t entry);

}  // namespace kolvard
