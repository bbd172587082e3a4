#include "report/report.h"
#include "report/report_page.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

#include "convert/convert_wad.h"
#include "convert/linedefs.h"
#include "convert/output_shape.h"
#include "convert/lumps.h"
#include "convert/translate.h"
#include "facts/facts.h"
#include "wad/wad_input.h"
#include "program/program.h"
#include "report/locate_findings.h"
#include "wad/map_access.h"
#include "text/layout.h"
#include "report/options.h"

namespace kolvard {

extern const char* const kHexenTexturesText;
extern const char* const kHexenFlatsText;
extern const char* const kHexenThingsText;
extern const char* const kHereticLineSpecialsText;
extern const char* const kHereticThingsText;

namespace {

std::vector<std::string> dataLines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  const auto last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Number: the short name of each thing of a list, from its description
// column ("Pod (explodes when shot...)" gives "Pod"); the first row of a
// number wins.
std::map<std::int16_t, std::string> thingNames(const char* text, std::size_t descriptionColumn) {
  std::map<std::int16_t, std::string> names;
  const auto rows = dataLines(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> cells;
    std::istringstream row(rows[i]);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() <= descriptionColumn) continue;
    std::string name = cells[descriptionColumn];
    name = trimmed(name.substr(0, std::min({name.find(" ("), name.find(';'), name.find(',')})));
    names.emplace(static_cast<std::int16_t>(std::stoi(cells[0])), name);
  }
  return names;
}

ReferenceLists loadReferenceLists() {
  ReferenceLists lists;
  for (const std::string& l : dataLines(kHexenTexturesText)) lists.hexenTextures.insert(l);
  for (const std::string& l : dataLines(kHexenFlatsText)) lists.hexenFlats.insert(l);
  const auto things = dataLines(kHexenThingsText);
  for (std::size_t i = 1; i < things.size(); ++i)  // the first line names the columns
    lists.hexenThings.insert(static_cast<std::int16_t>(std::stoi(things[i].substr(0, things[i].find('\t')))));
  // Rows "| no. | trigger | action | ... |" of the Heretic line special table.
  for (const std::string& l : dataLines(kHereticLineSpecialsText)) {
    if (l.size() < 4 || l[0] != '|' || l[2] < '0' || l[2] > '9') continue;
    std::vector<std::string> cells;
    std::istringstream row(l.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() >= 3) lists.hereticLineSpecials[std::stoi(cells[0])] = cells[1] + " " + cells[2];
    if (cells.size() >= 4) lists.hexenSuggestions[std::stoi(cells[0])] = cells[3];
  }
  lists.hereticThingNames = thingNames(kHereticThingsText, 3);
  lists.hexenThingNames = thingNames(kHexenThingsText, 4);
  return lists;
}

// The group of lumps before the first map marker, when nothing was found
// there (found: a thing, name or sector special the conversion changed).
bool isEmptyUnnamed(const MapFindings& m, bool found) {
  return m.marker.empty() && m.lines == 0 && m.landings == 0 && !found;
}

class ReportObserver final : public ConversionObserver {
 public:
  explicit ReportObserver(Report& report) : report_(report) { startGroup(); }

  void tables(const ConversionTables& tables) override {
    tables_ = &tables;
    report_.defaultTexture = tables.defaultTexture;
    report_.defaultFlat = tables.defaultFlat;
    report_.defaultThing = tables.defaultThing;
    for (Warning& w : checkTables(tables, referenceLists())) report_.warnings.push_back(std::move(w));
  }

  void lump(std::int64_t entry, LumpClass cls, const LumpName& name) override {
    MapEvents& e = events();
    switch (cls) {
      case LumpClass::mapMarker:
        // Findings before the first marker stay in an unnamed map, dropped when empty.
        if (isEmptyUnnamed(current(), unnamedFound_)) {
          report_.maps.pop_back();
          events_.pop_back();
        }
        startGroup();
        current().marker = nameToString(name);
        current().hexenMarker = nameToString(mapMarkerName(name));
        markers_.push_back(name);
        markerEntries_.push_back(entry);
        return;
      case LumpClass::things:
        if (e.thingsEntry == 0) e.thingsEntry = entry;
        break;
      case LumpClass::linedefs:
        if (e.linedefsEntry == 0) e.linedefsEntry = entry;
        break;
      case LumpClass::sectors:
        if (e.sectorsEntry == 0) e.sectorsEntry = entry;
        break;
      default:
        break;
    }
    entry_ = entry;
  }

  void thing(std::int64_t index, const HereticThing& in, const HexenThing& out) override {
    if (!hasThing(*tables_, in.type) || !hexenHasThing(lists(), out.type)) found();
    events().things.push_back({entry_, index, in, out});
  }

