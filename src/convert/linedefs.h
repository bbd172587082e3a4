// LINEDEFS: pass 1 finds the map's highest line tag, pass 2 turns each
// 14-byte Heretic line into a 16-byte Hexen line. Manual doors tag the sector
// behind them in the working copy, before the map's SECTORS lump is reached.
#pragma once

#include <bitset>
#include <cstdint>
#include <unordered_map>

#include "convert/run_context.h"
#include "wad/records.h"

namespace kolvard {

// Door tags are named by a line's byte argument, so they stay in 1 to 255.
inline constexpr std::int16_t kHighestDoorTag = 255;

struct LinedefConversion {
  std::int64_t linedefsEntry = 0;  // l: SIDEDEFS is l + 1, SECTORS l + 6
  std::int64_t recordCount = 0;
  std::int16_t highestTag = -1;
  // Tags 1..255 a door must not take once the count passes 255: the low
  // bytes of the lines' tags (a line's byte argument names only those), the
  // tags of the map's sectors (noted at the first tag past 255), and the
  // tags handed out on this map.
  std::bitset<256> takenTags;
  bool sectorTagsNoted = false;
  // What teleport lines look up, gathered at the map's first teleport line
  // so that each line costs one lookup, not a pass over the sectors and the
  // landings; door tags handed out later keep it current.
  struct TeleportTargets {
    bool gathered = false;
    std::unordered_map<std::int16_t, std::int64_t> firstSectorOfTag;
    std::unordered_map<std::int64_t, std::size_t> firstLandingOfSector;  // place in run.landings
    bool someLandingUnresolved = false;
  } teleports;
};

// The first sector of the map whose tag equals `tag`, or -1, looked up in
// the gathered teleport targets (gathering them first).
std::int64_t firstSectorWithTag(RunContext& run, LinedefConversion& conversion, std::int16_t tag);
// The first landing of run.landings inside `sector`, or null.
const TeleportLanding* firstLandingIn(RunContext& run, LinedefConversion& conversion, std::int64_t sector);
// Whether some landing of run.landings lies in no sector.
bool someLandingUnresolved(RunContext& run, LinedefConversion& conversion);
// The next tag for a door sector: one above the highest line tag while that
// stays within 255, then the lowest tag in 1..255 not taken; 0 when none is
// left. The sector tags are to be noted before the first tag past 255.
std::int16_t nextFreeTag(LinedefConversion& conversion);
// Notes the tags the map's sectors carry now, as taken.
void noteSectorTags(RunContext& run, LinedefConversion& conversion);

enum class DoorTagResult { tagged, noBackSide, backSideOutside, sectorOutside, noTagLeft };
struct DoorTag {
  DoorTagResult result = DoorTagResult::tagged;
  std::int16_t tag = 0;
  bool written = false;  // the sector got a new tag in the working copy
};

// The tag of the sector behind a manual door line, after giving that sector a
// new tag when it had none.
DoorTag tagDoorSector(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line);

// Pass 1: the highest line tag and the low bytes of all line tags.
void scanLineTags(RunContext& run, LinedefConversion& conversion);
void convertLinedefs(RunContext& run, std::int64_t entry);

}  // namespace kolvard
