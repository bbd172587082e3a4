#include "report/findings.h"

#include <array>

namespace kolvard {

namespace {

// In the order of FindingKind.
constexpr std::array<std::string_view, 22> kFindingKeys = {
    "default-thing",  "thing-to-default", "missing-thing",   "default-texture",   "missing-texture",
    "default-flat",   "missing-flat",     "untranslated-special", "exit",         "key-door",
    "scroller",       "stairs",           "inert-teleport",  "inert-door",        "sector-special",
    "boss-sector",    "wide-tag",         "reused-landing-id", "multiplayer-thing", "deathmatch-thing",
    "same-hexen-map", "line-special",
};

}  // namespace

std::string_view findingKey(FindingKind kind) { return kFindingKeys[static_cast<std::size_t>(kind)]; }

std::string_view fixByKey(FixBy by) {
  switch (by) {
    case FixBy::finish: return "kolvard-finish";
    case FixBy::table: return "table";
    case FixBy::source: return "source";
    case FixBy::hand: return "hand";
    case FixBy::none: return "none";
  }
  return "none";
}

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

std::string placeText(const FindingPlace& place) {
  return placeLocationText(place) + (place.detail.empty() ? std::string() : ": " + place.detail);
}

}  // namespace kolvard
