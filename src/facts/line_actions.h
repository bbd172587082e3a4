// Heretic's line specials as its engine runs them (choco src/heretic
// p_spec.c P_CrossSpecialLine and P_ShootSpecialLine, p_switch.c
// P_UseSpecialLine), and the Hexen record that does the same where one can
// (choco src/hexen p_spec.c P_ExecuteLineSpecial, P_ActivateLine): the same
// action on the same sectors, target, speed, wait and crush damage, fired the
// same way. What no Hexen record can do is listed by kind.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "locate/locate.h"

namespace kolvard {

// Hexen speeds are eighths of a unit a tic (X/p_doors.c EV_DoDoor:
// args[1] * FRACUNIT / 8). Heretic's: VDOORSPEED 2 units, FLOORSPEED,
// CEILSPEED and PLATSPEED 1 unit (H/p_spec.h).
inline constexpr std::uint8_t kDoorSpeed = 16;
inline constexpr std::uint8_t kDoorWait = 150;  // VDOORWAIT tics
inline constexpr std::uint8_t kFloorSpeed = 8;
inline constexpr std::uint8_t kLiftSpeed = 32;  // PLATSPEED * 4 (H/p_plats.c EV_DoPlat)
inline constexpr std::uint8_t kLiftWait = 105;  // 35 * PLATWAIT
inline constexpr std::uint8_t kCrushDamage = 10;  // H/p_map.c PIT_ChangeSector
// Heretic's teleport landing, MT_TELEPORTMAN; the secret line flag.
inline constexpr std::int16_t kHereticLandingType = 14;
inline constexpr std::uint16_t kLineSecret = 0x0020;

// How a Heretic line fires: walked over, used (the manual doors too), shot.
enum class HereticTrigger { cross, use, shoot };

// What Hexen cannot do like Heretic, listed once per map and kind.
enum class LimitKind {
  monsters,          // monsters trigger the line in Heretic
  closeOpenDoor,     // using a raise door while it is open closes it
  reopeningDoor,     // 16, 76: the door opens again after 30 s
  usedUpOnFailure,   // once-only cross and shoot lines Heretic clears even when nothing moves
  flatChange,        // the floor takes another flat (and sector special)
  crushers,          // how Heretic's crushers move on a thing and rise
  slowOnThings,      // Heretic's lowering ceilings slow down on a thing
  crusherRestart,    // a stopped crusher started again
  nearestFloorTop,   // a repeatable raise to the next floor used again at the top
  valueAtStart,      // a value computed from the map as it starts
};
std::string limitText(LimitKind kind);

struct LineLimit {
  LimitKind kind = LimitKind::monsters;
  std::vector<std::int64_t> lines;  // in line order
};

// What a line's Heretic special does, from the engine: how it fires and
// whether it repeats; none for specials Heretic does not know as lines
// (48, 99 scroll at load).
struct HereticLineTrigger {
  HereticTrigger trigger = HereticTrigger::cross;
  bool repeat = false;
};
std::optional<HereticLineTrigger> hereticTrigger(std::int16_t special);
// The activation and repeat bits of Hexen's flags that fire a line as the
// Heretic trigger does: cross, use, impact.
std::uint16_t hexenActivation(const HereticLineTrigger& trigger);

// Whether kolvard-finish gives the special a record of its own here (manual
// doors 1, 31, teleports 39, 97 and the tagged specials), or lists it: the
// specials kolvard left untranslated that no Hexen record can do stay with
// the report's untranslated lines.
bool isFinishedLineSpecial(std::int16_t hereticSpecial);

// The finished record of a line whose special isFinishedLineSpecial names,
// or the reason there is none; the limits it keeps are in `limits`.
struct SpecialFacts {
  LineFacts facts;
  std::vector<LimitKind> limits;
};

// The facts of one map the records depend on: sectors by tag, their
// neighbours, the landings and thing ids. What a tagged special gives
// depends on the special and the tag alone, so each pair is worked out once
// (a map of many lines on one wide tag costs no more than one).
class SpecialContext {
 public:
  SpecialContext(const MapGeometry& map, std::span<const HereticThing> things, std::span<const HexenThing> converted);
  const MapGeometry& map() const { return map_; }
  const std::vector<std::int64_t>& tagged(std::int16_t tag) const;
  // The landing (thing 14, by its place in THINGS) that Heretic's teleport
  // on the tag takes: the first of the lowest-numbered sector with the tag
  // that holds one, each landing placed by the landing search's rule. None
  // where no sector with the tag holds one. Every tag's is found in one
  // search on first use.
  std::optional<std::size_t> landingOfTag(std::int16_t tag) const;
  // How many of kolvard's things carry the thing id; counted once.
  std::size_t thingsWithTid(std::int16_t tid) const;
  std::span<const HexenThing> converted() const { return converted_; }
  std::map<std::pair<std::int16_t, std::int16_t>, SpecialFacts>& byTagged() const { return byTagged_; }

 private:
  const MapGeometry& map_;
  std::span<const HereticThing> things_;
  std::span<const HexenThing> converted_;
  std::map<std::int16_t, std::vector<std::int64_t>> byTag_;
  mutable std::optional<std::map<std::int16_t, std::size_t>> landingOfTag_;
  mutable std::optional<std::map<std::int16_t, std::size_t>> tidCounts_;
  mutable std::map<std::pair<std::int16_t, std::int16_t>, SpecialFacts> byTagged_;
};

// Heretic's neighbour rules (H/p_spec.c getNextSector and the P_Find*
// functions): only two-sided lines lead to a neighbour.
std::vector<std::int64_t> neighbourSectors(const MapGeometry& map, std::int64_t sector);
std::int32_t lowestFloorSurrounding(const MapGeometry& map, std::int64_t sector);   // own floor if lower
std::int32_t highestFloorSurrounding(const MapGeometry& map, std::int64_t sector);  // -500 if none
std::int32_t lowestCeilingSurrounding(const MapGeometry& map, std::int64_t sector); // INT_MAX if none
// H/p_spec.c P_FindMinSurroundingLight: the darkest neighbour's light, the
// sector's own if none is darker.
std::int32_t lowestLightSurrounding(const MapGeometry& map, std::int64_t sector);

SpecialFacts lineSpecialFacts(std::int64_t line, const SpecialContext& context, const KeyLocks* locks);

}  // namespace kolvard