  void landings(std::span<const TeleportLanding> table) override {
    MapFindings& map = current();
    MapEvents& e = events();
    map.landings += static_cast<std::int64_t>(table.size());
    std::set<std::int16_t> seen;
    for (const TeleportLanding& l : table) {
      const bool first = entry_ == e.thingsEntry;
      if (!seen.insert(l.tid).second && first) e.reusedLandings.push_back(l.thingIndex);
      if (l.sector < 0) {
        ++map.unresolvedLandings;
        if (first) e.unresolvedLandings.push_back(l.thingIndex);
      }
    }
  }

  void line(std::int64_t index, const HereticLinedef& in, const HexenLinedef& out, const SpecialTranslation& special) override {
    MapFindings& map = current();
    MapEvents& e = events();
    ++map.lines;
    if (entry_ == e.linedefsEntry) e.hexenLines.push_back(out);
    LineEvent event{{entry_, index}, in, special.outcome, special.door, false, false};
    if (special.outcome == SpecialOutcome::translated) {
      event.wideTag = special.rule->arg1 == ArgSource::tag && !fitsByte(in.tag);
      event.wideDoorTag = special.door && !fitsByte(special.door->tag);
    }
    if (in.special != 0) e.lines.push_back(event);
  }

  void sidedef(std::int64_t index, const Sidedef& in, const Sidedef& out) override {
    // In the order of TextureSlot.
    const LumpName* ins[] = {&in.upperTexture, &in.middleTexture, &in.lowerTexture};
    const LumpName* outs[] = {&out.upperTexture, &out.middleTexture, &out.lowerTexture};
    for (int i = 0; i < 3; ++i) {
      const std::string heretic = nameToString(*ins[i]), hexen = nameToString(*outs[i]);
      const bool defaulted = !hasTexture(*tables_, *ins[i]);
      const bool missing = !hexenHasTexture(lists(), hexen);
      if (defaulted || missing) found();
      if (defaulted || missing) events().textures.push_back({{entry_ - kSidedefsFromLinedefs, index}, i, heretic, hexen});
    }
  }

  void sector(std::int64_t index, const Sector& in, const Sector& out) override {
    MapEvents& e = events();
    if (entry_ == e.sectorsEntry) e.hexenFloors.push_back(out.floorFlat);
    if (entry_ == e.sectorsEntry) e.hexenTags.push_back(out.tag);
    const LumpName* ins[] = {&in.floorFlat, &in.ceilingFlat};
    const LumpName* outs[] = {&out.floorFlat, &out.ceilingFlat};
    for (int i = 0; i < 2; ++i) {
      const std::string heretic = nameToString(*ins[i]), hexen = nameToString(*outs[i]);
      const bool defaulted = !hasFlat(*tables_, *ins[i]);
      const bool missing = !hexenHasFlat(lists(), hexen);
      if (defaulted || missing) found();
      if (defaulted || missing) e.flats.push_back({{entry_ - kSectorsFromLinedefs, index}, i, heretic, hexen});
    }
    if (in.special != 0) found();
  }

  // Locates every map's findings in the source's geometries; with a finished
  // map's records (by marker entry), only what still stands in them.
  void locate(const MapGeometries& geometries, const std::map<std::int64_t, FinishedRecords>& finished) {
    const auto sharedMarkers = sharedMarkerGroups(markers_, markerEntries_);
    // Maps that share their lumps share their sector places too.
    SectorPlaces places;
    const std::vector<LumpName> hereticMaps = oneMarkerPerHereticMap(markers_);
    LocateContext context{tables_,       &lists(), markers_, markerEntries_, &geometries,
                          &sharedMarkers, &places,  hereticMaps};
    std::size_t marker = 0;
    for (std::size_t i = 0; i < report_.maps.size(); ++i) {
      MapFindings& m = report_.maps[i];
      const bool named = !m.marker.empty();
      const LumpName name = named ? markers_[marker] : LumpName{};
      const std::int64_t entry = named ? markerEntries_[marker] : 0;
      const auto records = finished.find(entry);
      LocatedMap located =
          locateFindings(events_[i], name, entry, context, records == finished.end() ? nullptr : &records->second);
      m.findings = std::move(located.findings);
      m.linedefsEntry = events_[i].linedefsEntry;
      marker += named;
      events_[i] = {};
    }
  }

  // Drops the unnamed group before the first map when nothing was found there.
  void dropEmptyUnnamed() {
    if (!report_.maps.empty() && isEmptyUnnamed(report_.maps.front(), unnamedFound_)) {
      report_.maps.erase(report_.maps.begin());
      events_.erase(events_.begin());
    }
  }

