#include "facts/map_scripts.h"

#include <algorithm>
#include <array>
#include <map>

#include "facts/line_actions.h"

namespace kolvard {

namespace {

// Hexen line specials the scripts run (X/p_spec.c P_ExecuteLineSpecial).
constexpr std::uint8_t kDoorClose = 10;
constexpr std::uint8_t kDoorRaise = 12;
constexpr std::uint8_t kFloorLowerToNearest = 22;  // X/p_floor.c FLEV_LOWERFLOOR: to the highest neighbour
constexpr std::uint8_t kAcsExecute = 80;
constexpr std::uint8_t kLightChangeToValue = 112;
constexpr std::uint8_t kLightGlow = 114;
constexpr std::uint8_t kLightFlicker = 115;
constexpr std::uint8_t kLightStrobe = 116;
constexpr std::uint8_t kThingDestroy = 133;

// Heretic's timings (H/p_spec.h): strobes 5 tics bright, 15 (fast) or 35
// (slow) dark; glow 8 a tic. The doors move as the line specials' do
// (kDoorSpeed, kDoorWait).
constexpr std::uint8_t kStrobeBright = 5, kFastDark = 15, kSlowDark = 35;
constexpr int kGlowSpeed = 8;
// X/p_acs.c StartOpenACS: an open script runs 35 tics after the map starts,
// Heretic's thinkers from its first tic.
constexpr std::int32_t kOpenScriptDelay = 35;
constexpr std::int32_t kCloseIn30 = 30 * 35, kRaiseIn5Mins = 5 * 60 * 35;

// Heretic's monsters (MF_COUNTKILL in H/info.c), by thing number: those
// P_Massacre kills.
constexpr std::array<std::int16_t, 15> kHereticMonsters = {5, 6, 7, 9, 15, 45, 46, 64, 65, 66, 68, 69, 70, 90, 92};

std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }
// A light level as a byte argument: Hexen draws every level from 240 up
// alike (X/r_segs.c, r_plane.c: level >> 4, at most LIGHTLEVELS - 1), so
// one above 255 is 255. A negative level has no byte.
std::uint8_t level(int v) { return byte(std::min(v, 255)); }

// What Heretic's P_SpawnSpecials starts in the sector, as Hexen calls with the
// tag left 0; false for specials that start nothing.
bool sectorCalls(const MapGeometry& g, std::int64_t s, SectorScript& out) {
  const int light = g.sectors[static_cast<std::size_t>(s)].lightLevel;
  const int min = lowestLightSurrounding(g, s);
  auto lightsFit = [&](int lower) {
    if (light >= 0 && lower >= 0) return true;
    out.reason = "its light levels (" + std::to_string(light) + ", " + std::to_string(lower) +
                 ") are below 0, which no byte argument carries";
    return false;
  };
  switch (out.hereticSpecial) {
    case 1:  // H/p_lights.c P_SpawnLightFlash: between the level and the darkest neighbour
      if (min != light && lightsFit(min)) out.calls.push_back({kLightFlicker, {0, level(light), level(min)}});
      return true;
    case 2: case 3: case 4: case 12: case 13: {
      // H/p_lights.c P_SpawnStrobeFlash: to 0 where no neighbour is darker.
      const int lower = min == light ? 0 : min;
      const std::uint8_t dark = out.hereticSpecial == 3 || out.hereticSpecial == 12 ? kSlowDark : kFastDark;
      if (lightsFit(lower)) out.calls.push_back({kLightStrobe, {0, level(light), level(lower), kStrobeBright, dark}});
      return true;
    }
    case 8: {
      // H/p_lights.c T_Glow steps 8 a tic down from the level and turns
      // back at the last step above the darkest neighbour, and one step
      // below the level: it passes through lo..hi. X/p_lights.c EV_SpawnLight
      // glows by (upper - level) / tics a tic, so it starts at the lower
      // level, or its step is 0.
      if (light - min <= kGlowSpeed) return true;  // T_Glow holds the level
      const int k = (light - min + kGlowSpeed - 1) / kGlowSpeed - 1;
      const int lo = light - kGlowSpeed * k, hi = light - kGlowSpeed;
      if (!lightsFit(lo)) return true;
      if (lo >= hi) {
        out.calls.push_back({kLightChangeToValue, {0, level(hi)}});
      } else {
        out.calls.push_back({kLightChangeToValue, {0, level(lo)}});
        out.calls.push_back({kLightGlow, {0, level(hi), level(lo), byte(std::min((hi - lo) / kGlowSpeed, 255))}});
      }
      return true;
    }
    case 10:  // H/p_doors.c P_SpawnDoorCloseIn30
      out.calls.push_back({kDoorClose, {0, kDoorSpeed}});
      out.delay = kCloseIn30 - kOpenScriptDelay;
      return true;
    case 14:  // H/p_doors.c P_SpawnDoorRaiseIn5Mins
      out.calls.push_back({kDoorRaise, {0, kDoorSpeed, kDoorWait}});
      out.delay = kRaiseIn5Mins - kOpenScriptDelay;
      return true;
    default: return false;
  }
}

std::vector<ScriptCall> tagged(std::vector<ScriptCall> calls, std::uint8_t tag) {
  for (ScriptCall& c : calls) c.args[0] = tag;
  return calls;
}

std::string callsText(const std::vector<ScriptCall>& calls) {
  std::string out;
  for (const ScriptCall& c : calls) out += (out.empty() ? "" : ", ") + scriptCallText(c);
  return out;
}

std::string secondsText(std::int32_t delay) {
  const std::int32_t seconds = (delay + kOpenScriptDelay) / 35;
  return seconds % 60 == 0 ? std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes")
                           : std::to_string(seconds) + " s";
}

// Values from 1 to 255, which a byte argument names, that the map does not
// use yet (sector tags, thing ids), handed out from 1 up.
struct FreeBytes {
  std::array<bool, 256> used{};
  std::optional<std::uint8_t> take() {
    for (int t = 1; t < 256; ++t)
      if (!used[static_cast<std::size_t>(t)]) {
        used[static_cast<std::size_t>(t)] = true;
        return byte(t);
      }
    return std::nullopt;
  }
};

}  // namespace

