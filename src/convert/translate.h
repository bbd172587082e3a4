// Heretic line specials become Hexen specials with arguments and activation
// bits, through one fixed table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "convert/linedefs.h"
#include "convert/run_context.h"
#include "wad/records.h"

namespace kolvard {

// Bits ORed into the Hexen flags word.
inline constexpr std::uint16_t kRepeatable = 0x0200;
inline constexpr std::uint16_t kActivateUse = 0x0400;
inline constexpr std::uint16_t kActivatePush = 0x1000;

enum class ArgSource : std::uint8_t { tag, doorTag, landingTid };

struct SpecialRule {
  std::int16_t heretic;
  std::uint8_t hexen;
  ArgSource arg1;
  std::uint8_t arg2;
  std::uint8_t arg3;
  std::uint16_t bits;
};

// Every translated Heretic special, in ascending order.
std::span<const SpecialRule> specialRules();
const SpecialRule* findSpecialRule(std::int16_t heretic);

// What became of a line's special.
enum class SpecialOutcome {
  none,              // special 0
  translated,
  unknown,           // not in the table: made inert
  teleportNoSector,  // no sector carries the line's tag
  teleportNoLanding, // no landing lies in the first sector with the tag
  teleportLandingUnresolved,  // as teleportNoLanding, and some landing of the
                              // map lies in no sector the ray finds
  doorNoBackSide,
  doorBackSideOutside,
  doorSectorOutside,
  doorNoTagLeft,
};

// What became of a line's special and what decided it.
struct SpecialTranslation {
  SpecialOutcome outcome = SpecialOutcome::none;
  const SpecialRule* rule = nullptr;  // the table's rule, none for special 0 or an unknown one
  std::optional<DoorTag> door;        // for a manual door: its back sector's tag
};

// Sets out's flags, special and args for the Heretic line.
SpecialTranslation translateSpecial(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line,
                                    HexenLinedef& out);

}  // namespace kolvard
