// The counts of a map's findings: per kind, and the lists and Summary of the
// JSON's first version, all made from the located findings.
#include "report/report.h"

#include <algorithm>
#include <set>

namespace kolvard {

namespace {

// Adds up the counts a map holds, whatever its keys are; an empty map gives 0. It serves the lists
// that keep a count per number or name, where the number of keys would count kinds of thing
// instead of places.
template <typename Map>
std::int64_t total(const Map& m) {
  std::int64_t n = 0;
  for (const auto& [key, count] : m) n += count;
  return n;
}

// For lists that hold one entry per case and no count of their own, so that the size is the count.
// The cast gives the signed type the Summary fields add up in.
template <typename Container>
std::int64_t entries(const Container& c) {
  return static_cast<std::int64_t>(c.size());
}

}  // namespace

namespace {

// The summary's count of a kind of located finding.
std::int64_t counted(const MapFindings& m, FindingKind kind) { return kindCounts(m)[static_cast<std::size_t>(kind)]; }

}  // namespace

// Adds up the count each finding carries, not the number of its places, so a finding may count
// without listing a place. The array is indexed by the enum's value and starts at zero, and
// several findings of one kind add together: counts of 3 and 4 give 7.
FindingCounts kindCounts(const MapFindings& m) {
  FindingCounts counts{};
  for (const Finding& f : m.findings) counts[static_cast<std::size_t>(f.kind)] += f.count;
  return counts;
}

// Sorts a map's findings into the lists of the first version in one pass. The switch counts places
// by the finding's kind, while the inner loop looks at the outcome of each line place whatever the
// finding's kind is, so one finding can feed both.
FindingLists findingLists(const MapFindings& m) {
  FindingLists out;
  // A line several findings name is one line of the conversion.
  std::set<std::string> lines;  // by location
  for (const Finding& f : m.findings) {
    // These lists count places where kindCounts adds f.count, so the two can differ for the same
    // finding. A number or name with no places still gets an entry, with count 0.
    const auto places = static_cast<std::int64_t>(f.places.size());
    switch (f.kind) {
      case FindingKind::defaultThing: out.defaultThings[f.number] += places; break;
      case FindingKind::defaultTexture: out.defaultTextures[f.name] += places; break;
      case FindingKind::defaultFlat: out.defaultFlats[f.name] += places; break;
      case FindingKind::missingTexture: out.missingTextures[f.name] += places; break;
      case FindingKind::missingFlat: out.missingFlats[f.name] += places; break;
      case FindingKind::missingThing: out.missingThings[f.number] += places; break;
      case FindingKind::sectorSpecial: out.clearedSectorSpecials[f.number] += places; break;
      case FindingKind::reusedLandingId: out.reusedLandingIds += places; break;
      // The other kinds have no list by number or name; their summary fields come from kindCounts,
      // and their line places are still looked at below.
      default: break;
    }
    for (const FindingPlace& p : f.places) {
      if (p.kind != PlaceKind::line) continue;
      const LineOutcome& o = p.outcome;
      // This test must come before the insert below: a place without any of these outcomes is then
      // not remembered, and a later place of the same line that has one is still taken.
      if (!o.untranslated && !o.inert && !o.wideTag && !o.wideDoorTag) continue;
      // The insert fails when the location is already there, so a line named by three findings is
      // counted once, with the outcome of the first place that got this far.
      if (!lines.insert(placeLocationText(p)).second) continue;
      // The last value tells the two wide tags of a line apart: false here, true for the door's. A
      // line with both gets two entries and so counts twice in wideTags.
      if (o.wideTag) out.wideTags.push_back({p.line.index, p.line.special, *o.wideTag, false});
      if (o.wideDoorTag) out.wideTags.push_back({p.line.index, p.line.special, *o.wideDoorTag, true});
      if (o.untranslated) ++out.unknownSpecials[p.line.special];
      if (o.inert) {
        // These three reasons put the line in the list of doors; any other reason puts it in the
        // list of teleports.
        const bool door = *o.inert == InertReason::noBackSide || *o.inert == InertReason::outsideLump ||
                          *o.inert == InertReason::noTagLeft;
        (door ? out.inertDoors : out.inertTeleports).push_back({p.line.index, p.line.special, p.line.tag, *o.inert});
      }
    }
  }
  // Lines were added in the order of the findings, which need not be that of the map, so the lists
  // are put in order of line index.
  for (auto* inert : {&out.inertTeleports, &out.inertDoors})
    std::stable_sort(inert->begin(), inert->end(), [](const InertLine& a, const InertLine& b) { return a.line < b.line; });
  // The sort is stable, so a line with both wide tags keeps its plain entry before its door entry.
  std::stable_sort(out.wideTags.begin(), out.wideTags.end(),
                   [](const WideTag& a, const WideTag& b) { return a.line < b.line; });
  return out;
}

// One row per summary field: the member, its JSON key and how it is counted. Both summarise
// functions and the JSON writer loop over this table, so a new field needs a row here and a larger
// array size. The order of the rows is the order of the keys in the JSON.
const std::array<SummaryField, 20> kSummaryFields = {{
    {&Summary::defaultThings, "defaultThings", [](const MapFindings&, const FindingLists& l) { return total(l.defaultThings); }},
    {&Summary::defaultTextures, "defaultTextures",
     [](const MapFindings&, const FindingLists& l) { return total(l.defaultTextures); }},
    {&Summary::defaultFlats, "defaultFlats", [](const MapFindings&, const FindingLists& l) { return total(l.defaultFlats); }},
    {&Summary::missingInHexen, "missingInHexen",
     [](const MapFindings&, const FindingLists& l) {
       return total(l.missingTextures) + total(l.missingFlats) + total(l.missingThings);
     }},
    {&Summary::unknownSpecials, "unknownSpecials",
     [](const MapFindings&, const FindingLists& l) { return total(l.unknownSpecials); }},
    {&Summary::inertTeleports, "inertTeleports",
     [](const MapFindings&, const FindingLists& l) { return entries(l.inertTeleports); }},
    {&Summary::inertDoors, "inertDoors", [](const MapFindings&, const FindingLists& l) { return entries(l.inertDoors); }},
    {&Summary::clearedSectorSpecials, "clearedSectorSpecials",
     [](const MapFindings&, const FindingLists& l) { return total(l.clearedSectorSpecials); }},
    {&Summary::wideTags, "wideTags", [](const MapFindings&, const FindingLists& l) { return entries(l.wideTags); }},
    {&Summary::reusedLandingIds, "reusedLandingIds",
     [](const MapFindings&, const FindingLists& l) { return l.reusedLandingIds; }},
    {&Summary::exits, "exits", [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::exit); }},
    {&Summary::keyDoors, "keyDoors", [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::keyDoor); }},
    {&Summary::wallScrollers, "wallScrollers",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::scroller); }},
    {&Summary::stairs, "stairs", [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::stairs); }},
    {&Summary::multiplayerThings, "multiplayerThings",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::multiplayerThing); }},
    {&Summary::deathmatchThings, "deathmatchThings",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::deathmatchThing); }},
    {&Summary::bossSectors, "bossSectors",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::bossSector); }},
    {&Summary::sameHexenMaps, "sameHexenMaps",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::sameHexenMap); }},
    {&Summary::thingsToDefault, "thingsToDefault",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::thingToDefault); }},
    {&Summary::lineSpecials, "lineSpecials",
     [](const MapFindings& m, const FindingLists&) { return counted(m, FindingKind::lineSpecial); }},
}};

// The lists are built once and handed to all rows; the rows that count by kind ignore them and go
// through the findings again.
Summary summarise(const MapFindings& m) {
  Summary s;
  const FindingLists lists = findingLists(m);
  for (const SummaryField& f : kSummaryFields) s.*f.member = f.of(m, lists);
  return s;
}

Summary summarise(const Report& report) {
  Summary all;
  for (const MapFindings& m : report.maps) {
    const Summary s = summarise(m);
    for (const SummaryField& f : kSummaryFields) all.*f.member += s.*f.member;
  }
  return all;
}

// A warning is enough by itself, even with no maps. A finding whose count is 0 does not stand,
// though it may still be listed in the report.
bool anythingStands(const Report& report) {
  if (!report.warnings.empty()) return true;
  for (const MapFindings& m : report.maps)
    for (const Finding& f : m.findings)
      if (f.count != 0) return true;
  return false;
}
}  // namespace kolvard