std::string scriptCallText(const ScriptCall& call) {
  std::string out = hexenSpecialName(call.special);
  out += "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) out += (i ? ", " : "") + std::to_string(call.args[i]);
  return out + ")";
}

std::vector<std::string> scriptNotes(std::int16_t special) {
  std::vector<std::string> out;
  switch (special) {
    case 1:
      // H/p_lights.c T_LightFlash: (P_Random() & 64) + 1; X/p_lights.c T_Light: & 31.
      out.push_back("Hexen's flicker stays bright 1 to 32 tics, Heretic's 1 or 65");
      break;
    case 2: case 3:
      out.push_back("Hexen's strobes start together, Heretic's unsynchronised ones each at a random tic");
      break;
    case 10: case 14: return out;  // the timer counts from the map's start
    default: break;
  }
  out.push_back("the script starts it a second after the map starts, as Hexen runs open scripts");
  return out;
}

std::string bossScriptText(const BossScript& b) {
  const std::string what =
      b.floors.empty()
          ? "Boss death: Heretic kills every other monster when the last " + b.death.boss + " dies"
          : "Boss floors: Heretic lowers the " + std::to_string(b.floors.size()) +
                (b.floors.size() == 1 ? " sector" : " sectors") + " tagged 666 when the last " + b.death.boss + " dies" +
                (b.death.killsOthers ? ", after killing every other monster" : "");
  if (!b.scripted()) return what + "; no script: " + b.reason + ".";
  std::string out = what + ": the " + std::to_string(b.bosses.size()) +
                    (b.bosses.size() == 1 ? " boss, given thing id " : " bosses, given thing id ") +
                    std::to_string(b.bossTid) + " and counted when the map starts, " +
                    (b.bosses.size() == 1 ? "runs" : "run") + " script " + std::to_string(kFirstBossScript) +
                    (b.bosses.size() > 1 ? " to " + std::to_string(kFirstBossScript + static_cast<int>(b.bosses.size()) - 1)
                                         : "") +
                    " when it dies; the last";
  if (b.massacreTid)
    out += " runs Thing_Destroy(" + std::to_string(b.massacreTid) + ") on the " + std::to_string(b.monsters.size()) +
           " monsters given thing id " + std::to_string(b.massacreTid) + (b.floorTag ? ", then" : "");
  if (b.floorTag)
    out += " runs Floor_LowerToNearest(" + std::to_string(*b.floorTag) + ", 8), the floors now tagged " +
           std::to_string(*b.floorTag);
  // Bosses alone on a map without floors: the last death has nothing to do.
  if (!b.massacreTid && !b.floorTag) out += " does nothing more, as in Heretic";
  out += ".";
  if (!b.untouchable.empty())
    out += " " + std::to_string(b.untouchable.size()) + " monsters with thing ids of their own survive.";
  if (b.death.killsOthers) out += " Monsters that appear later survive.";
  return out;
}