 private:
  static bool fitsByte(std::int16_t tag) { return tag >= 0 && tag <= 255; }
  // Something the conversion changed, which keeps the unnamed group.
  void found() {
    if (current().marker.empty()) unnamedFound_ = true;
  }
  void startGroup() {
    report_.maps.emplace_back();
    events_.emplace_back();
  }
  MapFindings& current() { return report_.maps.back(); }
  MapEvents& events() { return events_.back(); }
  static const ReferenceLists& lists() { return referenceLists(); }

  Report& report_;
  std::vector<MapEvents> events_;  // beside report_.maps
  std::vector<LumpName> markers_;
  std::vector<std::int64_t> markerEntries_;
  std::int64_t entry_ = 0;  // the lump being converted
  bool unnamedFound_ = false;  // in the group before the first marker
  const ConversionTables* tables_ = nullptr;  // set once the run has loaded them
};

// Discards the converters' progress lines.
class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

template <typename Map>
std::int64_t total(const Map& m) {
  std::int64_t n = 0;
  for (const auto& [key, count] : m) n += count;
  return n;
}

template <typename Container>
std::int64_t entries(const Container& c) {
  return static_cast<std::int64_t>(c.size());
}

// "1 line", "2 lines".
std::string count(std::int64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string hereticLineSpecial(std::int16_t special) {
  auto it = referenceLists().hereticLineSpecials.find(special);
  return it == referenceLists().hereticLineSpecials.end() ? "not a Heretic special" : it->second;
}

}  // namespace

std::string hereticLineSpecialText(std::int16_t special) {
  auto it = referenceLists().hereticLineSpecials.find(special);
  if (it == referenceLists().hereticLineSpecials.end()) return "special " + std::to_string(special) + " (not a Heretic special)";
  // Scrollers have no trigger: their row reads "- scroll texture left (set
  // up at load)", which a scroller's finding says in its own words.
  std::string what = it->second;
  if (what.starts_with("- ")) what.erase(0, 2);
  if (const auto at = what.find(" (set up at load)"); at != std::string::npos) what.erase(at);
  return "special " + std::to_string(special) + " (" + what + ")";
}

std::string hereticThingText(std::int16_t type) {
  const auto& names = referenceLists().hereticThingNames;
  const auto it = names.find(type);
  return "type " + std::to_string(type) + (it == names.end() ? std::string() : " (" + it->second + ")");
}

std::string hexenThingText(std::int16_t type) {
  const auto& names = referenceLists().hexenThingNames;
  const auto it = names.find(type);
  return "type " + std::to_string(type) + (it == names.end() ? std::string() : " (" + it->second + ")");
}


namespace {

// The summary's count of a kind of located finding.
std::int64_t counted(const MapFindings& m, FindingKind kind) { return kindCounts(m)[static_cast<std::size_t>(kind)]; }

}  // namespace

FindingCounts kindCounts(const MapFindings& m) {
  FindingCounts counts{};
  for (const Finding& f : m.findings) counts[static_cast<std::size_t>(f.kind)] += f.count;
  return counts;
}

FindingLists findingLists(const MapFindings& m) {
  FindingLists out;
  // A line several findings name is one line of the conversion.
  std::set<std::string> lines;  // by location
  for (const Finding& f : m.findings) {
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
      default: break;
    }
    for (const FindingPlace& p : f.places) {
      if (p.kind != PlaceKind::line) continue;
      const LineOutcome& o = p.outcome;
      if (!o.untranslated && !o.inert && !o.wideTag && !o.wideDoorTag) continue;
      if (!lines.insert(placeLocationText(p)).second) continue;
      if (o.wideTag) out.wideTags.push_back({p.line.index, p.line.special, *o.wideTag, false});
      if (o.wideDoorTag) out.wideTags.push_back({p.line.index, p.line.special, *o.wideDoorTag, true});
      if (o.untranslated) ++out.unknownSpecials[p.line.special];
      if (o.inert) {
        const bool door = *o.inert == InertReason::noBackSide || *o.inert == InertReason::outsideLump ||
                          *o.inert == InertReason::noTagLeft;
        (door ? out.inertDoors : out.inertTeleports).push_back({p.line.index, p.line.special, p.line.tag, *o.inert});
      }
    }
  }
  for (auto* inert : {&out.inertTeleports, &out.inertDoors})
    std::stable_sort(inert->begin(), inert->end(), [](const InertLine& a, const InertLine& b) { return a.line < b.line; });
  std::stable_sort(out.wideTags.begin(), out.wideTags.end(),
                   [](const WideTag& a, const WideTag& b) { return a.line < b.line; });
  return out;
}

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

const ReferenceLists& referenceLists() {
  static const ReferenceLists lists = loadReferenceLists();
  return lists;
}

bool hexenHasTexture(const ReferenceLists& lists, const std::string& name) {
  return name == "-" || lists.hexenTextures.contains(name);
}
bool hexenHasFlat(const ReferenceLists& lists, const std::string& name) { return lists.hexenFlats.contains(name); }
bool hexenHasThing(const ReferenceLists& lists, std::int16_t type) { return lists.hexenThings.contains(type); }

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

