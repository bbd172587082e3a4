/*
 * Turns the enum values of the report into the keys and sentences its outputs print. Two constant
 * tables, one row per finding kind and one per inert reason, are indexed by the enum value itself,
 * and a compile-time check on each holds its rows to the enum's order, so a lookup needs no
 * search. The functions for fix makers and places choose by switch instead. Nothing here keeps
 * state that changes.
 */
#include "report/findings.h"

#include <array>

namespace kolvard {

namespace {

// In the order of FindingKind.
constexpr std::array<FindingKindInfo, kFindingKindCount> kKinds = {{
    {FindingKind::defaultThing, "default-thing", "default things", Grade::differs, MarkKind::defaultThing},
    {FindingKind::thingToDefault, "thing-to-default", "things made the default", Grade::differs, MarkKind::thingToDefault},
    {FindingKind::missingThing, "missing-thing", "things Hexen lacks", Grade::stops, MarkKind::missingThing},
    {FindingKind::defaultTexture, "default-texture", "default textures", Grade::cosmetic, MarkKind::defaultTexture},
    {FindingKind::missingTexture, "missing-texture", "textures Hexen lacks", Grade::stops, MarkKind::missingTexture},
    {FindingKind::defaultFlat, "default-flat", "default flats", Grade::cosmetic, MarkKind::defaultFlat},
    {FindingKind::missingFlat, "missing-flat", "flats Hexen lacks", Grade::stops, MarkKind::missingFlat},
    {FindingKind::untranslatedSpecial, "untranslated-special", "untranslated specials", Grade::differs,
     MarkKind::untranslatedSpecial},
    {FindingKind::exit, "exit", "exits", Grade::stops, MarkKind::exit},
    {FindingKind::keyDoor, "key-door", "key doors", Grade::differs, MarkKind::keyDoor},
    {FindingKind::scroller, "scroller", "wall scrollers", Grade::cosmetic, MarkKind::wallScroller},
    {FindingKind::stairs, "stairs", "stairs", Grade::stops, MarkKind::stairs},
    {FindingKind::inertTeleport, "inert-teleport", "inert teleports", Grade::stops, MarkKind::inertTeleport},
    {FindingKind::inertDoor, "inert-door", "inert doors", Grade::stops, MarkKind::inertDoor},
    {FindingKind::sectorSpecial, "sector-special", "sector specials cleared", Grade::differs,
     MarkKind::clearedSectorSpecial},
    {FindingKind::bossSector, "boss-sector", "boss sectors", Grade::stops, MarkKind::bossSector},
    {FindingKind::wideTag, "wide-tag", "wide tags", Grade::differs, MarkKind::wideTag},
    {FindingKind::reusedLandingId, "reused-landing-id", "reused landing ids", Grade::differs, MarkKind::reusedLandingId},
    {FindingKind::multiplayerThing, "multiplayer-thing", "multiplayer-only things", Grade::differs,
     MarkKind::multiplayerThing},
    {FindingKind::deathmatchThing, "deathmatch-thing", "things out of deathmatch", Grade::differs,
     MarkKind::deathmatchThing},
    {FindingKind::sameHexenMap, "same-hexen-map", "maps sharing a MAPxx", Grade::stops, MarkKind::mapWide},
    {FindingKind::lineSpecial, "line-special", "specials otherwise", Grade::differs, MarkKind::lineSpecial},
}};

// The array's size is fixed by kFindingKindCount, so a row left out leaves a value-initialised one
// at the end, with kind 0 and empty words, and the build stops. Two swapped rows fail at the first
// index that differs from its kind's number.
constexpr bool rowsInKindOrder() {
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (static_cast<std::size_t>(kKinds[i].kind) != i || kKinds[i].key.empty() || kKinds[i].words.empty()) return false;
  return true;
}
static_assert(rowsInKindOrder(), "one row per finding kind, in the order of FindingKind");

struct ReasonWords {
  InertReason reason;
  const char* key;
  const char* text;
};

constexpr std::array<ReasonWords, kInertReasonCount> kReasons = {{
    {InertReason::noSector, "no-sector", "no sector carries the line's tag"},
    {InertReason::noLanding, "no-landing", "no landing stands in the first sector with the tag"},
    {InertReason::landingUnresolved, "landing-unresolved",
     "no landing in the first sector with the tag; a landing of the map lies in no sector the ray finds"},
    {InertReason::noBackSide, "no-back-side", "the door has no back side"},
    {InertReason::outsideLump, "outside-lump", "its back side or back sector lies outside its lump"},
    {InertReason::noTagLeft, "no-tag-left", "every tag in 1 to 255 is taken by a line, a sector or another door"},
}};

// The same check for the reasons; here a row left out shows as a null key, the pointers of a
// value-initialised row being null.
constexpr bool reasonsInOrder() {
  for (std::size_t i = 0; i < kReasons.size(); ++i)
    if (static_cast<std::size_t>(kReasons[i].reason) != i || kReasons[i].key == nullptr) return false;
  return true;
}
static_assert(reasonsInOrder(), "one row per inert reason, in the order of InertReason");

}  // namespace

// There is no range check: kind must be one of the enumerators, since any other number would read
// past the table. The reference is to static data and stays valid.
const FindingKindInfo& findingKindInfo(FindingKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }
std::span<const FindingKindInfo> findingKinds() { return kKinds; }
std::string_view findingKey(FindingKind kind) { return findingKindInfo(kind).key; }

// Makes the same demand on its argument as findingKindInfo. The strings are literals, so a caller
// may keep the pointer.
const char* reasonKey(InertReason reason) { return kReasons[static_cast<std::size_t>(reason)].key; }
const char* reasonText(InertReason reason) { return kReasons[static_cast<std::size_t>(reason)].text; }

std::string_view fixByKey(FixBy by) {
  switch (by) {
    case FixBy::finish: return "kolvard-finish";
    case FixBy::table: return "table";
    case FixBy::source: return "source";
    case FixBy::hand: return "hand";
    case FixBy::none: return "none";
  }
  // Reached just for a value outside the enumerators. The switch has no default, so a compiler
  // that warns of unhandled enumerators points here when one is added.
  return "none";
}

// A table fix and a source fix both change an input of the conversion, hence the same sentence;
// none gives an empty string.
std::string fixByText(FixBy by) {
  switch (by) {
    case FixBy::finish: return "kolvard-finish makes this fix.";
    case FixBy::table: return "Then convert again.";
    case FixBy::source: return "Then convert again.";
    case FixBy::hand: return "By hand in the converted map.";
    case FixBy::none: return "";
  }
  return "";
}

// Reads just the location that place.kind selects, so kind and location must be set together. A
// lump has no geometry and shows its directory place instead: entry 12 named E1M1 gives entry 12
// "E1M1".
std::string placeLocationText(const FindingPlace& place) {
  std::string out;
  switch (place.kind) {
    case PlaceKind::line: out = locationText(place.line); break;
    case PlaceKind::sector: out = locationText(place.sector); break;
    case PlaceKind::sidedef: out = locationText(place.side); break;
    case PlaceKind::thing: out = locationText(place.thing); break;
    case PlaceKind::lump: out = "entry " + std::to_string(place.entry) + " \"" + place.lump + "\""; break;
  }
  return out;
}

// An empty detail drops the colon too, so none is left trailing.
std::string placeText(const FindingPlace& place) {
  return placeLocationText(place) + (place.detail.empty() ? std::string() : ": " + place.detail);
}

}  // namespace kolvard