bool ScriptPlan::any() const {
  const bool sectorScripts = std::any_of(sectors.begin(), sectors.end(),
                                         [](const SectorScript& s) { return s.tag && !s.calls.empty(); });
  return sectorScripts || (boss && boss->scripted());
}

ScriptPlan planScripts(const ScriptInput& input) {
  ScriptPlan plan;
  const MapGeometry& g = *input.heretic;
  const std::size_t count = g.sectors.size();
  std::vector<std::int16_t> tags(count);
  for (std::size_t s = 0; s < count; ++s) tags[s] = s < input.hexenTags.size() ? input.hexenTags[s] : g.sectors[s].tag;

  // Tags no sector, line or line argument of the map uses.
  FreeBytes free;
  for (std::int16_t t : tags) free.used[static_cast<std::uint16_t>(t) & 0xFF] = true;
  for (const HereticLinedef& l : g.linedefs) free.used[static_cast<std::uint16_t>(l.tag) & 0xFF] = true;
  for (const HexenLinedef& l : input.hexenLines)
    if (l.special != 0) free.used[l.args[0]] = true;

  const std::optional<BossDeath> death = input.map ? bossDeath(*input.map) : std::nullopt;

  for (std::size_t s = 0; s < count; ++s) {
    SectorScript script;
    script.sector = static_cast<std::int64_t>(s);
    script.hereticSpecial = g.sectors[s].special;
    if (sectorCalls(g, script.sector, script)) plan.sectors.push_back(std::move(script));
  }

  // A tag names every sector that carries it: the script may name a sector's
  // own tag only where all of them start the same. Per tag, the first sector
  // that starts nothing, else the first whose start differs from the first
  // sector's: one pass, whatever the map's size.
  std::map<std::int64_t, const SectorScript*> bySector;
  for (const SectorScript& s : plan.sectors) bySector[s.sector] = &s;
  auto sameStart = [](const SectorScript* a, const SectorScript* b) {
    return a && b && a->calls == b->calls && a->delay == b->delay;
  };
  struct TagGroup {
    std::int64_t first = -1, startsNothing = -1, differsFromFirst = -1;
  };
  std::map<std::int16_t, TagGroup> groups;
  for (std::size_t o = 0; o < count; ++o) {
    if (tags[o] == 0) continue;
    TagGroup& group = groups[tags[o]];
    const auto sector = static_cast<std::int64_t>(o);
    const auto it = bySector.find(sector);
    const SectorScript* script = it == bySector.end() ? nullptr : it->second;
    if (!script) {
      if (group.startsNothing < 0) group.startsNothing = sector;
      continue;
    }
    if (group.first < 0) group.first = sector;
    else if (group.differsFromFirst < 0 && !sameStart(script, bySector[group.first])) group.differsFromFirst = sector;
  }
  // Another sector of s's tag that does not start as s does, or -1.
  auto otherOf = [&](const SectorScript& s, std::int16_t tag) -> std::int64_t {
    const TagGroup& group = groups[tag];
    if (group.startsNothing >= 0) return group.startsNothing;
    if (group.differsFromFirst < 0) return -1;
    return sameStart(&s, bySector[group.first]) ? group.differsFromFirst : group.first;
  };
  std::map<std::pair<std::vector<ScriptCall>, std::int32_t>, std::uint8_t> untaggedGroups;
  for (SectorScript& s : plan.sectors) {
    if (!s.reason.empty()) continue;
    const std::int16_t tag = tags[static_cast<std::size_t>(s.sector)];
    if (s.calls.empty()) {
      s.text = "nothing to start: no neighbour is dark enough, so Heretic's light stays as it is";
      continue;
    }
    if (tag == 0) {
      const auto key = std::make_pair(s.calls, s.delay);
      if (const auto it = untaggedGroups.find(key); it != untaggedGroups.end()) {
        s.tag = it->second;
      } else if (const auto t = free.take()) {
        s.tag = *t;
        untaggedGroups[key] = *t;
      } else {
        s.reason = "no free tag from 1 to 255 is left for it";
        continue;
      }
      s.newTag = true;
    } else if (death && tag == kBossDeathTag) {
      s.reason = "its tag 666 names the boss floor";
      continue;
    } else if (tag < 1 || tag > 255) {
      s.reason = "its tag " + std::to_string(tag) + " does not fit a byte argument";
      continue;
    } else {
      const std::int64_t other = otherOf(s, tag);
      if (other >= 0) {
        s.reason = "its tag " + std::to_string(tag) + " is also sector " + std::to_string(other) +
                   "'s, which Heretic does not start the same way";
        continue;
      }
      s.tag = static_cast<std::uint8_t>(tag);
    }
    s.text = callsText(tagged(s.calls, *s.tag)) +
             (s.delay ? " after " + secondsText(s.delay) : std::string(" when the map starts")) +
             (s.newTag ? ", the sector tagged " + std::to_string(*s.tag) : "");
  }

  if (death) {
    BossScript boss;
    boss.death = *death;
    for (std::size_t s = 0; s < count; ++s)
      if (tags[s] == kBossDeathTag) boss.floors.push_back(static_cast<std::int64_t>(s));
    for (std::size_t t = 0; t < input.things.size(); ++t) {
      const std::int16_t type = input.things[t].type;
      if (type == death->bossThing) {
        boss.bosses.push_back(static_cast<std::int64_t>(t));
      } else if (death->killsOthers &&
                 std::find(kHereticMonsters.begin(), kHereticMonsters.end(), type) != kHereticMonsters.end()) {
        if (t < input.hexenThings.size() && input.hexenThings[t].tid == 0)
          boss.monsters.push_back(static_cast<std::int64_t>(t));
        else
          boss.untouchable.push_back(static_cast<std::int64_t>(t));
      }
    }
    // Without floors and without the boss, Heretic's boss death does nothing.
    if (!boss.floors.empty() || (death->killsOthers && !boss.bosses.empty())) {
      if (boss.bosses.empty()) {
        boss.reason = "the map holds no " + death->boss + ", so Heretic never lowers them";
      } else if (boss.bosses.size() > static_cast<std::size_t>(kBossScripts)) {
        boss.reason = "more than " + std::to_string(kBossScripts) + " bosses";
      } else if (static_cast<std::size_t>(boss.bosses.back()) >= input.hexenThings.size()) {
        boss.reason = "the converted things are missing";
      } else {
        if (!boss.floors.empty()) {
          boss.floorTag = free.take();
          if (!boss.floorTag) boss.reason = "no free tag from 1 to 255 is left for the floors";
        }
        // Thing ids no thing of the map carries: one for the bosses, one for
        // the monsters the last boss's death kills.
        FreeBytes tids;
        for (const HexenThing& t : input.hexenThings)
          if (t.tid > 0 && t.tid < 256) tids.used[static_cast<std::size_t>(t.tid)] = true;
        for (std::int64_t t : boss.bosses)
          if (input.hexenThings[static_cast<std::size_t>(t)].tid != 0) boss.reason = "a boss has a thing id of its own";
        if (boss.reason.empty()) boss.bossTid = tids.take().value_or(0);
        if (boss.reason.empty() && !boss.monsters.empty()) boss.massacreTid = tids.take().value_or(0);
        if (boss.reason.empty() && (!boss.bossTid || (!boss.monsters.empty() && !boss.massacreTid)))
          boss.reason = "no free thing id from 1 to 255 is left";
      }
      plan.boss = std::move(boss);
    }
  }
  return plan;
}