bool anythingStands(const Report& report) {
  if (!report.warnings.empty()) return true;
  for (const MapFindings& m : report.maps)
    for (const Finding& f : m.findings)
      if (f.count != 0) return true;
  return false;
}

namespace {

// The records of the lump at the entry, as stored; none past the directory.
std::vector<std::uint8_t> lumpBytes(WadFiles& wad, std::int64_t entry) {
  const LumpEntry e = sourceEntry(wad, entry);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(e.size, 0)));
  if (!bytes.empty()) readInput(wad, e.filePos, bytes, Where::readLumpData);
  return bytes;
}

// The source's maps as stored, before the conversion writes door tags into
// its working copy: one geometry per LINEDEFS entry the converters use.
MapGeometries sourceGeometries(WadFiles& wad) {
  std::set<std::int64_t> bases;
  for (std::int64_t entry = 1; entry <= lumpCount(wad); ++entry) {
    switch (classifyLump(sourceEntry(wad, entry).name)) {
      case LumpClass::linedefs: bases.insert(entry); break;
      case LumpClass::sidedefs: bases.insert(entry - kSidedefsFromLinedefs); break;
      case LumpClass::sectors: bases.insert(entry - kSectorsFromLinedefs); break;
      default: break;
    }
  }
  // Entries whose lumps (and nodes) lie at the same places with the same
  // sizes are one geometry, read and decoded once.
  using Span = std::pair<std::int64_t, std::int64_t>;
  std::map<std::array<Span, 7>, std::shared_ptr<const MapGeometry>> byLumps;
  MapGeometries geometries;
  for (std::int64_t base : bases) {
    // The nodes only where the node builder left them in Heretic's order.
    auto named = [&](std::int64_t entry, const char* name) {
      return entry >= 1 && entry <= lumpCount(wad) && upperCase(nameToString(sourceEntry(wad, entry).name)) == name;
    };
    const std::int64_t entries[] = {base,
                                    base + kSidedefsFromLinedefs,
                                    base + kVertexesFromThings - kLinedefsFromThings,
                                    base + kSectorsFromLinedefs,
                                    named(base + kSegsFromLinedefs, "SEGS") ? base + kSegsFromLinedefs : -1,
                                    named(base + kSubsectorsFromLinedefs, "SSECTORS") ? base + kSubsectorsFromLinedefs : -1,
                                    named(base + kNodesFromLinedefs, "NODES") ? base + kNodesFromLinedefs : -1};
    constexpr std::size_t kLumps = std::size(entries);
    std::array<Span, kLumps> key;
    for (std::size_t i = 0; i < kLumps; ++i) {
      const bool inDirectory = entries[i] >= 1 && entries[i] <= lumpCount(wad);
      const LumpEntry e = inDirectory ? sourceEntry(wad, entries[i]) : LumpEntry{};
      key[i] = {inDirectory ? e.filePos : -1, inDirectory ? e.size : 0};
    }
    auto& geometry = byLumps[key];
    if (!geometry) {
      std::vector<std::uint8_t> lumps[kLumps];
      for (std::size_t i = 0; i < kLumps; ++i)
        if (entries[i] >= 1) lumps[i] = lumpBytes(wad, entries[i]);
      geometry = std::make_shared<const MapGeometry>(
          buildMapGeometry(MapLumps{lumps[2], lumps[0], lumps[1], lumps[3], lumps[4], lumps[5], lumps[6]}));
    }
    geometries.emplace(base, geometry);
  }
  return geometries;
}

// The finished PWAD, read by kolvard-report --finished.
constexpr InputLocations kReportFinishedLocations{Where::openReportFinished, Where::sizeReportFinished,
                                                  Where::seekReportFinished, Where::readReportFinished,
                                                  Where::closeReportFinished};

// Each map's finished records by its marker's source entry (from 1); the
// refusal when the finished PWAD is not a finish of the source.
std::map<std::int64_t, FinishedRecords> finishedRecords(FileSystem& files, const std::string& path,
                                                        std::span<const LumpEntry> source, std::string& refusal,
                                                        bool& mapInfo) {
  std::map<std::int64_t, FinishedRecords> out;
  WadInput finished = openWadInput(files, path, kReportFinishedLocations);
  mapInfo = finished.problem.empty() && hasMapInfo(finished.directory);
  if (!finished.problem.empty()) {
    refusal = "The finished pwad is not a WAD file: " + finished.problem + ".";
  } else if (const auto mismatch = finishedMismatch(source, finished.directory)) {
    refusal = "The finished pwad is not a finish of this source: " + *mismatch + ".";
  } else {
    for (const MapPlace& p : mapPlaces(source)) {
      if (!p.inHereticOrder) continue;  // kolvard-finish leaves such a map as converted
      auto lump = [&](std::size_t after) { return readLump(files, finished, finished.directory[p.converted + after]); };
      out[static_cast<std::int64_t>(p.source) + 1] = {decodeRecords<HexenThing>(lump(kThingsAfterMarker)),
                                                      decodeRecords<HexenLinedef>(lump(kLinedefsAfterMarker)),
                                                      decodeRecords<Sector>(lump(kSectorsAfterMarker)),
                                                      lump(kBehaviorAfterMarker)};
    }
  }
  closeWadInput(files, finished);
  return out;
}

}  // namespace

