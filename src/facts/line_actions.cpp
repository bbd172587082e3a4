/*
 * Works out, for a Heretic linedef, which Hexen special, arguments and activation flags do the
 * same job, or the reason why none does, together with the differences that remain.
 * lineSpecialFacts is the way in: it sends manual doors, teleports and table-driven specials to
 * three separate routines, and the last of these follows the row's Form to check the tagged
 * sectors and fill in computed arguments. SpecialContext carries the map, the things and the
 * lazily built indexes those routines share, with a cache of results by special and tag. Heights,
 * lights and thing ids are read as they stand, so they must be final before the first lookup.
 */
#include "facts/line_actions.h"

#include <algorithm>
#include <climits>

#include "convert/landing_search.h"
#include "convert/translate.h"

namespace kolvard {

namespace {

// Does no range check: a negative number such as -1 turns into a huge index, so callers rule out
// missing sectors first.
std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

// The three short names keep a table row on one line; hexenActivation and taggedFacts compare
// against them too.
constexpr HereticTrigger W = HereticTrigger::cross;
constexpr HereticTrigger S = HereticTrigger::use;
constexpr HereticTrigger G = HereticTrigger::shoot;

// How the record's arguments are found.
enum class Form {
  tagged,          // (tag, a2, a3, a4)
  liftByValue,     // 63 Plat_DownByValue(tag, 32, 105, drop / 8): every tagged sector drops alike
  brightestLight,  // 112 Light_ChangeToValue(tag, the first tagged sector's brightest neighbour)
  darkestLight,    // 112 with each tagged sector's darkest neighbour, all alike
  raiseCrush,      // 28 Floor_RaiseAndCrush where the target is the sector's own ceiling - 8
  ceilingToFloor,  // 40 Ceiling_LowerByValue(tag, 8, ceiling - floor), all alike
  turboLower,      // 20 Floor_LowerByValue(tag, 32, floor - highest neighbour - 8), all alike
  crushStop,       // 44 Ceiling_CrushStop(tag) where the tag names one sector
  nearestFloor,    // 25 Floor_RaiseToNearest where every tagged sector has a higher neighbouring floor
  none,            // no Hexen record does it: `reason`
};

using Limits = std::vector<LimitKind>;

// One row per Heretic special number. The trigger and repeat flag become the Hexen activation
// bits, and the form decides which checks run and which argument is worked out from the map.
struct Rule {
  std::int16_t heretic;
  HereticTrigger trigger;
  bool repeat;
  Form form;
  std::uint8_t hexen;
  // Arguments 2 to 4 of the Hexen special; the tag goes in front and the fifth is 0. Where the
  // form computes an argument, the 0 here is only a placeholder that taggedFacts overwrites, such
  // as a4 of special 10.
  std::uint8_t a2, a3, a4;
  const char* reason;  // Form::none
  // Differences that remain although the line is translated. They are reported for a Form::none
  // row as well, next to its reason.
  Limits limits;
};

// These texts are held by plain pointer in the table, so they must live as long as the program, as
// literals do. Most serve a once-only and a repeatable special alike, as this one does for 16 and
// 76.
const char* const kReopen = "Hexen has no door that opens again after 30 s (it closes as Door_Close)";
// Only the repeatable specials 70 and 98 are refused for this. The once-only 36 and 71 need the
// drop just once, so Form::turboLower can work it out in advance.
const char* const kTurbo = "Heretic lowers the floor to 8 above its highest neighbour at each use; Hexen has no such floor";
const char* const kTexture = "Heretic raises the floor by its shortest lower texture; Hexen has no such floor";
const char* const kPerpetual = "Hexen's perpetual lift stops 8 units above the lowest neighbouring floor";
const char* const kPlatStop = "Hexen's Plat_Stop stops whichever lift moves first, not the lifts of the tag";
const char* const kTwoMoves = "Heretic raises the ceiling and lowers the floor at once; no Hexen special moves both so";
const char* const kDonut = "Hexen has no donut";
const char* const kStrobe = "Heretic strobes each sector between its own light and its darkest neighbour's; no Hexen special "
                            "does that per sector";
// Special 43 is refused for this, while its once-only counterpart 41 is translated: a second use
// would lower the ceiling by the full height again.
const char* const kRepeatToFloor = "Heretic's ceiling stops at the floor at every use; Hexen's lowers by a value each time";

// Heretic's speeds and waits from H/p_doors.c EV_DoDoor, p_floor.c
// EV_DoFloor, p_plats.c EV_DoPlat, p_ceilng.c EV_DoCeiling; the triggers
// from P_CrossSpecialLine (W), P_UseSpecialLine (S), P_ShootSpecialLine (G).
const std::vector<Rule>& rules() {
  using L = LimitKind;
  // Shared by the rows below whose only limit is the crusher's or the flat's; the rows copy them
  // when the table is built.
  const Limits crusher{L::crushers};
  const Limits flat{L::flatChange};
  // Built once, at the first call, and constant from then on, so pointers to rows stay valid. Each
  // special number has one row; the rows are in numeric order for the reader, as the search does
  // not depend on it.
  static const std::vector<Rule> kRules = {
      {2, W, false, Form::tagged, 11, kDoorSpeed, 0, 0, "", {}},
      {3, W, false, Form::tagged, 10, kDoorSpeed, 0, 0, "", {}},
      {4, W, false, Form::tagged, 12, kDoorSpeed, kDoorWait, 0, "", {L::monsters}},
      {5, W, false, Form::tagged, 24, kFloorSpeed, 0, 0, "", {}},
      {6, W, false, Form::tagged, 42, 16, kCrushDamage, 0, "", crusher},  // fastCrushAndRaise: CEILSPEED * 2
      {9, S, false, Form::none, 0, 0, 0, 0, kDonut, {}},
      {10, W, false, Form::liftByValue, 63, kLiftSpeed, kLiftWait, 0, "", {L::valueAtStart}},
      {12, W, false, Form::brightestLight, 112, 0, 0, 0, "", {L::valueAtStart}},
      {13, W, false, Form::tagged, 112, 255, 0, 0, "", {}},
      // raiseAndChange: PLATSPEED / 2, the front sector's flat at once.
      {14, S, false, Form::tagged, 23, 4, 32, 0, "", flat},
      {15, S, false, Form::tagged, 23, 4, 24, 0, "", flat},
      {16, W, false, Form::none, 0, 0, 0, 0, kReopen, {L::reopeningDoor}},
      {17, W, false, Form::none, 0, 0, 0, 0, kStrobe, {}},
      {18, S, false, Form::nearestFloor, 25, kFloorSpeed, 0, 0, "", {}},
      {19, W, false, Form::tagged, 22, kFloorSpeed, 0, 0, "", {}},
      {20, S, false, Form::nearestFloor, 25, 4, 0, 0, "", flat},  // raiseToNearestAndChange: PLATSPEED / 2
      {21, S, false, Form::liftByValue, 63, kLiftSpeed, kLiftWait, 0, "", {L::valueAtStart}},
      {22, W, false, Form::nearestFloor, 25, 4, 0, 0, "", flat},
      {23, S, false, Form::tagged, 21, kFloorSpeed, 0, 0, "", {}},
      {24, G, false, Form::tagged, 24, kFloorSpeed, 0, 0, "", {}},
      {25, W, false, Form::tagged, 42, 8, kCrushDamage, 0, "", crusher},
      {29, S, false, Form::tagged, 12, kDoorSpeed, kDoorWait, 0, "", {}},
      {30, W, false, Form::none, 0, 0, 0, 0, kTexture, {}},
      {35, W, false, Form::tagged, 112, 35, 0, 0, "", {}},
      {36, W, false, Form::turboLower, 20, 32, 0, 0, "", {L::valueAtStart}},
      {37, W, false, Form::tagged, 21, kFloorSpeed, 0, 0, "", flat},
      {38, W, false, Form::tagged, 21, kFloorSpeed, 0, 0, "", {}},
      {40, W, false, Form::none, 0, 0, 0, 0, kTwoMoves, {}},
      {41, S, false, Form::ceilingToFloor, 40, 8, 0, 0, "", {L::valueAtStart}},
      {42, S, true, Form::tagged, 10, kDoorSpeed, 0, 0, "", {}},
      {43, S, true, Form::none, 0, 0, 0, 0, kRepeatToFloor, {}},
      // lowerAndCrush does not crush in Heretic (crush stays false).
      {44, W, false, Form::tagged, 43, 8, 0, 0, "", {L::slowOnThings}},
      {45, S, true, Form::tagged, 22, kFloorSpeed, 0, 0, "", {}},
      {46, G, true, Form::tagged, 11, kDoorSpeed, 0, 0, "", {L::monsters}},
      {47, G, false, Form::nearestFloor, 25, 4, 0, 0, "", flat},
      {49, S, false, Form::tagged, 43, 8, 0, 0, "", {L::slowOnThings}},
      {50, S, false, Form::tagged, 10, kDoorSpeed, 0, 0, "", {}},
      {53, W, false, Form::none, 0, 0, 0, 0, kPerpetual, {}},
      {54, W, false, Form::none, 0, 0, 0, 0, kPlatStop, {}},
      {55, S, false, Form::raiseCrush, 28, kFloorSpeed, kCrushDamage, 0, "", crusher},
      {56, W, false, Form::raiseCrush, 28, kFloorSpeed, kCrushDamage, 0, "", crusher},
      {57, W, false, Form::crushStop, 44, 0, 0, 0, "", {L::crusherRestart}},
      {58, W, false, Form::tagged, 23, kFloorSpeed, 24, 0, "", {}},
      {59, W, false, Form::tagged, 23, kFloorSpeed, 24, 0, "", flat},
      {60, S, true, Form::tagged, 21, kFloorSpeed, 0, 0, "", {}},
      {61, S, true, Form::tagged, 11, kDoorSpeed, 0, 0, "", {}},
      {62, S, true, Form::liftByValue, 63, kLiftSpeed, kLiftWait, 0, "", {L::valueAtStart}},
      {63, S, true, Form::tagged, 12, kDoorSpeed, kDoorWait, 0, "", {}},
      {64, S, true, Form::tagged, 24, kFloorSpeed, 0, 0, "", {}},
      {65, S, true, Form::raiseCrush, 28, kFloorSpeed, kCrushDamage, 0, "", crusher},
      {66, S, true, Form::tagged, 23, 4, 24, 0, "", flat},
      {67, S, true, Form::tagged, 23, 4, 32, 0, "", flat},
      {68, S, true, Form::nearestFloor, 25, 4, 0, 0, "", {L::flatChange, L::nearestFloorTop}},
      {69, S, true, Form::nearestFloor, 25, kFloorSpeed, 0, 0, "", {L::nearestFloorTop}},
      {70, S, true, Form::none, 0, 0, 0, 0, kTurbo, {}},
      {71, S, false, Form::turboLower, 20, 32, 0, 0, "", {L::valueAtStart}},
      {72, W, true, Form::tagged, 43, 8, 0, 0, "", {L::slowOnThings}},
      {73, W, true, Form::tagged, 42, 8, kCrushDamage, 0, "", crusher},
      {74, W, true, Form::crushStop, 44, 0, 0, 0, "", {L::crusherRestart}},
      {75, W, true, Form::tagged, 10, kDoorSpeed, 0, 0, "", {}},
      {76, W, true, Form::none, 0, 0, 0, 0, kReopen, {L::reopeningDoor}},
      {77, W, true, Form::tagged, 42, 16, kCrushDamage, 0, "", crusher},
      {79, W, true, Form::tagged, 112, 35, 0, 0, "", {}},
      {80, W, true, Form::brightestLight, 112, 0, 0, 0, "", {L::valueAtStart}},
      {81, W, true, Form::tagged, 112, 255, 0, 0, "", {}},
      {82, W, true, Form::tagged, 21, kFloorSpeed, 0, 0, "", {}},
      {83, W, true, Form::tagged, 22, kFloorSpeed, 0, 0, "", {}},
      {84, W, true, Form::tagged, 21, kFloorSpeed, 0, 0, "", flat},
      {86, W, true, Form::tagged, 11, kDoorSpeed, 0, 0, "", {}},
      {87, W, true, Form::none, 0, 0, 0, 0, kPerpetual, {}},
      {88, W, true, Form::liftByValue, 63, kLiftSpeed, kLiftWait, 0, "", {L::valueAtStart}},
      {89, W, true, Form::none, 0, 0, 0, 0, kPlatStop, {}},
      {90, W, true, Form::tagged, 12, kDoorSpeed, kDoorWait, 0, "", {}},
      {91, W, true, Form::tagged, 24, kFloorSpeed, 0, 0, "", {}},
      {92, W, true, Form::tagged, 23, kFloorSpeed, 24, 0, "", {}},
      {93, W, true, Form::tagged, 23, kFloorSpeed, 24, 0, "", flat},
      {94, W, true, Form::raiseCrush, 28, kFloorSpeed, kCrushDamage, 0, "", crusher},
      {95, W, true, Form::nearestFloor, 25, 4, 0, 0, "", {L::flatChange, L::nearestFloorTop}},
      {96, W, true, Form::none, 0, 0, 0, 0, kTexture, {}},
      {98, W, true, Form::none, 0, 0, 0, 0, kTurbo, {}},
      {100, W, true, Form::tagged, 12, 48, kDoorWait, 0, "", {}},  // VDOORSPEED * 3
      {101, S, false, Form::tagged, 24, kFloorSpeed, 0, 0, "", {}},
      {102, S, false, Form::tagged, 22, kFloorSpeed, 0, 0, "", {}},
      {103, S, false, Form::tagged, 11, kDoorSpeed, 0, 0, "", {}},
      {104, W, false, Form::darkestLight, 112, 0, 0, 0, "", {L::valueAtStart}},
  };
  return kRules;
}

// A linear search through the table. Null means the special has no row, which is also so for
// manual doors and teleports, as these are handled elsewhere.
const Rule* ruleOf(std::int16_t special) {
  for (const Rule& r : rules())
    if (r.heretic == special) return &r;
  return nullptr;
}

// Manual doors work on the sector behind the line and not on a tag. Any special accepted here must
// also get a trigger from hereticTrigger, because manualDoorFacts uses that result without testing
// it.
bool isManualDoor(std::int16_t s) { return s == 1 || s == 31 || doorKey(s).has_value(); }
bool isTeleportSpecial(std::int16_t s) { return s == 39 || s == 97; }

// One value that every tagged sector gives, or the first two that differ.
struct Alike {
  // Set only if every entry gave the same number. For an empty list both value and problem stay
  // empty, so callers must make sure there is something to compare, or the reason would be blank.
  std::optional<std::int32_t> value;
  std::string problem;
};
// Calls `of` for each entry and compares with the first result, stopping at the first difference.
// Values 64, 64, 96 fail at the third entry and 64, 64, 64 give 64. One Hexen line passes one
// number for the whole tag, which is why a mixed result can't be used.
template <typename Of>
Alike alike(const std::vector<std::int64_t>& sectors, Of of, const char* what) {
  Alike out;
  for (std::int64_t s : sectors) {
    const std::int32_t v = of(s);
    if (!out.value) {
      out.value = v;
    } else if (*out.value != v) {
      // Clearing the value is what tells the caller that the comparison failed; the problem text
      // alone is not tested.
      out.value.reset();
      out.problem = std::string("the tagged sectors differ in ") + what + " (" + sectorName(sectors.front()) + " and " +
                    sectorName(s) + ")";
      return out;
    }
  }
  return out;
}

// Refuses instead of wrapping: 255 passes, while 256 would otherwise become 0 and -8 would become
// 248.
std::optional<std::uint8_t> asByte(std::int32_t v) {
  if (v < 0 || v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

// The sentence shown for one kind of limit. There is no default case, and a kind without a case
// ends at the empty string below.
std::string limitText(LimitKind kind) {
  switch (kind) {
    case LimitKind::monsters:
      return "monsters trigger these lines in Heretic (doors 1 and 4, teleports, a monster's hitscan on 46); Hexen "
             "lets monsters trigger only monster-cross lines";
    case LimitKind::closeOpenDoor:
      return "using these doors while they are open closes them in Heretic; Hexen's door goes on as it was";
    case LimitKind::reopeningDoor: return "these doors open again after 30 s in Heretic; Hexen has no such door";
    case LimitKind::usedUpOnFailure:
      return "Heretic uses these once-only lines up even when nothing moves; Hexen keeps them until they work";
    case LimitKind::flatChange:
      return "these floors take another flat (and sector special) in Heretic; Hexen's keep theirs";
    case LimitKind::crushers:
      return "Heretic's crushers move on through a thing (25, 73 and the floors at 1/8 speed) and rise as fast as "
             "they fall; Hexen's stop on it and its ceiling crushers rise at half speed";
    case LimitKind::slowOnThings: return "these ceilings slow to 1/8 speed on a thing in Heretic; Hexen's keep theirs";
    case LimitKind::crusherRestart:
      return "a crusher these lines stop rises, started again, to its old height in Heretic; in Hexen only to where "
             "it stopped";
    case LimitKind::nearestFloorTop:
      return "used again once no neighbouring floor is higher, these floors stay in Heretic; Hexen's drop to "
             "height 0";
    case LimitKind::valueAtStart:
      return "the height or light is worked out from the map as it starts; Heretic works it out when the line fires";
  }
  return "";
}

// Tells how a Heretic special is set off and whether it can be used again. Manual doors, teleports
// and a few other numbers are listed here because they have no row in the table; the rest come
// from their row. An empty result means the special is unknown here.
std::optional<HereticLineTrigger> hereticTrigger(std::int16_t special) {
  if (special == 1 || (special >= 26 && special <= 28)) return HereticLineTrigger{S, true};
  if (special == 31 || (special >= 32 && special <= 34)) return HereticLineTrigger{S, false};
  if (special == 39) return HereticLineTrigger{W, false};
  if (special == 97) return HereticLineTrigger{W, true};
  // These numbers and those of the next line have a known trigger but no row, so hereticTrigger
  // answers for them although isFinishedLineSpecial does not count them by way of the table.
  if (special == 11 || special == 51 || special == 7 || special == 107) return HereticLineTrigger{S, false};
  if (special == 52 || special == 105 || special == 8 || special == 106) return HereticLineTrigger{W, false};
  if (const Rule* r = ruleOf(special)) return HereticLineTrigger{r->trigger, r->repeat};
  return std::nullopt;
}

// The activation kind and the repeat bit share one flags word, so they are joined with OR. A
// trigger that is neither use nor shoot counts as cross.
std::uint16_t hexenActivation(const HereticLineTrigger& t) {
  const std::uint16_t activation = t.trigger == S ? kActivationUse : t.trigger == G ? kActivationImpact : kActivationCross;
  return static_cast<std::uint16_t>(activation | (t.repeat ? kLineRepeat : 0));
}

// True for a special that is done with, either because it can be translated here or because
// kolvard has a rule of its own for it. A special without a row is false even if hereticTrigger
// knows it.
bool isFinishedLineSpecial(std::int16_t s) {
  if (isManualDoor(s) || isTeleportSpecial(s)) return true;
  const Rule* r = ruleOf(s);
  if (!r) return false;
  // A special without a Hexen record that kolvard left untranslated is
  // one of the report's untranslated lines.
  return r->form != Form::none || findSpecialRule(s) != nullptr;
}

SpecialContext::SpecialContext(const MapGeometry& map, std::span<const HereticThing> things,
                               std::span<const HexenThing> converted)
    : map_(map), things_(things), converted_(converted) {
  // Sectors are added in ascending order, so each tag's list is ascending too. The
  // first-tagged-sector rule of Form::brightestLight depends on that order.
  for (std::size_t s = 0; s < map.sectors.size(); ++s) byTag_[map.sectors[s].tag].push_back(static_cast<std::int64_t>(s));
}

// Returns a reference into the index, or to one shared empty list when no sector has the tag, so
// callers can loop or test for empty without a special case.
const std::vector<std::int64_t>& SpecialContext::tagged(std::int16_t tag) const {
  static const std::vector<std::int64_t> kNone;
  const auto it = byTag_.find(tag);
  return it == byTag_.end() ? kNone : it->second;
}

// Gives the index in THINGS of the landing that a teleport to this tag reaches, or nothing. The
// first call works out every tag at once and stores the result, since one landing search serves
// all the teleport lines; later calls are a map lookup.
std::optional<std::size_t> SpecialContext::landingOfTag(std::int16_t tag) const {
  if (!landingOfTag_) {
    // kolvard's landing search, for every landing at once: the sector the
    // converted teleports were aimed by.
    std::vector<SearchPoint> points;
    // Runs parallel to points: entry k is the THINGS index of search point k, and sectors[k] below
    // is where that point lies.
    std::vector<std::size_t> landings;
    for (std::size_t t = 0; t < things_.size(); ++t)
      if (things_[t].type == kHereticLandingType) {
        points.push_back({things_[t].x, things_[t].y});
        landings.push_back(t);
      }
    // -1 marks a landing whose sector is not found; such landings are passed over when the best
    // one per tag is chosen.
    std::vector<std::int64_t> sectors(landings.size(), -1);
    if (!points.empty()) {
      // The search takes its points first, then the lines, and must run before hits are read.
      LandingSearch search(points);
      search.reserve(map_.linedefs.size());
      for (std::size_t i = 0; i < map_.linedefs.size(); ++i) {
        const HereticLinedef& l = map_.linedefs[i];
        const auto a = vertexAt(map_, l.v1), b = vertexAt(map_, l.v2);
        // A line with a missing vertex has no position to search against, so it is left out. The
        // original line number is passed along with each added line, so skipping one does not
        // shift the others.
        if (!a || !b) continue;
        search.add({static_cast<std::int16_t>(a->x), static_cast<std::int16_t>(a->y), static_cast<std::int16_t>(b->x),
                    static_cast<std::int16_t>(b->y), static_cast<std::uint32_t>(i), l.frontSide, l.backSide});
      }
      search.search();
      for (std::size_t k = 0; k < landings.size(); ++k) {
        // The hit names a line and the side facing the point, and that side's sector is the one
        // the landing stands in. A negative line or side means there is none.
        const LineHit hit = search.hit(k);
        sectors[k] = hit.line < 0 || hit.side < 0 ? -1 : sideSector(map_, hit.side);
      }
    }
    // Per tag, the landing of the lowest-numbered sector, the first in
    // THINGS among those of that sector.
    std::map<std::int16_t, std::pair<std::int64_t, std::size_t>> best;  // tag: sector, landing
    for (std::size_t k = 0; k < landings.size(); ++k) {
      const std::int64_t s = sectors[k];
      // A sidedef can name a sector that does not exist, so the upper bound is checked before the
      // tag is read.
      if (s < 0 || static_cast<std::uint64_t>(s) >= map_.sectors.size()) continue;
      const auto [it, added] = best.try_emplace(map_.sectors[at(s)].tag, s, landings[k]);
      // The strict comparison keeps the earlier thing when two landings share a sector. With
      // landings in sectors 7, 3 and 3 under one tag, the second replaces the first and the third
      // changes nothing.
      if (!added && s < it->second.first) it->second = {s, landings[k]};
    }
    // Set even when there are no landings, so that an empty result is remembered and the search is
    // not run again.
    landingOfTag_.emplace();
    for (const auto& [t, found] : best) landingOfTag_->emplace(t, found.second);
  }
  const auto it = landingOfTag_->find(tag);
  return it == landingOfTag_->end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

// Counts how many converted things carry this id, with the tally made on the first call. Ids given
// out after that are not counted.
std::size_t SpecialContext::thingsWithTid(std::int16_t tid) const {
  if (!tidCounts_) {
    tidCounts_.emplace();
    for (const HexenThing& t : converted_) ++(*tidCounts_)[t.tid];
  }
  const auto it = tidCounts_->find(tid);
  return it == tidCounts_->end() ? 0 : it->second;
}

// Sectors on the other side of the two-sided lines that linesFacing lists. Duplicates are not
// removed: a neighbour met over three listed lines appears three times. That makes no difference
// to a minimum or maximum, but Form::nearestFloor counts these entries.
std::vector<std::int64_t> neighbourSectors(const MapGeometry& map, std::int64_t sector) {
  std::vector<std::int64_t> out;
  for (std::int64_t i : linesFacing(map, sector)) {
    const HereticLinedef& l = map.linedefs[at(i)];
    if (!(static_cast<std::uint16_t>(l.flags) & kLineTwoSided)) continue;
    const std::int64_t front = frontSector(map, l), back = backSector(map, l);
    // If the sector is on both sides of the line, this gives the sector itself.
    const std::int64_t other = front == sector ? back : front;
    if (other >= 0 && static_cast<std::uint64_t>(other) < map.sectors.size()) out.push_back(other);
  }
  return out;
}

// Starts from the sector's own floor, so the result is never above it. A sector without neighbours
// gives its own height, and a lift's drop worked out from this is never negative.
std::int32_t lowestFloorSurrounding(const MapGeometry& map, std::int64_t sector) {
  std::int32_t floor = map.sectors[at(sector)].floorHeight;
  for (std::int64_t n : neighbourSectors(map, sector)) floor = std::min<std::int32_t>(floor, map.sectors[at(n)].floorHeight);
  return floor;
}

// Starts at -500 and not at the sector's own floor: without neighbours, or with lower ones only,
// the result is -500. The sector's own floor plays no part, so the result may be higher than it.
std::int32_t highestFloorSurrounding(const MapGeometry& map, std::int64_t sector) {
  std::int32_t floor = -500;
  for (std::int64_t n : neighbourSectors(map, sector)) floor = std::max<std::int32_t>(floor, map.sectors[at(n)].floorHeight);
  return floor;
}

// INT_MAX stands for no neighbours. It is fit for comparing, but adding to it would overflow.
std::int32_t lowestCeilingSurrounding(const MapGeometry& map, std::int64_t sector) {
  std::int32_t height = INT_MAX;
  for (std::int64_t n : neighbourSectors(map, sector))
    height = std::min<std::int32_t>(height, map.sectors[at(n)].ceilingHeight);
  return height;
}

// The sector's own light is the upper bound, so a sector whose neighbours are all brighter keeps
// its level.
std::int32_t lowestLightSurrounding(const MapGeometry& map, std::int64_t sector) {
  std::int32_t light = map.sectors[at(sector)].lightLevel;
  for (std::int64_t n : neighbourSectors(map, sector)) light = std::min<std::int32_t>(light, map.sectors[at(n)].lightLevel);
  return light;
}

namespace {

// Heretic's manual doors act on the line's back sector (H/p_doors.c
// EV_VerticalDoor); Hexen's do so with tag 0 (X/p_spec.c
// P_ExecuteLineSpecial, X/p_doors.c EV_VerticalDoor), so no sector tag
// takes part: 12 Door_Raise(0, 16, 150) for 1, 11 Door_Open(0, 16) for 31,
// 13 Door_LockedRaise(0, 16, 150 or 0, lock) for the key doors (with delay
// 0 Hexen's door never closes, X/p_doors.c T_VerticalDoor).
SpecialFacts manualDoorFacts(const HereticLinedef& l, const SpecialContext& c, const KeyLocks* locks) {
  SpecialFacts out;
  const auto key = doorKey(l.special);
  out.facts.kind = key ? FixKind::keyDoor : FixKind::manualDoor;
  const std::int64_t back = backSector(c.map(), l);
  // The back side is the door itself, so without a valid sector there nothing can be translated.
  // This comes first, and such a line reports no limits.
  if (l.backSide < 0 || back < 0 || static_cast<std::uint64_t>(back) >= c.map().sectors.size()) {
    out.facts.reason = "the line has no back side on a sector: no door to open";
    return out;
  }
  const HereticLineTrigger trigger = *hereticTrigger(l.special);
  const std::uint16_t bits = hexenActivation(trigger);
  if (key) {
    // Only key doors need the locks; doors 1 and 31 work with a null pointer.
    if (!locks) {
      out.facts.reason = "no key locks at hand";
      return out;
    }
    const KeyLock& k = locks->of(*key);
    if (!k.lock) {
      out.facts.reason = "HEXEN.CS maps no Hexen key for the " + keyColourText(*key) + " key";
      return out;
    }
    // The repeat flag also sets the delay: key doors 26 to 28 get kDoorWait and close again, while
    // 32 to 34 get 0 and stay open.
    out.facts.fix = actionFix(kDoorLockedRaise, {0, kDoorSpeed, trigger.repeat ? kDoorWait : std::uint8_t{0}, *k.lock, 0},
                              bits);
  } else {
    out.facts.fix = l.special == 1 ? actionFix(12, {0, kDoorSpeed, kDoorWait, 0, 0}, bits)
                                   : actionFix(11, {0, kDoorSpeed, 0, 0, 0}, bits);
  }
  // Only a repeatable door can be used again while it stands open, so the once-only ones don't
  // have this limit.
  if (trigger.repeat) out.limits.push_back(LimitKind::closeOpenDoor);
  // Monsters open door 1 unless it is secret (H/p_switch.c P_UseSpecialLine).
  if (l.special == 1 && !(static_cast<std::uint16_t>(l.flags) & kLineSecret)) out.limits.push_back(LimitKind::monsters);
  return out;
}

// Heretic's EV_Teleport (H/p_telept.c) looks through the sectors with the
// line's tag in order and takes the first landing (thing 14) it finds in
// one, by thinker order, which is the order of THINGS. Hexen's 70 Teleport
// takes a thing by id (X/p_telept.c EV_Teleport, at random among several).
SpecialFacts teleportFacts(const HereticLinedef& l, const SpecialContext& c) {
  SpecialFacts out;
  out.facts.kind = FixKind::teleport;
  // Limits are added before the checks, so a teleport that can't be translated still reports them.
  out.limits.push_back(LimitKind::monsters);
  if (l.special == 39) out.limits.push_back(LimitKind::usedUpOnFailure);
  const std::vector<std::int64_t>& sectors = c.tagged(l.tag);
  if (sectors.empty()) {
    out.facts.reason = "no sector has tag " + std::to_string(l.tag);
    return out;
  }
  const std::optional<std::size_t> landing = c.landingOfTag(l.tag);
  if (!landing) {
    out.facts.reason = "no landing stands in a sector with tag " + std::to_string(l.tag);
    return out;
  }
  // The landing's index in the Heretic things is used for the converted things too, so both lists
  // must keep the same order. An index past the end counts as having no id.
  const std::int16_t tid = *landing < c.converted().size() ? c.converted()[*landing].tid : std::int16_t{0};
  // The id has to fit a byte argument and belong to this one thing, since Hexen would choose among
  // several at random. An id of 0 means none, and 300 would not fit.
  if (tid <= 0 || tid > 255 || c.thingsWithTid(tid) != 1) {
    out.facts.reason = "the landing, thing " + std::to_string(*landing) + ", has no thing id of its own";
    return out;
  }
  out.facts.fix = actionFix(70, {static_cast<std::uint8_t>(tid), 0, 0, 0, 0}, hexenActivation(*hereticTrigger(l.special)));
  return out;
}

// Looks up the row, refuses what can't be expressed, then lets the row's form check the tagged
// sectors and fill in arguments. A failed check returns with a reason and without a fix; except
// for Form::none, it carries no limits either, because those are added at the end.
SpecialFacts taggedFacts(const HereticLinedef& l, const SpecialContext& c) {
  SpecialFacts out;
  out.facts.kind = FixKind::lineSpecial;
  const Rule* rule = ruleOf(l.special);
  if (!rule) {
    out.facts.reason = "special " + std::to_string(l.special) + " has no Hexen record";
    return out;
  }
  if (rule->form == Form::none) {
    out.facts.reason = rule->reason;
    out.limits = rule->limits;
    return out;
  }
  // A tag names a sector through a byte argument; tag 0 names every untagged
  // sector in both games, but kolvard tags door sectors, so the sets differ.
  if (l.tag <= 0 || l.tag > 255) {
    out.facts.reason = l.tag == 0 ? "tag 0 names every untagged sector, and kolvard tagged the door sectors"
                                  : "tag " + std::to_string(l.tag) + " does not fit Hexen's byte argument";
    return out;
  }
  const auto tag = static_cast<std::uint8_t>(l.tag);
  const std::vector<std::int64_t>& sectors = c.tagged(l.tag);
  // The forms that work out a value or a condition from the tagged sectors
  // need one; a crusher stop says how many it names.
  if (sectors.empty() && rule->form != Form::tagged && rule->form != Form::crushStop) {
    out.facts.reason = "no sector has tag " + std::to_string(l.tag);
    return out;
  }
  const MapGeometry& map = c.map();
  // Position 0 is the tag, so the index passed to `value` is the argument's place in this array: 1
  // for a2, 2 for a3 and 3 for a4.
  std::array<std::uint8_t, 5> args{tag, rule->a2, rule->a3, rule->a4, 0};
  // Stores a common value as an argument, or puts the reason in `out` and returns false. A caller
  // that gets false must return at once, or the placeholder 0 would go into the fix.
  auto value = [&](Alike a, std::size_t arg, const char* what) -> bool {
    if (!a.value) {
      out.facts.reason = a.problem;
      return false;
    }
    const auto byte = asByte(*a.value);
    if (!byte) {
      out.facts.reason = std::string(what) + " " + std::to_string(*a.value) + " does not fit a byte argument";
      return false;
    }
    args[arg] = *byte;
    return true;
  };
  auto sector = [&](std::int64_t s) -> const Sector& { return map.sectors[at(s)]; };
  switch (rule->form) {
    case Form::tagged: break;
    case Form::liftByValue: {
      // Heretic's lift goes down to the lowest neighbouring floor; Hexen's
      // 62 stops 8 above it (X/p_plats.c EV_DoPlat), 63 goes down by a value.
      Alike drop = alike(sectors, [&](std::int64_t s) { return sector(s).floorHeight - lowestFloorSurrounding(map, s); },
                         "the lift's drop");
      // The argument counts in steps of 8. A lift at 128 with its lowest neighbour at 0 drops 128
      // and gets 16, while a drop of 100 can't be expressed. If the drops differ there is no value
      // here, and `value` reports that below.
      if (drop.value && *drop.value % 8 != 0) {
        out.facts.reason = "the lift drops " + std::to_string(*drop.value) + ", not a multiple of 8";
        return out;
      }
      // Divided after the check for multiples and before the byte test, so drops up to 2040 fit.
      if (drop.value) drop.value = *drop.value / 8;
      if (!value(drop, 3, "the lift's drop / 8")) return out;
      break;
    }
    case Form::brightestLight: {
      // H/p_lights.c EV_LightTurnOn: the brightest neighbour of the first
      // tagged sector (of the next, while that finds only 0), then that
      // level for every tagged sector.
      std::vector<std::int32_t> levels;
      // Kept outside the loop on purpose: the first level above 0 holds for the later sectors too.
      // If the sectors' own brightest neighbours are 0, 160 and 200, the levels are 0, 160 and
      // 160. They differ, so the line is refused; with 160 found at the first sector it would
      // pass.
      std::int32_t bright = 0;
      for (std::int64_t s : sectors) {
        if (bright == 0)
          for (std::int64_t n : neighbourSectors(map, s)) bright = std::max<std::int32_t>(bright, sector(n).lightLevel);
        levels.push_back(bright);
      }
      std::vector<std::int64_t> order(levels.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int64_t>(i);
      const Alike light = alike(order, [&](std::int64_t i) { return levels[at(i)]; }, "the light they take");
      if (!value(light, 1, "the light")) return out;
      break;
    }
    case Form::darkestLight: {
      // H/p_lights.c EV_TurnTagLightsOff: each sector its darkest neighbour's.
      const Alike dark = alike(sectors, [&](std::int64_t s) { return lowestLightSurrounding(map, s); },
                               "the light they take");
      if (!value(dark, 1, "the light")) return out;
      break;
    }
    case Form::raiseCrush:
      // Heretic raises to the lowest neighbouring ceiling (no higher than
      // its own) - 8, Hexen to its own ceiling - 8 (X/p_floor.c EV_DoFloor).
      for (std::int64_t s : sectors)
        if (lowestCeilingSurrounding(map, s) < sector(s).ceilingHeight) {
          // With its own ceiling at 128 and a neighbour's at 96, the floor would stop at 88 in
          // Heretic and at 120 in Hexen. Equal ceilings agree, and a sector without neighbours
          // passes because INT_MAX is not lower.
          out.facts.reason = sectorName(s) + " stops below its own ceiling in Heretic, at its lowest neighbouring "
                             "ceiling - 8; Hexen's floor crusher goes to its own ceiling - 8";
          return out;
        }
      break;
    case Form::ceilingToFloor:
      // The full height must fit the byte: 128 passes as it is, and a sector 256 high is refused.
      if (!value(alike(sectors, [&](std::int64_t s) { return sector(s).ceilingHeight - sector(s).floorHeight; },
                       "height"),
                 2, "the height"))
        return out;
      break;
    case Form::turboLower: {
      // A floor at 128 whose highest neighbour is at 0 goes down by 120. A floor at 64 beside
      // another at 64 gives -8, which Hexen's lowering can't express, so `value` refuses it.
      const Alike drop = alike(sectors, [&](std::int64_t s) {
        return sector(s).floorHeight - (highestFloorSurrounding(map, s) + 8);
      }, "the floor's drop");
      if (!value(drop, 2, "the floor's drop")) return out;
      break;
    }
    case Form::nearestFloor:
      // Hexen's P_FindNextHighestFloor (X/p_spec.c) gives height 0 where no
      // neighbouring floor is higher, and holds 20 of them; Heretic's
      // (H/p_spec.c) keeps the floor where it is.
      for (std::int64_t s : sectors) {
        std::size_t higher = 0;
        // Adds 1 for each entry with a higher floor. Neighbours are listed per line, so one sector
        // behind several lines counts several times.
        for (std::int64_t n : neighbourSectors(map, s)) higher += sector(n).floorHeight > sector(s).floorHeight;
        if (higher == 0 || higher > 20) {
          out.facts.reason = higher == 0 ? sectorName(s) + " has no higher neighbouring floor: Hexen's floor would drop "
                                                          "to height 0, Heretic's stays"
                                         : sectorName(s) + " has " + std::to_string(higher) + " lines to higher floors; "
                                                          "Hexen's search holds 20";
          return out;
        }
      }
      break;
    case Form::crushStop:
      // Hexen stops the first crusher of the tag only (X/p_ceilng.c
      // EV_CeilingCrushStop), Heretic every one (H/p_ceilng.c).
      if (sectors.size() != 1) {
        out.facts.reason = "tag " + std::to_string(l.tag) + " names " + std::to_string(sectors.size()) +
                           " sectors; Hexen's Ceiling_CrushStop stops one";
        return out;
      }
      break;
    // Form::none has already returned above; the case is here so that the switch names each form.
    case Form::none: break;
  }
  const HereticLineTrigger trigger{rule->trigger, rule->repeat};
  out.facts.fix = actionFix(rule->hexen, args, hexenActivation(trigger));
  // The row's limits are copied so that one more can be added for this line. Special 2 gets
  // usedUpOnFailure below, but 103 does not because it is a switch, and 13 does not because it is
  // a light.
  out.limits = rule->limits;
  // Heretic clears a once-only cross or shoot line whatever its action found
  // (P_CrossSpecialLine, P_ShootSpecialLine); switches only on success, as
  // Hexen clears every line (X/p_spec.c P_ActivateLine).
  // A light always acts in both games where a sector has the tag.
  if (!rule->repeat && rule->trigger != S && rule->hexen != 112) out.limits.push_back(LimitKind::usedUpOnFailure);
  return out;
}

}  // namespace

// The line must be a valid index into the map's linedefs, as it is not checked. A special that
// none of the routines knows gets a result with a reason and no fix.
SpecialFacts lineSpecialFacts(std::int64_t line, const SpecialContext& c, const KeyLocks* locks) {
  const HereticLinedef& l = c.map().linedefs[at(line)];
  // Manual doors go round the cache because their result depends on the line's own back sector and
  // flags, which the key of special and tag does not hold.
  if (isManualDoor(l.special)) return manualDoorFacts(l, c, locks);
  // This cache lives in the context, so results carry over between calls that use the same context
  // and belong to its map only.
  auto& known = c.byTagged();
  // Teleport and tagged results depend on nothing else of the line, and not on the key locks
  // either, so lines that share both numbers can share one result.
  const auto key = std::pair(l.special, l.tag);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  SpecialFacts out = isTeleportSpecial(l.special) ? teleportFacts(l, c) : taggedFacts(l, c);
  // Refusals are stored as well, so the sector checks and the landing lookup are not repeated for
  // them.
  known.emplace(key, out);
  return out;
}

}  // namespace kolvard