std::vector<AcsScript> planAcsScripts(const ScriptPlan& plan) {
  std::vector<AcsScript> out;
  // Each tag once, in sector order; the timers after the lights, earliest first.
  std::vector<std::pair<std::int32_t, std::vector<ScriptCall>>> steps;
  std::vector<std::uint8_t> done;
  for (const SectorScript& s : plan.sectors) {
    if (!s.tag || s.calls.empty() || std::find(done.begin(), done.end(), *s.tag) != done.end()) continue;
    done.push_back(*s.tag);
    steps.push_back({s.delay, tagged(s.calls, *s.tag)});
  }
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!steps.empty()) {
    AcsScript open;
    open.number = kSectorScript;
    open.open = true;
    std::int32_t waited = 0;
    for (const auto& [delay, calls] : steps) {
      if (delay > waited) open.code.op(pcode::kDelayDirect, delay - waited);
      waited = std::max(waited, delay);
      for (const ScriptCall& c : calls) open.code.special(c.special, c.args);
    }
    open.code.op(pcode::kTerminate);
    out.push_back(std::move(open));
  }
  if (plan.boss && plan.boss->scripted()) {
    const BossScript& b = *plan.boss;
    // The bosses the game spawned (skill and game type leave some out), once
    // the map has started: X/p_acs.c ThingCount counts by thing id also the
    // dead, and a shattered one not at all, so the dead are counted apart.
    AcsScript count;
    count.number = kBossCountScript;
    count.open = true;
    count.code.op(pcode::kThingCountDirect, 0, b.bossTid);
    count.code.op(pcode::kAssignMapVar, kBossesVar);
    count.code.op(pcode::kTerminate);
    out.push_back(std::move(count));
    for (std::size_t i = 0; i < b.bosses.size(); ++i) {
      // A script a boss: one already running would not start again for a
      // second boss dying in the same tic (X/p_acs.c P_StartACS).
      AcsScript s;
      s.number = kFirstBossScript + static_cast<std::int32_t>(i);
      s.code.op(pcode::kIncMapVar, kBossDeathsVar);
      s.code.op(pcode::kPushMapVar, kBossDeathsVar);
      s.code.op(pcode::kPushMapVar, kBossesVar);
      s.code.op(pcode::kLessThan);
      const std::size_t last = s.code.jump(pcode::kIfNotGoto);
      s.code.op(pcode::kTerminate);
      s.code.mark(last);
      // H/p_enemy.c A_BossDeath: P_Massacre in E2-E5, then the floors tagged
      // 666 lower to the highest neighbour at 1 unit a tic (FLOORSPEED).
      if (b.massacreTid) s.code.special(kThingDestroy, std::vector<std::uint8_t>{b.massacreTid});
      if (b.floorTag) s.code.special(kFloorLowerToNearest, std::vector<std::uint8_t>{*b.floorTag, 8});
      s.code.op(pcode::kTerminate);
      out.push_back(std::move(s));
    }
  }
  return out;
}