Report buildReport(FileSystem& files, const std::string& source) {
  std::string refusal;
  return buildReport(files, ReportRequest{source, ""}, refusal);
}

Report buildReport(FileSystem& files, const ReportRequest& request, std::string& refusal) {
  Report report;
  report.source = request.source;
  report.finished = request.finished;
  SilentConsole silent;
  std::map<std::int64_t, FinishedRecords> finished;
  {
    // The source as stored, checked and read before the conversion runs.
    WadFiles stored{files, silent, {}, {}};
    openInputWad(stored, request.source);
    report.warnings = checkSource(stored, request.source);
    report.geometries = sourceGeometries(stored);
    bool finishedMapInfo = false;
    if (!request.finished.empty())
      finished = finishedRecords(files, request.finished, stored.input.directory, refusal, finishedMapInfo);
    // The MAPINFO kolvard-finish wrote stands in the finished PWAD.
    if (finishedMapInfo)
      std::erase_if(report.warnings, [](const Warning& w) { return w.kind == WarningKind::noMapInfo; });
    closeInputWad(stored);
    if (!refusal.empty()) return Report{};
  }
  ReportObserver observer(report);
  RunContext run(files, silent, observer);
  convertWad(run, request.source, "target");
  observer.dropEmptyUnnamed();
  observer.locate(report.geometries, finished);
  return report;
}

namespace {

// Places a finding shows in the text without --all.
constexpr std::size_t kHandful = 5;

// The kinds of finding, worst grade first, in their order within a grade.
std::vector<FindingKind> kindsWorstFirst() {
  std::vector<FindingKind> kinds;
  for (const FindingKindInfo& k : findingKinds()) kinds.push_back(k.kind);
  std::stable_sort(kinds.begin(), kinds.end(), [](FindingKind a, FindingKind b) {
    return findingKindInfo(a).grade < findingKindInfo(b).grade;
  });
  return kinds;
}

// Rows "words  count" of a map's kinds of finding that count.
std::vector<std::vector<std::string>> summaryRows(const FindingCounts& counts) {
  std::vector<std::vector<std::string>> rows;
  for (const FindingKind kind : kindsWorstFirst())
    if (const std::int64_t n = counts[static_cast<std::size_t>(kind)]; n != 0)
      rows.push_back({std::string(findingKindInfo(kind).words), std::to_string(n)});
  return rows;
}

std::string warningItemText(const WarningItem& item) {
  if (item.entry > 0) return "entry " + std::to_string(item.entry) + " \"" + shownText(item.name) + "\": " + item.what;
  return item.section + " " + shownText(item.name) + "=" + shownText(item.hexen) + " (" + item.what + ")";
}

// Writes the lines of a list of places: a handful, then how many more.
template <typename Item, typename Show>
void appendPlaces(std::string& out, const std::vector<Item>& items, bool all, std::size_t indent, Show show) {
  const std::size_t shown = all ? items.size() : std::min(items.size(), kHandful);
  for (std::size_t i = 0; i < shown; ++i) appendWrapped(out, show(items[i]), indent, 4);
  if (shown < items.size())
    appendWrapped(out, "and " + std::to_string(items.size() - shown) + " more (--all lists them)", indent);
}

void appendFinding(std::string& out, const Finding& f, bool all) {
  appendWrapped(out, "- " + f.title, 2, 2);
  appendPlaces(out, f.places, all, 6, [](const FindingPlace& p) {
    return placeText(p) + (p.fix.empty() ? std::string() : "; fix: " + p.fix);
  });
  const std::string by = fixByText(f.by);
  appendWrapped(out, "Fix: " + f.fix + (by.empty() ? "" : " " + by), 4);
  for (const std::string& note : f.notes) appendWrapped(out, "Note: " + note + ".", 4);
}

}  // namespace

