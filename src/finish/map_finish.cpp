/*
 * Turns one map's converted lumps into finished ones and words the result for the listing. The
 * source lumps become geometry, mapFacts draws findings from that and the converted records, and
 * the findings are then applied one by one to a copy of the converted lumps, passing over records
 * edited after conversion. Scripts come last, since they build on the sectors and things already
 * fixed. The listing reads the same result afterwards, so its geometry and facts must still be
 * filled at that point.
 */
#include "finish/map_finish.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "convert/lumps.h"
#include "text/layout.h"
#include "text/text.h"

namespace kolvard {

namespace {

// Overwrites one record in place and leaves the bytes of its neighbours alone. The index is not
// checked here: callers bound it by the record count first.
template <typename Record>
void encodeAt(const Record& record, Bytes& bytes, std::size_t index) {
  encode(record, std::span<std::uint8_t, Record::kSize>(bytes.data() + index * Record::kSize, Record::kSize));
}


}  // namespace


// Also the blank start of finishMap, which passes an empty reason: a non-empty one makes mapText
// print that reason and nothing else for the map.
MapResult skippedMap(const LumpName& marker, std::string why) {
  MapResult out;
  out.marker = nameToString(marker);
  out.hexenMarker = nameToString(mapMarkerName(marker));
  out.skipped = std::move(why);
  return out;
}

namespace {

// The lights, door timers and boss floors Heretic starts by itself, started by
// the scripts compiled behind kolvard's in the map's BEHAVIOR, with the
// sector tags and thing specials the scripts name.
void finishScripts(MapResult& out, const Bytes& convertedBehavior) {
  // finishMap copied the converted BEHAVIOR in with the other lumps. Empty means "unchanged" to
  // the caller, which replaces the lump only when this holds bytes.
  out.finished.behavior.clear();
  const ScriptPlan& plan = out.facts.scripts;
  // Lights that need no script call are counted before the early return, so they show up even when
  // the plan has nothing to compile.
  for (const SectorScript& s : plan.sectors)
    if (s.reason.empty() && s.hereticSpecial != 4 && s.calls.empty()) ++out.fixed[FixKind::lights];
  if (!plan.any()) return;
  const auto behavior = finishedBehavior(plan, convertedBehavior);
  if (!behavior) {
    // Without a script, findings that relied on one must not be listed as started by it. Clearing
    // the text moves such a sector to "Not fixed", provided it has no Hexen special either;
    // sectors whose plan has no calls keep their text.
    out.facts.notes.push_back("the converted BEHAVIOR is not kolvard's script lump: no script is added");
    std::map<std::int64_t, bool> needsScript;
    for (const SectorScript& s : plan.sectors) needsScript[s.sector] = !s.calls.empty();
    for (SectorFinding& f : out.facts.sectors)
      if (!f.script.empty() && needsScript[f.sector]) {
        f.reason = "no script: the converted BEHAVIOR takes none";
        f.script.clear();
      }
    if (out.facts.scripts.boss) out.facts.scripts.boss->reason = "the converted BEHAVIOR takes no script";
    return;
  }
  out.finished.behavior = *behavior;
  // Decoded from the finished lumps, not the converted ones: starting from the latter would undo
  // the specials and options finishMap has just written.
  std::vector<Sector> sectors = decodeRecords<Sector>(out.finished.sectors);
  std::vector<HexenThing> things = decodeRecords<HexenThing>(out.finished.things);
  applyScriptPlan(plan, sectors, things);
  for (std::size_t i = 0; i < sectors.size(); ++i) encodeAt(sectors[i], out.finished.sectors, i);
  for (std::size_t i = 0; i < things.size(); ++i) encodeAt(things[i], out.finished.things, i);
  for (const SectorScript& s : plan.sectors) {
    // Sectors without calls were counted above, and those with a reason got no script, so no
    // sector script is counted twice.
    if (!s.reason.empty() || s.calls.empty()) continue;
    if (s.hereticSpecial == 10 || s.hereticSpecial == 14) ++out.fixed[FixKind::doorTimers];
    else ++out.fixed[FixKind::lights];
  }
  if (plan.boss && plan.boss->scripted()) ++out.fixed[FixKind::bossFloors];
}

}  // namespace

// Facts are drawn while every record still has its converted value; fixes start only after
// mapFacts returns. Each fix is made on the decoded record and encoded back at the same index, and
// is counted under its kind for the listing.
MapResult finishMap(const LumpName& marker, std::span<const LumpName> markers, const KeyLocks& locks,
                    const SourceMapLumps& source, const ConvertedMapLumps& converted, const EditedRecords& edited) {
  MapResult out = skippedMap(marker, "");
  out.edited = edited;
  out.geometry = buildMapGeometry({source.vertexes, source.linedefs, source.sidedefs, source.sectors, source.segs,
                                   source.subsectors, source.nodes});
  const std::vector<HereticThing> things = decodeRecords<HereticThing>(source.things);
  const std::vector<HexenThing> hexenThings = decodeRecords<HexenThing>(converted.things);
  std::vector<HexenLinedef> lines = decodeRecords<HexenLinedef>(converted.linedefs);
  std::vector<Sector> sectors = decodeRecords<Sector>(converted.sectors);
  std::vector<LumpName> floors;
  for (const Sector& s : sectors) floors.push_back(s.floorFlat);

  MapFactsInput input;
  input.marker = marker;
  input.markers = markers;
  input.heretic = &out.geometry;
  input.things = things;
  input.converted = lines;
  input.convertedThings = hexenThings;
  input.hexenFloors = floors;
  std::vector<std::int16_t> tags;
  for (const Sector& s : sectors) tags.push_back(s.tag);
  input.hexenTags = tags;
  input.locks = &locks;
  out.facts = mapFacts(input);

  // The converted lumps hold exactly the source's record counts (checked
  // with the directory), so records correspond by index.
  out.finished = converted;
  for (const LineFinding& f : out.facts.lines) {
    // A finding without a fix stays in the facts for the listing to explain. An edited line is
    // passed over even when a fix exists, so the user's change survives.
    if (!f.facts.fix || static_cast<std::size_t>(f.line) >= lines.size() || edited.lines.contains(f.line)) continue;
    HexenLinedef& line = lines[static_cast<std::size_t>(f.line)];
    applyLineFix(*f.facts.fix, line);
    encodeAt(line, out.finished.linedefs, static_cast<std::size_t>(f.line));
    ++out.fixed[f.facts.kind];
  }
  for (const SectorFinding& f : out.facts.sectors) {
    // The test is for presence, not value: a finding that holds special 0 is still applied and
    // clears the sector's special.
    if (!f.hexenSpecial || static_cast<std::size_t>(f.sector) >= sectors.size() || edited.sectors.contains(f.sector))
      continue;
    Sector& sector = sectors[static_cast<std::size_t>(f.sector)];
    sector.special = *f.hexenSpecial;
    encodeAt(sector, out.finished.sectors, static_cast<std::size_t>(f.sector));
    ++out.fixed[f.kind];
  }
  for (const ThingFinding& f : out.facts.things) {
    if (static_cast<std::size_t>(f.thing) >= hexenThings.size() || edited.things.contains(f.thing)) continue;
    // Starts from the converted thing, so only its options change.
    HexenThing thing = hexenThings[static_cast<std::size_t>(f.thing)];
    thing.options = f.to;
    encodeAt(thing, out.finished.things, static_cast<std::size_t>(f.thing));
    ++out.fixed[FixKind::thingOptions];
  }
  // Must follow the loops above, because it reads the finished sectors and things back and
  // rewrites them.
  finishScripts(out, converted.behavior);
  return out;
}

namespace {

// Lines of a kind Hexen cannot do that the list shows.
constexpr std::size_t kLimitPlaces = 5;

// One located instance with its lines below it, each within 80 columns.
void instance(std::ostringstream& out, const std::string& where, const std::vector<std::string>& lines) {
  std::string text;
  appendWrapped(text, where, 4, 4);
  for (const std::string& l : lines) appendWrapped(text, l, 6);
  out << text;
}

// Findings are sorted into one stream per heading first and printed at the end, because a single
// pass over lines or sectors feeds several headings, and an empty heading is left out.
void mapText(std::ostringstream& out, const MapResult& m, ListingPlaces* shared) {
  out << "Map " << shownText(m.marker) << " (becomes " << m.hexenMarker << "):" << kLineEnd;
  if (!m.skipped.empty()) {
    out << "  Left as converted: " << m.skipped << kLineEnd;
    return;
  }
  const MapGeometry& g = m.geometry;
  if (!m.fixed.empty()) {
    out << "  Fixed:" << kLineEnd;
    for (const auto& [kind, n] : m.fixed) {
      const std::string words = fixKindText(kind);
      // Pads the kind to 16 columns so the counts line up: a text of 6 characters gets 10 spaces,
      // one of 16 or more gets a single space.
      out << "    " << words << std::string(words.size() < 16 ? 16 - words.size() : 1, ' ') << n << kLineEnd;
    }
  }

  std::ostringstream notFixed, notes, edited;
  ListingPlaces own;  // one budget for the map's listing, unless shared
  ListingPlaces& places = shared != nullptr ? *shared : own;
  auto sectorText = [&](std::int64_t sector) {
    // Looked up before emplacing, as the emplace arguments would run locateSector, with the
    // listing's budget, even for a sector already located.
    auto it = places.sectors.find(sector);
    if (it == places.sectors.end()) it = places.sectors.emplace(sector, locateSector(g, sector, places.budget)).first;
    return locationText(it->second);
  };
  // Edited records get their own heading; the loops over line and sector findings below skip them,
  // so they are not listed again as unfixed.
  for (std::int64_t i : m.edited.lines) instance(edited, locationText(locateLine(g, i)), {});
  for (std::int64_t i : m.edited.sectors) instance(edited, sectorText(i), {});
  const std::vector<HexenThing> things = decodeRecords<HexenThing>(m.finished.things);
  for (std::int64_t i : m.edited.things)
    if (static_cast<std::size_t>(i) < things.size())
      instance(edited, locationText(locateThing(i, things[static_cast<std::size_t>(i)])), {});
  for (const LineFinding& f : m.facts.lines) {
    if (m.edited.lines.contains(f.line)) continue;
    const std::string where = locationText(locateLine(g, f.line));
    // A line fixed without notes appears only in the counts above; one with notes is shown with
    // its fix, and one without a fix with the reason.
    if (!f.facts.fix) {
      instance(notFixed, where, {f.facts.reason});
    } else if (!f.facts.notes.empty()) {
      std::vector<std::string> lines{f.facts.fix->text + (f.facts.fix->activation.empty() ? "" : ", " + f.facts.fix->activation)};
      lines.insert(lines.end(), f.facts.notes.begin(), f.facts.notes.end());
      instance(notes, where, lines);
    }
  }
  std::map<std::string, std::int64_t> sectorNotes;  // the same note for many sectors, once
  std::ostringstream scripts;
  for (const SectorFinding& f : m.facts.sectors) {
    if (m.edited.sectors.contains(f.sector)) continue;
    // A script takes precedence over a missing Hexen special. Notes are gathered whichever branch
    // was taken, even for a sector fixed by its special alone.
    if (!f.script.empty())
      instance(scripts, sectorText(f.sector), {"Heretic: " + f.heretic, f.script});
    else if (!f.hexenSpecial)
      instance(notFixed, sectorText(f.sector), {"Heretic: " + f.heretic, f.reason});
    for (const std::string& n : f.notes) ++sectorNotes[n];
  }
  if (const auto& boss = m.facts.scripts.boss) {
    std::string text;
    appendWrapped(text, bossScriptText(*boss), 4, 2);
    (boss->scripted() ? scripts : notFixed) << text;
  }
  std::string noteText;
  // A note shared by three sectors becomes one entry starting "3 sectors: ", without their places.
  for (const auto& [note, n] : sectorNotes)
    appendWrapped(noteText, std::to_string(n) + (n == 1 ? " sector: " : " sectors: ") + note, 4);
  for (const std::string& n : m.facts.notes) appendWrapped(noteText, n, 4);
  notes << noteText;

  // What Hexen cannot do, once per kind, with a handful of its places.
  std::string limits;
  for (const LineLimit& limit : m.facts.limits) {
    appendWrapped(limits, limitText(limit.kind) + ":", 4, 2);
    // With 8 lines of one kind, 5 are located and the last entry reads "and 3 more"; with 5 or
    // fewer that entry is absent.
    const std::size_t shown = std::min(limit.lines.size(), kLimitPlaces);
    for (std::size_t i = 0; i < shown; ++i) appendWrapped(limits, locationText(locateLine(g, limit.lines[i])), 6, 4);
    if (shown < limit.lines.size()) appendWrapped(limits, "and " + std::to_string(limit.lines.size() - shown) + " more", 6);
  }

  // Limits and notes do not count here, so either can still follow "Nothing to fix."
  if (m.fixed.empty() && notFixed.str().empty() && edited.str().empty()) out << "  Nothing to fix." << kLineEnd;
  if (!scripts.str().empty()) out << "  Started by script:" << kLineEnd << scripts.str();
  if (!notFixed.str().empty()) out << "  Not fixed:" << kLineEnd << notFixed.str();
  if (!limits.empty()) out << "  Hexen cannot do as Heretic:" << kLineEnd << limits;
  if (!edited.str().empty()) out << "  Kept as they stand, edited after conversion:" << kLineEnd << edited.str();
  if (!notes.str().empty()) out << "  Notes:" << kLineEnd << notes.str();
}

}  // namespace

// Call it before the map's geometry and facts are released. Passing the same places for maps on
// the same source lumps reuses sectors already located; null gives this map its own.
std::string finishListText(const MapResult& map, ListingPlaces* shared) {
  std::ostringstream out;
  mapText(out, map, shared);
  return out.str();
}

}  // namespace kolvard
