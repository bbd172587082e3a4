// What Heretic starts by itself that Hexen starts only from a script: the
// lights and door timers of sector specials (H/p_spec.c P_SpawnSpecials at
// map load) and the boss floors of ExM8 (H/p_enemy.c A_BossDeath). The plan
// of a map's scripts, the sector tags and thing specials they need, and the
// scripts compiled behind kolvard's own in the map's BEHAVIOR.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/acs_object.h"
#include "facts/facts.h"
#include "locate/locate.h"

namespace kolvard {

// The scripts kolvard-finish adds; kolvard's own use 1-14, 200, 254 and 255,
// Korax 249-255 (X/p_acs.c).
inline constexpr std::int32_t kSectorScript = 201;      // open: lights and door timers
inline constexpr std::int32_t kBossCountScript = 202;   // open: counts the bosses the game spawned
inline constexpr std::int32_t kFirstBossScript = 220;   // closed: one a boss
inline constexpr std::int32_t kBossScripts = 29;        // 220 to 248
// The map variables that count the bosses dead and spawned (kolvard's
// scripts use 0-5).
inline constexpr std::int32_t kBossDeathsVar = 6;
inline constexpr std::int32_t kBossesVar = 7;

// A line special with constant arguments, run by a script.
struct ScriptCall {
  std::uint8_t special = 0;
  std::vector<std::uint8_t> args;
  friend auto operator<=>(const ScriptCall&, const ScriptCall&) = default;
};
std::string scriptCallText(const ScriptCall& call);

// A sector whose Heretic special (1-4, 8, 10, 12-14) starts a thinker.
struct SectorScript {
  std::int64_t sector = 0;
  std::int16_t hereticSpecial = 0;
  // The calls with the tag as first argument left 0; empty when Heretic's
  // thinker holds the light still (no darker neighbour).
  std::vector<ScriptCall> calls;
  std::int32_t delay = 0;             // tics after the open script starts
  std::optional<std::uint8_t> tag;    // the tag the calls name; none: no script
  bool newTag = false;                // the sector is given that tag
  std::string text;                   // "Light_Flicker(7, 160, 96) when the map starts"
  std::string reason;                 // why there is no script
};

struct BossScript {
  BossDeath death;
  std::vector<std::int64_t> bosses;        // things of the boss's type, given bossTid
  std::uint8_t bossTid = 0;
  std::vector<std::int64_t> floors;        // sectors tagged 666
  std::optional<std::uint8_t> floorTag;    // their new tag
  std::vector<std::int64_t> monsters;      // things killed first (E2-E5), given massacreTid
  std::vector<std::int64_t> untouchable;   // monsters with a thing id of their own: they survive
  std::uint8_t massacreTid = 0;
  std::string reason;                      // why there is no script, or empty
  bool scripted() const { return reason.empty(); }
};

struct ScriptPlan {
  std::vector<SectorScript> sectors;  // in sector order
  std::optional<BossScript> boss;     // ExM8 with a boss death
  bool any() const;                   // whether the map needs a script
};

struct ScriptInput {
  std::optional<HereticMap> map;
  const MapGeometry* heretic = nullptr;     // the source map
  std::span<const std::int16_t> hexenTags;  // the converted sectors' tags; empty: the source's
  std::span<const HexenLinedef> hexenLines; // kolvard's lines
  std::span<const HereticThing> things;
  std::span<const HexenThing> hexenThings;  // kolvard's things
};
ScriptPlan planScripts(const ScriptInput& input);

// What still differs from Heretic where the script starts the special.
std::vector<std::string> scriptNotes(std::int16_t hereticSpecial);

// "Boss floors: ..." what the boss script does, or why there is none.
std::string bossScriptText(const BossScript& boss);

// The plan's scripts: the open one, then one a boss.
std::vector<AcsScript> planAcsScripts(const ScriptPlan& plan);
// The sector tags and thing records the plan changes.
void applyScriptPlan(const ScriptPlan& plan, std::span<Sector> sectors, std::span<HexenThing> things);
// Whether finished records carry the plan's tags, specials and thing ids.
bool sectorCarried(const SectorScript& s, std::span<const Sector> sectors);
bool bossCarried(const ScriptPlan& plan, std::span<const Sector> sectors, std::span<const HexenThing> things);

}  // namespace kolvard