std::string reportText(const Report& report, bool all) {
  std::string out;
  const std::string defaultTexture = shownText(nameToString(report.defaultTexture));
  const std::string defaultFlat = shownText(nameToString(report.defaultFlat));
  appendWrapped(out, "Conversion report for " + shownText(report.source) +
                         (report.finished.empty() ? "" : ", what still stands in " + shownText(report.finished)),
                0);
  out += kLineEnd;
  if (!report.warnings.empty()) {
    appendWrapped(out, "Warnings:", 0);
    for (const Warning& w : report.warnings) {
      appendWrapped(out, "! " + shownText(w.text), 2);
      appendPlaces(out, w.items, all, 6, warningItemText);
      appendWrapped(out, "To do: " + w.fix, 4);
    }
    out += kLineEnd;
  }
  for (const MapFindings& m : report.maps) {
    appendWrapped(out, "Map " + (m.marker.empty() ? std::string("(lumps before the first map)")
                                                  : shownText(m.marker) + " (becomes " + m.hexenMarker + ")") + ":",
                  0);
    // Worst first, under the heading of each grade.
    std::optional<Grade> grade;
    for (const Finding& f : m.findings) {
      if (findingKindInfo(f.kind).grade != grade) {
        grade = findingKindInfo(f.kind).grade;
        appendWrapped(out, std::string(gradeWords(*grade)) + ":", 2);
      }
      appendFinding(out, f, all);
    }
    const auto rows = summaryRows(kindCounts(m));
    if (rows.empty()) {
      appendWrapped(out, "Summary: nothing to do.", 2);
    } else {
      appendWrapped(out, "Summary:", 2);
      appendTable(out, rows, 4);
    }
    out += kLineEnd;
  }
  // The total: how often each finding stands and in how many maps.
  std::vector<std::vector<std::string>> rows;
  FindingCounts total{}, maps{};
  for (const MapFindings& m : report.maps) {
    const FindingCounts counts = kindCounts(m);
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      total[k] += counts[k];
      maps[k] += counts[k] != 0;
    }
  }
  for (const FindingKind kind : kindsWorstFirst()) {
    const auto k = static_cast<std::size_t>(kind);
    if (total[k] != 0)
      rows.push_back({std::string(findingKindInfo(kind).words), std::to_string(total[k]), std::to_string(maps[k])});
  }
  const std::string over = "Total over " + count(static_cast<std::int64_t>(report.maps.size()), "map");
  if (rows.empty()) {
    appendWrapped(out, over + ": nothing to do" + (report.warnings.empty() ? "." : " beyond the warnings."), 0);
  } else {
    appendWrapped(out, over + ":", 0);
    rows.insert(rows.begin(), {"", "count", "maps"});
    appendTable(out, rows, 2);
  }
  return out;
}

namespace {

using nlohmann::ordered_json;

ordered_json pointJson(const std::optional<MapPoint>& p) {
  return p ? ordered_json{{"x", p->x}, {"y", p->y}} : ordered_json(nullptr);
}

ordered_json placeJson(const FindingPlace& p) {
  ordered_json o = ordered_json::object();
  switch (p.kind) {
    case PlaceKind::line:
      o = {{"kind", "line"},        {"index", p.line.index},     {"v1", pointJson(p.line.v1)},
           {"v2", pointJson(p.line.v2)}, {"special", p.line.special}, {"tag", p.line.tag}};
      break;
    case PlaceKind::sector:
      o = {{"kind", "sector"},
           {"index", p.sector.index},
           {"tag", p.sector.tag ? ordered_json(*p.sector.tag) : ordered_json(nullptr)},
           {"inside", pointJson(p.sector.inside)},
           {"box", p.sector.box ? ordered_json{{"min", pointJson(p.sector.box->min)}, {"max", pointJson(p.sector.box->max)}}
                                : ordered_json(nullptr)}};
      break;
    case PlaceKind::sidedef:
      o = {{"kind", "sidedef"}, {"index", p.side.index}, {"line", p.side.line}, {"slot", slotText(p.side.slot)}};
      break;
    case PlaceKind::thing:
      o = {{"kind", "thing"}, {"index", p.thing.index}, {"type", p.thing.type}, {"x", p.thing.at.x}, {"y", p.thing.at.y}};
      break;
    case PlaceKind::lump:
      o = {{"kind", "lump"}, {"entry", p.entry}, {"name", p.lump}};
      break;
  }
  o["text"] = placeLocationText(p);
  o["detail"] = p.detail;
  o["fix"] = p.fix;
  return o;
}

// Every string of the document as shownText shows it: names, paths and
// table entries from outside reach a terminal that shows the JSON as "?",
// as in the text, never as an escaped control character.
void showStrings(ordered_json& j) {
  if (j.is_string()) {
    std::string& s = j.get_ref<std::string&>();
    s = shownText(s);
  } else if (j.is_structured()) {
    for (auto& element : j) showStrings(element);
  }
}

ordered_json findingsJson(const std::vector<Finding>& findings) {
  ordered_json a = ordered_json::array();
  for (const Finding& f : findings) {
    ordered_json places = ordered_json::array();
    for (const FindingPlace& p : f.places) places.push_back(placeJson(p));
    a.push_back({{"kind", findingKey(f.kind)},
                 {"grade", gradeKey(findingKindInfo(f.kind).grade)},
                 {"title", f.title},
                 {"fix", f.fix},
                 {"by", fixByKey(f.by)},
                 {"notes", f.notes},
                 {"count", f.count},
                 {"places", places}});
  }
  return a;
}

}  // namespace

