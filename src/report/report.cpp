// The report built: the conversion's own converters run over the source,
// writing nothing, with an observer that keeps what each map's findings are
// made of; then every map's findings located.
#include "report/report.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "convert/convert_wad.h"
#include "convert/linedefs.h"
#include "convert/lumps.h"
#include "convert/output_shape.h"
#include "convert/translate.h"
#include "facts/facts.h"
#include "program/program.h"
#include "report/locate_findings.h"
#include "wad/map_access.h"
#include "wad/wad_input.h"

namespace kolvard {

namespace {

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
}  // namespace kolvard