namespace {

// The thing special that starts boss script i when the boss dies.
void bossSpecial(HexenThing& t, std::size_t i) {
  const auto script = byte(kFirstBossScript + static_cast<int>(i));
  if (t.type == kHexenSorcererBoss) {
    t.special = script;
    t.args = {};
  } else {
    t.special = kAcsExecute;
    t.args = {script, 0, 0, 0, 0};
  }
}

}  // namespace

void applyScriptPlan(const ScriptPlan& plan, std::span<Sector> sectors, std::span<HexenThing> things) {
  for (const SectorScript& s : plan.sectors)
    if (s.tag && s.newTag && static_cast<std::size_t>(s.sector) < sectors.size())
      sectors[static_cast<std::size_t>(s.sector)].tag = *s.tag;
  if (!plan.boss || !plan.boss->scripted()) return;
  const BossScript& b = *plan.boss;
  if (b.floorTag)
    for (std::int64_t s : b.floors)
      if (static_cast<std::size_t>(s) < sectors.size()) sectors[static_cast<std::size_t>(s)].tag = *b.floorTag;
  for (std::size_t i = 0; i < b.bosses.size(); ++i)
    if (static_cast<std::size_t>(b.bosses[i]) < things.size()) {
      HexenThing& t = things[static_cast<std::size_t>(b.bosses[i])];
      bossSpecial(t, i);
      t.tid = b.bossTid;
    }
  for (std::int64_t t : b.monsters)
    if (static_cast<std::size_t>(t) < things.size()) things[static_cast<std::size_t>(t)].tid = b.massacreTid;
}

bool sectorCarried(const SectorScript& s, std::span<const Sector> sectors) {
  if (!s.reason.empty()) return false;
  if (!s.tag || !s.newTag) return true;
  return static_cast<std::size_t>(s.sector) < sectors.size() && sectors[static_cast<std::size_t>(s.sector)].tag == *s.tag;
}

bool bossCarried(const ScriptPlan& plan, std::span<const Sector> sectors, std::span<const HexenThing> things) {
  if (!plan.boss || !plan.boss->scripted()) return false;
  const BossScript& b = *plan.boss;
  for (std::int64_t s : b.floors)
    if (static_cast<std::size_t>(s) >= sectors.size() || sectors[static_cast<std::size_t>(s)].tag != *b.floorTag)
      return false;
  for (std::size_t i = 0; i < b.bosses.size(); ++i) {
    if (static_cast<std::size_t>(b.bosses[i]) >= things.size()) return false;
    HexenThing want = things[static_cast<std::size_t>(b.bosses[i])];
    bossSpecial(want, i);
    const HexenThing& have = things[static_cast<std::size_t>(b.bosses[i])];
    if (have.special != want.special || have.args != want.args || have.tid != b.bossTid) return false;
  }
  for (std::int64_t t : b.monsters)
    if (static_cast<std::size_t>(t) >= things.size() || things[static_cast<std::size_t>(t)].tid != b.massacreTid)
      return false;
  return true;
}

}  // namespace kolvard