std::string reportJson(const Report& report) {
  std::string out;
  writeReportJson(report, [&out](std::string_view piece) { out += piece; });
  return out;
}

void writeReportJson(const Report& report, const std::function<void(std::string_view)>& write) {
  // The places each kind counts, by its key, for the kinds that count.
  auto kindsJson = [](const FindingCounts& counts) {
    ordered_json o = ordered_json::object();
    for (const FindingKindInfo& k : findingKinds())
      if (const std::int64_t n = counts[static_cast<std::size_t>(k.kind)]; n != 0) o[std::string(k.key)] = n;
    return o;
  };
  FindingCounts totalKinds{};
  for (const MapFindings& m : report.maps) {
    const FindingCounts counts = kindCounts(m);
    for (std::size_t k = 0; k < kFindingKindCount; ++k) totalKinds[k] += counts[k];
  }
  auto summaryJson = [](const Summary& s) {
    ordered_json o = ordered_json::object();
    for (const SummaryField& f : kSummaryFields) o[f.key] = s.*f.member;
    return o;
  };
  ordered_json warnings = ordered_json::array();
  for (const Warning& w : report.warnings) {
    ordered_json items = ordered_json::array();
    for (const WarningItem& item : w.items) {
      ordered_json i = ordered_json::object();
      if (item.entry > 0) i["entry"] = item.entry;
      if (!item.section.empty()) i["section"] = item.section;
      i["name"] = shownText(item.name);
      if (!item.section.empty()) i["hexen"] = shownText(item.hexen);
      i["what"] = item.what;
      items.push_back(i);
    }
    warnings.push_back({{"kind", warningKey(w.kind)}, {"text", w.text}, {"fix", w.fix}, {"items", items}});
  }
  auto named = [](const std::map<std::string, std::int64_t>& m) {
    ordered_json a = ordered_json::array();
    for (const auto& [name, n] : m) a.push_back({{"name", shownText(name)}, {"count", n}});
    return a;
  };
  auto numbered = [](const std::map<std::int16_t, std::int64_t>& m, const char* key) {
    ordered_json a = ordered_json::array();
    for (const auto& [number, n] : m) a.push_back({{key, number}, {"count", n}});
    return a;
  };
  auto inert = [](const std::vector<InertLine>& v) {
    ordered_json a = ordered_json::array();
    for (const InertLine& l : v) a.push_back({{"line", l.line}, {"special", l.special}, {"tag", l.tag}, {"reason", reasonKey(l.reason)}});
    return a;
  };
  // Each map is laid out on its own, as the whole document would lay it out,
  // and written at once, so that only one map's tree is held at a time.
  auto mapText = [&](const MapFindings& map) {
    const FindingLists m = findingLists(map);
    ordered_json missing = ordered_json::array();
    for (const auto& [name, n] : m.missingTextures)
      missing.push_back({{"kind", "texture"}, {"name", shownText(name)}, {"count", n}});
    for (const auto& [name, n] : m.missingFlats) missing.push_back({{"kind", "flat"}, {"name", shownText(name)}, {"count", n}});
    for (const auto& [type, n] : m.missingThings) missing.push_back({{"kind", "thing"}, {"type", type}, {"count", n}});
    ordered_json unknown = ordered_json::array();
    for (const auto& [special, n] : m.unknownSpecials)
      unknown.push_back({{"special", special}, {"count", n}, {"heretic", hereticLineSpecial(special)}});
    ordered_json cleared = ordered_json::array();
    for (const auto& [special, n] : m.clearedSectorSpecials)
      cleared.push_back({{"special", special}, {"count", n}, {"heretic", sectorFacts(special).heretic}});
    ordered_json wide = ordered_json::array();
    for (const WideTag& t : m.wideTags)
      wide.push_back({{"line", t.line}, {"special", t.special}, {"tag", t.tag},
                      {"argument", static_cast<std::uint16_t>(t.tag) & 0xFF}, {"door", t.door}});
    ordered_json out = {{"marker", shownText(map.marker)},
                              {"hexenMarker", shownText(map.hexenMarker)},
                              {"lines", map.lines},
                              {"landings", map.landings},
                              {"unresolvedLandings", map.unresolvedLandings},
                              {"defaultThings", numbered(m.defaultThings, "type")},
                              {"defaultTextures", named(m.defaultTextures)},
                              {"defaultFlats", named(m.defaultFlats)},
                              {"missingInHexen", missing},
                              {"unknownSpecials", unknown},
                              {"inertTeleports", inert(m.inertTeleports)},
                              {"inertDoors", inert(m.inertDoors)},
                              {"clearedSectorSpecials", cleared},
                              {"wideTags", wide},
                              {"reusedLandingIds", m.reusedLandingIds},
                              {"findings", findingsJson(map.findings)},
                              {"summary", summaryJson(summarise(map))},
                              {"kinds", kindsJson(kindCounts(map))}};
    showStrings(out);
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  ordered_json doc = {{"version", kReportJsonVersion},
                            {"source", report.source},
                            {"finished", report.finished.empty() ? ordered_json(nullptr) : ordered_json(report.finished)},
                            {"defaults",
                             {{"texture", shownName(report.defaultTexture)},
                              {"flat", shownName(report.defaultFlat)},
                              {"thing", report.defaultThing}}},
                            {"warnings", warnings},
                            {"maps", ordered_json::array()},
                            {"total", summaryJson(summarise(report))},
                            {"totalKinds", kindsJson(totalKinds)}};
  showStrings(doc);
  const std::string whole = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // No string holds a line end, so the empty maps array is found only there.
  const std::string empty = "\n  \"maps\": [],";
  const std::size_t at = whole.find(empty);
  if (report.maps.empty() || at == std::string::npos) {
    write(whole);
    return;
  }
  write(std::string_view(whole).substr(0, at));
  write("\n  \"maps\": [");
  for (std::size_t i = 0; i < report.maps.size(); ++i) {
    std::string text = mapText(report.maps[i]);
    std::string indented = i == 0 ? "\n    " : ",\n    ";
    indented.reserve(text.size() + text.size() / 8);
    for (std::size_t from = 0;;) {
      const std::size_t end = text.find('\n', from);
      indented.append(text, from, end == std::string::npos ? std::string::npos : end + 1 - from);
      if (end == std::string::npos) break;
      indented += "    ";
      from = end + 1;
    }
    write(indented);
  }
  write("\n  ],");
  write(std::string_view(whole).substr(at + empty.size()));
}

namespace {

// Whether the page would overwrite none of the files the report reads (the
// source, the table, the finished PWAD); says so when it would.
bool checkPagePath(FileSystem& files, Console& console, const std::string& page, const ReportRequest& request) {
  // Also kolvard's working copy, which a run in this directory may hold.
  const std::pair<std::string, const char*> read[] = {{request.source, "the source_wad"},
                                                      {kTableFileName, "the table HEXEN.CS"},
                                                      {request.finished, "the finished_wad"},
                                                      {kWorkingCopy, "kolvard's working copy $TMPWAD$.WAD"}};
  for (const auto& [path, what] : read) {
    if (!path.empty() && files.sameFile(page, path)) {
      refuse(console, "kolvard-report: the page " + page + " would overwrite " + what + ".");
      return false;
    }
  }
  return true;
}

}  // namespace

int runReport(FileSystem& files, Console& console, const std::vector<std::string>& arguments, FileSystem* pages) {
  const ParsedOptions parsed = parseReportOptions(arguments);
  if (!parsed.options) {
    refuse(console, "kolvard-report: " + parsed.error);
    console.line(reportHelp().front());
    console.line("Try 'kolvard-report --help' for more.");
    return kRefused;
  }
  const ReportOptions& o = *parsed.options;
  if (o.help) {
    for (const std::string& line : reportHelp()) console.line(line);
    return 0;
  }
  if (o.version) {
    console.line(reportVersion());
    return 0;
  }
  const std::string source = normalisePath(o.source);
  if (!checkSourceExists(files, console, source)) return kRefused;
  const std::string finished = o.finished.empty() ? std::string() : normalisePath(o.finished);
  if (!finished.empty() && !files.exists(finished)) return refuse(console, "Your finished pwad does not exist.");
  FileSystem& pageFiles = pages != nullptr ? *pages : files;
  if (!o.html.empty() && !checkPagePath(pageFiles, console, o.html, {source, finished})) return kRefused;
  bool stands = false;
  std::string refusal;
  const int code = runOnConsole(console, [&] {
    const Report report = buildReport(files, ReportRequest{source, finished}, refusal);
    if (!refusal.empty()) return;
    // The page first: a failure to write it ends the run before any report.
    if (!o.html.empty()) writePage(pageFiles, o.html, report);
    if (o.json) writeReportJson(report, [&console](std::string_view piece) { console.write(piece); });
    else console.write(reportText(report, o.all));
    stands = anythingStands(report);
  });
  if (code == 0 && !refusal.empty()) return refuse(console, refusal);
  return code == 0 && o.strict && stands ? kFindingsStand : code;
}

}  // namespace kolvard
