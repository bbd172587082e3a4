/*
 * Builds the findings of one map from the events its conversion recorded. locateFindings first
 * derives the map's facts, sets aside what a finished PWAD has already put right, and hands the
 * Locator the outcome of each line; then it runs one producer after another, each appending to the
 * same list. A producer groups its events by name, special or reason, makes one finding per group
 * and asks the Locator for the places. A stable sort by grade comes last, so the order of the
 * producer calls is the order within a grade.
 */
#include "report/locate_findings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "convert/lumps.h"
#include "facts/map_facts.h"
#include "report/report.h"

namespace kolvard {

namespace {

// Returned by reference where a map has no geometry, so it has to outlive every caller; being one
// object, it also gives all such maps the same address, which the sector cache uses as a key.
const MapGeometry& emptyGeometry() {
  static const MapGeometry none;
  return none;
}

std::string quoted(const std::string& name) { return "\"" + shownText(name) + "\""; }

// The step through uint16_t keeps a negative value from being sign-extended: -1 gives 0xFFFF, not
// eight digits. Six characters and the terminator fit in the eight bytes.
std::string hex(std::int16_t bits) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(static_cast<std::uint16_t>(bits)));
  return text;
}

// The separator goes in front of a part once something has been written, so one part stands alone
// and an empty list gives an empty string: "a" and "b" give "a; b".
std::string joined(const std::vector<std::string>& parts, const char* separator = "; ") {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// Places in the source map's geometry; a sector is located once.
class Locator {
 public:
  // Without a shared cache the Locator falls back on its own. places_ then refers to a member of
  // this very object, so pass a Locator by reference, as MapContext does: a copy would still point
  // into the first one. The geometries are not copied either and must outlive it.
  Locator(const MapGeometries& geometries, SectorPlaces* shared)
      : geometries_(geometries), places_(shared != nullptr ? *shared : own_) {}

  // base is the directory entry of the records' lump. An entry that is absent or holds no geometry
  // gives the empty one, so callers can loop over its sectors without a check.
  const MapGeometry& geometry(std::int64_t base) const {
    const auto it = geometries_.find(base);
    return it == geometries_.end() || !it->second ? emptyGeometry() : *it->second;
  }

  // Attaches the line's outcome where one was recorded. outcomes() must therefore have been called
  // before the first line is located; a place made earlier would carry an empty outcome.
  FindingPlace line(RecordRef r, std::string detail = {}) const {
    FindingPlace p;
    p.kind = PlaceKind::line;
    p.line = locateLine(geometry(r.base), r.index);
    p.detail = std::move(detail);
    if (const auto it = outcomes_.find({r.base, r.index}); it != outcomes_.end()) p.outcome = it->second;
    return p;
  }

  // What the conversion left at each line with a special, by (base, index).
  void outcomes(std::map<std::pair<std::int64_t, std::int64_t>, LineOutcome> outcomes) { outcomes_ = std::move(outcomes); }

  // Not const, unlike line and side, because it fills the cache. Several findings can list the
  // same sector, and with a shared cache a sector located through another Locator on the same
  // geometries is reused too.
  FindingPlace sector(RecordRef r, std::string detail = {}) {
    const MapGeometry& g = geometry(r.base);
    // The key holds the geometry's address, so a cache may be used just as long as the geometries
    // stay where they are.
    const auto key = std::pair(&g, r.index);
    auto it = places_.located.find(key);
    // One budget of ray casts for all the sectors a map lists, as the
    // finisher keeps: past it a sector is located by its box alone.
    if (it == places_.located.end())
      it = places_.located.emplace(key, locateSector(g, r.index, places_.budgets[&g])).first;
    FindingPlace p;
    p.kind = PlaceKind::sector;
    p.sector = it->second;
    p.detail = std::move(detail);
    return p;
  }

  // r.index is the sidedef's index and slot the number of a TextureSlot, cast without a check.
  FindingPlace side(RecordRef r, int slot, std::string detail = {}) const {
    FindingPlace p;
    p.kind = PlaceKind::sidedef;
    p.side = locateSide(geometry(r.base), r.index, static_cast<TextureSlot>(slot));
    p.detail = std::move(detail);
    return p;
  }

  // Static, since a thing is located from its own record and needs no geometry.
  static FindingPlace thing(std::int64_t index, const HereticThing& t, std::string detail = {}) {
    FindingPlace p;
    p.kind = PlaceKind::thing;
    p.thing = locateThing(index, t);
    p.detail = std::move(detail);
    return p;
  }

 private:
  const MapGeometries& geometries_;
  SectorPlaces own_;
  std::map<std::pair<std::int64_t, std::int64_t>, LineOutcome> outcomes_;
  SectorPlaces& places_;
};

// Leaves name, number, notes, places and count at their defaults; the producer fills in what its
// kind uses, and add sets the count.
Finding finding(FindingKind kind, std::string title, std::string fix, FixBy by) {
  Finding f;
  f.kind = kind;
  f.title = std::move(title);
  f.fix = std::move(fix);
  f.by = by;
  return f;
}

// Drops a finding without places, so producers may build one first and see later whether anything
// belongs to it. A negative counted means that each place counts; 0 is a real value, used for
// findings the summary leaves out. Pass a number where places holds more than the things counted,
// as with a stair's steps.
void add(std::vector<Finding>& out, Finding f, std::int64_t counted = -1) {
  if (f.places.empty()) return;
  f.count = counted < 0 ? static_cast<std::int64_t>(f.places.size()) : counted;
  out.push_back(std::move(f));
}

// Findings whose places each carry a fix: the fix they share moves up to the
// finding, as do notes every place has.
void shareFixes(Finding& f, const std::vector<std::vector<std::string>>& notes) {
  // notes runs parallel to f.places, notes[i] being those of place i. The front() calls below need
  // at least one place.
  if (f.places.empty()) return;
  // A place without a fix takes part with its empty string, so a group where some lines have a fix
  // and others have none does not count as sharing one.
  const bool sameFix = std::all_of(f.places.begin(), f.places.end(),
                                   [&](const FindingPlace& p) { return p.fix == f.places.front().fix; });
  // Starts from the first place's notes and strikes out each that some other place lacks. With {a,
  // b} and {b, c}, b remains common, while a and c go to the details of their own places.
  std::vector<std::string> common = notes.empty() ? std::vector<std::string>{} : notes.front();
  for (const auto& n : notes)
    std::erase_if(common, [&](const std::string& c) { return std::find(n.begin(), n.end(), c) == n.end(); });
  // What is left over is appended to the detail, behind a semicolon if the place already says
  // something. notes may be shorter than places; the places past its end are left as they are.
  for (std::size_t i = 0; i < f.places.size(); ++i) {
    std::vector<std::string> own;
    if (i < notes.size())
      for (const std::string& n : notes[i])
        if (std::find(common.begin(), common.end(), n) == common.end()) own.push_back(n);
    if (!own.empty()) f.places[i].detail += (f.places[i].detail.empty() ? "" : "; ") + joined(own);
  }
  // Two places with the fix X and the common note n give "Give the lines X (n)."; a single place
  // gives "Give the line X.". The check for an empty fix keeps a group in which no place has one
  // from getting a sentence with a hole in it.
  if (sameFix && !f.places.front().fix.empty()) {
    f.fix = "Give the line" + std::string(f.places.size() > 1 ? "s " : " ") + f.places.front().fix +
            (common.empty() ? "" : " (" + joined(common) + ")") + ".";
    // Cleared because FindingPlace::fix is for a fix that differs from the finding's.
    for (FindingPlace& p : f.places) p.fix.clear();
  } else {
    // Here f.fix stays as it was, empty for lineFacts, which takes that as the sign to write a
    // general sentence.
    f.notes.insert(f.notes.end(), common.begin(), common.end());
  }
}

// Gives "text, activation", or the text alone where the fix names no activation.
std::string lineFixText(const LineFix& fix) {
  return fix.text + (fix.activation.empty() ? std::string() : ", " + fix.activation);
}

// What the producers share about the map at hand. It holds references and pointers, among them
// firstThings into the events' things, so the events, the tables, the lists and the Locator must
// outlive it and the things must not be moved.
struct MapContext {
  const MapEvents& events;
  const LocateContext& context;
  Locator& locate;
  const ConversionTables& tables;
  const ReferenceLists& lists;
  std::optional<HereticMap> map;
  std::string marker;
  std::vector<const ThingEvent*> firstThings;  // the first THINGS lump's, by index

  // The sign is tested before the cast, as a negative index would turn into a huge one. Null means
  // the index is not in the first THINGS lump; callers skip it.
  const ThingEvent* firstThing(std::int64_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < firstThings.size() ? firstThings[static_cast<std::size_t>(index)]
                                                                              : nullptr;
  }
};

// ---- The map's markers ----------------------------------------------------

// The places a finding lists at most in its title.
constexpr std::size_t kTitleNames = 5;

// Reports at the one map whose marker entry is the group's key, so that the finding appears once
// and not at every map that shares the name. An entry of 0 stands for no known entry and gives
// nothing.
void sameHexenMap(std::vector<Finding>& out, std::int64_t markerEntry, const LocateContext& c) {
  if (markerEntry == 0 || c.sharedMarkers == nullptr) return;
  const auto group = c.sharedMarkers->find(markerEntry);
  if (group == c.sharedMarkers->end()) return;
  const std::vector<std::size_t>& same = group->second;
  // Any member would do: the group was formed because their Hexen names are equal.
  const LumpName hexen = mapMarkerName(c.markers[same.front()]);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < same.size() && i < kTitleNames; ++i)
    names.push_back(shownText(nameToString(c.markers[same[i]])));
  // A long group names a handful and counts the rest, so that the title
  // stays short however many maps share the marker.
  if (same.size() > kTitleNames) names.push_back(std::to_string(same.size() - kTitleNames) + " more");
  // Seven maps give five names and "2 more", read as "A, B, C, D, E and 2 more". The comma goes
  // between all but the last two. front() relies on the group not being empty; sharedMarkerGroups
  // keeps just groups of two or more.
  std::string who = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) who += (i + 1 == names.size() ? " and " : ", ") + names[i];
  Finding f = finding(FindingKind::sameHexenMap,
                      who + (same.size() == 2 ? " both" : " all") + " become " + nameToString(hexen) +
                          "; Hexen loads only the last map of a name, so the others cannot be played.",
                      "Give every map a marker of its own, E1M1 to E5M9, in the source.", FixBy::source);
  // The indices run in the order of the markers, so the last one is the map that Hexen loads and
  // all before it are hidden.
  for (std::size_t i : same) {
    FindingPlace p;
    p.kind = PlaceKind::lump;
    p.entry = c.markerEntries[i];
    p.lump = shownText(nameToString(c.markers[i]));
    p.detail = i == same.back() ? "the one Hexen loads" : "hidden by a later " + nameToString(hexen);
    f.places.push_back(std::move(p));
  }
  add(out, std::move(f), static_cast<std::int64_t>(same.size()));
}

// ---- Names and types ------------------------------------------------------

void missingNames(std::vector<Finding>& out, MapContext& m, bool textures) {
  // Runs once for textures and once for flats, the flag choosing the event list, the test and the
  // words.
  const std::vector<NameUse>& uses = textures ? m.events.textures : m.events.flats;
  const char* what = textures ? "Texture" : "Flat";
  const char* section = textures ? "[TEXTURES]" : "[FLATS]";
  const char* defaultKey = textures ? "DEFAULTTEXTURE" : "DEFAULTFLAT";
  // Grouped by the Hexen name produced, since one bad name may come from several table lines; the
  // map also gives the findings a fixed order by name.
  std::map<std::string, std::vector<const NameUse*>> byHexen;
  for (const NameUse& u : uses) {
    const bool missing = textures ? !hexenHasTexture(m.lists, u.hexen) : !hexenHasFlat(m.lists, u.hexen);
    if (missing) byHexen[u.hexen].push_back(&u);
  }
  for (const auto& [hexen, list] : byHexen) {
    // A set, because the same table line is met once for each wall or sector using it. Two walls
    // with WALLA and one with WALLB, both mapped to BAD, give "[TEXTURES] WALLA=BAD, [TEXTURES]
    // WALLB=BAD".
    std::set<std::string> lines;
    for (const NameUse* u : list) {
      // A name the table lacks got its Hexen name from the default, so the line to change is the
      // default's key.
      const bool inTable = textures ? hasTexture(m.tables, makeName(u->heretic)) : hasFlat(m.tables, makeName(u->heretic));
      lines.insert(inTable ? std::string(section) + " " + upperCase(u->heretic) + "=" + hexen : std::string(defaultKey));
    }
    Finding f = finding(textures ? FindingKind::missingTexture : FindingKind::missingFlat,
                        std::string(what) + " " + quoted(hexen) + ", which HEXEN.CS gives, is not in Hexen; Hexen stops "
                            "loading the map on it.",
                        "Change " + joined(std::vector<std::string>(lines.begin(), lines.end()), ", ") +
                            " in HEXEN.CS to a Hexen " + (textures ? "texture." : "flat."),
                        FixBy::table);
    f.name = hexen;
    // For a texture the record is a sidedef and slot its texture; for a flat the record is a
    // sector and a nonzero slot means the ceiling.
    for (const NameUse* u : list)
      f.places.push_back(textures ? m.locate.side(u->record, u->slot, "from " + quoted(u->heretic))
                                  : m.locate.sector(u->record, std::string(u->slot ? "ceiling" : "floor") + " from " +
                                                                   quoted(u->heretic)));
    add(out, std::move(f));
  }
}

// The counterpart of missingNames for thing types: grouped by the type written, while the place
// and the table line show the type read.
void missingThings(std::vector<Finding>& out, MapContext& m) {
  std::map<std::int16_t, std::vector<const ThingEvent*>> byHexen;
  for (const ThingEvent& t : m.events.things)
    if (!hexenHasThing(m.lists, t.out.type)) byHexen[t.out.type].push_back(&t);
  for (const auto& [hexen, list] : byHexen) {
    // Many things of one type lead to one table line, listed once. A type without a line came from
    // DEFAULTTHING.
    std::set<std::string> lines;
    for (const ThingEvent* t : list)
      lines.insert(hasThing(m.tables, t->in.type) ? "[THINGS] " + std::to_string(t->in.type) + "=" + std::to_string(hexen)
                                                  : std::string("DEFAULTTHING"));
    Finding f = finding(FindingKind::missingThing,
                        "Thing type " + std::to_string(hexen) + ", which HEXEN.CS gives, is not a Hexen thing; Hexen "
                            "stops loading the map on it.",
                        "Change " + joined(std::vector<std::string>(lines.begin(), lines.end()), ", ") +
                            " in HEXEN.CS to a Hexen thing type.",
                        FixBy::table);
    f.number = hexen;
    for (const ThingEvent* t : list) f.places.push_back(Locator::thing(t->index, t->in, "from " + hereticThingText(t->in.type)));
    add(out, std::move(f));
  }
}

// Lists names that the table lacks, whatever the default turns them into. If that default is
// itself unknown to Hexen, missingNames reports the same uses as well, with the default as the
// line to change.
void defaultNames(std::vector<Finding>& out, MapContext& m, bool textures) {
  const std::vector<NameUse>& uses = textures ? m.events.textures : m.events.flats;
  const std::string becomes = nameToString(textures ? m.tables.defaultTexture : m.tables.defaultFlat);
  std::map<std::string, std::vector<const NameUse*>> byName;
  for (const NameUse& u : uses) {
    const bool inTable = textures ? hasTexture(m.tables, makeName(u.heretic)) : hasFlat(m.tables, makeName(u.heretic));
    if (!inTable) byName[u.heretic].push_back(&u);
  }
  // The finding keeps the name as read, while the proposed table line shows it in upper case and
  // made printable.
  for (const auto& [name, list] : byName) {
    const std::string key = upperCase(shownText(name));
    Finding f = finding(textures ? FindingKind::defaultTexture : FindingKind::defaultFlat,
                        std::string(textures ? "Texture " : "Flat ") + quoted(name) + " is not in HEXEN.CS and becomes " +
                            (becomes.empty()                  ? std::string("an empty name")
                             : textures && becomes == "-" ? std::string("no texture")
                                                          : quoted(becomes)) +
                            ".",
                        "Add the line " + key + "=NAME under " + (textures ? "[TEXTURES]" : "[FLATS]") +
                            " in HEXEN.CS, NAME a Hexen " + (textures ? "texture" : "flat") + " that looks alike.",
                        FixBy::table);
    f.name = name;
    for (const NameUse* u : list)
      f.places.push_back(textures ? m.locate.side(u->record, u->slot)
                                  : m.locate.sector(u->record, u->slot ? "ceiling" : "floor"));
    add(out, std::move(f));
  }
}

// Two findings that exclude each other: a type without a table line, and a type whose line names
// the default thing itself. The lookup comes after hasThing, since for a type the table lacks the
// result could not tell the two apart.
void defaultThings(std::vector<Finding>& out, MapContext& m) {
  std::map<std::int16_t, std::vector<const ThingEvent*>> defaulted, toDefault;
  for (const ThingEvent& t : m.events.things) {
    if (!hasThing(m.tables, t.in.type)) defaulted[t.in.type].push_back(&t);
    else if (lookupThing(m.tables, t.in.type) == m.tables.defaultThing) toDefault[t.in.type].push_back(&t);
  }
  const std::string becomes = hexenThingText(m.tables.defaultThing);
  for (const auto& [type, list] : defaulted) {
    Finding f = finding(FindingKind::defaultThing,
                        "Thing " + hereticThingText(type) + " is not in HEXEN.CS and becomes " + becomes + ".",
                        "Add the line " + std::to_string(type) + "=TYPE under [THINGS] in HEXEN.CS, TYPE the Hexen "
                            "thing that does what it did.",
                        FixBy::table);
    f.number = type;
    for (const ThingEvent* t : list) f.places.push_back(Locator::thing(t->index, t->in));
    add(out, std::move(f));
  }
  // The table line exists here, so the advice is to change it and not to add one.
  for (const auto& [type, list] : toDefault) {
    Finding f = finding(FindingKind::thingToDefault,
                        "HEXEN.CS makes thing " + hereticThingText(type) + " the default thing, " + becomes +
                            "; nothing of what it did remains.",
                        "If a Hexen thing does what it did, give it on the line " + std::to_string(type) +
                            "= under [THINGS] in HEXEN.CS; Hexen may have none.",
                        FixBy::table);
    f.number = type;
    for (const ThingEvent* t : list) f.places.push_back(Locator::thing(t->index, t->in));
    add(out, std::move(f));
  }
}

// ---- Lines ----------------------------------------------------------------

void lineFacts(std::vector<Finding>& out, MapContext& m, const MapFacts& facts, FixKind kind) {
  // By special, and the line specials also by whether the conversion left
  // the line inert.
  const bool otherwise = kind == FixKind::manualDoor || kind == FixKind::lineSpecial || kind == FixKind::teleport;
  // Special 0 in the converted line means that the line does nothing. A negative index becomes
  // huge in the cast and fails the bound, so it counts as not inert.
  auto inertLine = [&](std::int64_t line) {
    const auto i = static_cast<std::size_t>(line);
    return i < m.events.hexenLines.size() && m.events.hexenLines[i].special == 0;
  };
  // The facts number lines within the first LINEDEFS lump and carry no base, so events of another
  // lump are kept out; their indices would hit unrelated lines.
  std::set<std::int64_t> wide;  // lines the wide-tag finding lists
  for (const LineEvent& e : m.events.lines)
    if (e.wideTag && e.record.base == m.events.linedefsEntry) wide.insert(e.record.index);
  // The flag is true just for the kinds in otherwise, whose title depends on it; an exit, a key
  // door or a scroller makes one group per special.
  std::map<std::pair<std::int16_t, bool>, std::vector<const LineFinding*>> bySpecial;
  for (const LineFinding& l : facts.lines) {
    if (l.facts.kind != kind) continue;
    // A tag past a byte is the wide-tag finding's; a manual door without a
    // back side the inert door's.
    if (otherwise && !l.facts.fix && (wide.contains(l.line) || kind == FixKind::manualDoor)) continue;
    bySpecial[{l.hereticSpecial, otherwise && inertLine(l.line)}].push_back(&l);
  }
  for (const auto& [group, list] : bySpecial) {
    const auto [special, inert] = group;
    const std::string what = hereticLineSpecialText(special);
    Finding f;
    // Sets the title and, for now, kolvard-finish as the maker of the fix; the branches after the
    // loop replace that where no line of the group has a fix.
    switch (kind) {
      case FixKind::exit:
        f = finding(FindingKind::exit, "Exit " + what + " has no Hexen translation: the map cannot be left.", "",
                    FixBy::finish);
        break;
      case FixKind::keyDoor: {
        // Where the special has no known colour, the title says just "key".
        const auto colour = doorKey(special);
        const std::string key = colour ? keyColourText(*colour) + " key" : "key";
        f = finding(FindingKind::keyDoor, "Key door " + what + " becomes a door that opens without the " + key + ".",
                    "", FixBy::finish);
        // These are the notes of the map's facts as a whole; notes common to the lines may be
        // added behind them by shareFixes.
        f.notes = facts.notes;
        break;
      }
      case FixKind::scroller:
        f = finding(FindingKind::scroller, "Wall scroller " + what + " stands still in Hexen.", "", FixBy::finish);
        break;
      case FixKind::manualDoor:
      case FixKind::lineSpecial:
      case FixKind::teleport: {
        // An inert line has one of two causes: a rule exists for its special but the conversion
        // did not apply it to this line, or there is no rule at all. A line that still has a
        // special gets the third wording.
        std::string title = inert ? (findSpecialRule(special) ? what + " was made inert by the conversion: the line does nothing."
                                                              : what + " has no Hexen translation: the line does nothing.")
                                  : what + " acts otherwise in Hexen as converted: its speed, wait, target, damage, "
                                           "trigger or sectors differ from Heretic's.";
        // The cast to unsigned char is needed because toupper is undefined for a negative char.
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        f = finding(FindingKind::lineSpecial, title, "", FixBy::finish);
        break;
      }
      default:
        // Stairs and sector kinds have producers of their own; asked for one of them, this adds
        // nothing.
        return;
    }
    f.number = special;
    // Gets one element per place, in the same order, as shareFixes expects.
    std::vector<std::vector<std::string>> notes;
    bool fixed = false;
    std::string reason;
    // One line with a fix is enough to make the finding kolvard-finish's; a line without one then
    // shows its reason as its detail. reason keeps the last such text and is consulted just when
    // no line has a fix.
    for (const LineFinding* l : list) {
      FindingPlace p = m.locate.line({m.events.linedefsEntry, l->line});
      if (l->facts.fix) {
        p.fix = lineFixText(*l->facts.fix);
        fixed = true;
      } else {
        p.detail = l->facts.reason;
        reason = l->facts.reason;
      }
      notes.push_back(l->facts.notes);
      f.places.push_back(std::move(p));
    }
    if (fixed) {
      shareFixes(f, notes);
      // Still empty when the fixes differ or some line has none; each place then keeps its own.
      if (f.fix.empty()) f.fix = "Give each line the special shown beside it.";
      // Inserts before the last character, so the sentence must end in its full stop, as both ways
      // of writing it do: "... beside it." becomes "... beside it; its flags stay."
      if (kind == FixKind::scroller) f.fix.insert(f.fix.size() - 1, "; its flags stay");
    } else if (kind == FixKind::keyDoor && reason.rfind("HEXEN.CS", 0) != 0) {
      // No sector behind the line: no table line can make a door of it.
      f.by = FixBy::source;
      f.fix = "Give the line a back side on the door's sector, for kolvard-finish to lock the door.";
    } else if (kind == FixKind::keyDoor) {
      // Chosen by the reason's beginning, "HEXEN.CS", so that prefix is part of what the code that
      // writes the reasons has to keep. The branch also relies on the special having a key colour.
      const KeyColour colour = *doorKey(special);
      f.by = FixBy::table;
      f.fix = "Map the " + keyColourText(colour) + " key, Heretic thing " + std::to_string(hereticKeyThing(colour)) +
              ", to a Hexen key (8030 to 8039, or 8200) under [THINGS] in HEXEN.CS; kolvard-finish then locks these "
              "doors.";
    } else {
      // No line of the group has a fix and no table line or source change is known to help, so the
      // advice is for the map editor.
      f.by = FixBy::hand;
      f.fix = kind == FixKind::exit ? "Give the line special 74 Teleport_NewMap(map, 0) for the map it should lead to, "
                                      "or 75 Teleport_EndGame."
              : f.kind == FindingKind::lineSpecial
                  ? "No Hexen special does what Heretic's did here (the reason stands beside each line): change the "
                    "map so that one can, or give the line the nearest."
                  : "Give the line a Hexen special that does what Heretic's did.";
    }
    add(out, std::move(f));
  }
}

// What no Hexen record can do as Heretic does, once per kind with its lines;
// nothing to do, so the summary does not count them.
void lineLimits(std::vector<Finding>& out, MapContext& m, const MapFacts& facts) {
  // Each limit already holds its lines, so there is no grouping here.
  for (const LineLimit& limit : facts.limits) {
    std::string text = limitText(limit.kind);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    Finding f = finding(FindingKind::lineSpecial, "Hexen cannot do as Heretic: " + text + ".",
                        "None: no Hexen special does it.", FixBy::none);
    for (std::int64_t line : limit.lines) f.places.push_back(m.locate.line({m.events.linedefsEntry, line}));
    // The explicit 0 keeps the lines listed but out of the summary; leaving the argument out would
    // count them.
    add(out, std::move(f), 0);
  }
}

// Joins the stair lines with the steps they raise. Which of them still matter is read from
// facts.lines and facts.sectors, as facts.stairs lists the stairs themselves.
void stairs(std::vector<Finding>& out, MapContext& m, const MapFacts& facts) {
  // If a sector is a step more than once, its last entry is the one shown.
  std::map<std::int64_t, std::int16_t> stepSpecial;
  for (const StairStep& s : facts.stairs.steps) stepSpecial[s.sector] = s.hexenSpecial;
  // A stair stands while its line or one of its steps does.
  std::set<std::int64_t> standingLines, standingSteps;
  for (const LineFinding& l : facts.lines)
    if (l.facts.kind == FixKind::stairs) standingLines.insert(l.line);
  for (const SectorFinding& s : facts.sectors)
    if (s.kind == FixKind::stairStep) standingSteps.insert(s.sector);
  // The lines of a tag share one list of chains: whether a step of it
  // stands is asked once per list, and its steps are listed once, under
  // the first of its lines in the finding.
  using Chains = std::vector<std::vector<std::int64_t>>;
  // Keyed by the list's address, since lines with the same tag point at one shared list and
  // comparing addresses is enough.
  std::map<const Chains*, bool> chainsStand;
  auto stepStands = [&](const Chains* chains) {
    if (chains == nullptr) return false;
    // The entry is made as false first, and added tells whether this is the first question about
    // the list; later ones return the stored answer without walking the steps again.
    auto [it, added] = chainsStand.try_emplace(chains, false);
    if (added)
      for (const auto& chain : *chains)
        for (std::int64_t sector : chain) it->second = it->second || standingSteps.contains(sector);
    return it->second;
  };
  std::map<std::int16_t, std::vector<const StairLine*>> bySpecial;
  for (const StairLine& l : facts.stairs.lines) {
    // A line whose own record is put right is still reported when one of its steps is not, because
    // the stairs would not rise without it.
    if (standingLines.contains(l.line) || stepStands(l.chains.get())) bySpecial[l.hereticSpecial].push_back(&l);
  }
  for (const auto& [special, list] : bySpecial) {
    Finding f = finding(FindingKind::stairs,
                        "Stairs " + hereticLineSpecialText(special) + " have no Hexen translation: the steps do not rise.",
                        "Give each line special 27 Stairs_BuildUp(tag, 8, " + std::to_string(stairStepHeight(special)) +
                            ", 0, 0) and its steps, after the first, sector specials 26 and 27 in turn, as shown: "
                            "Hexen builds stairs only through sectors that carry them.",
                        FixBy::finish);
    f.number = special;
    bool anyFixed = false;
    // Starts afresh for each special, so a list used by lines of two specials is written out in
    // both findings.
    std::map<const Chains*, std::int64_t> listedUnder;  // chains: the line they are listed under
    for (const StairLine* l : list) {
      FindingPlace p = m.locate.line({m.events.linedefsEntry, l->line});
      if (l->facts.fix) {
        p.fix = lineFixText(*l->facts.fix);
        anyFixed = true;
      } else {
        p.detail = l->facts.reason;
      }
      // first is true for the line that enters the list. A line without chains gets false and the
      // end iterator, which is never dereferenced because each use of listed checks l->chains
      // before.
      const auto [listed, first] =
          l->chains ? listedUnder.try_emplace(l->chains.get(), l->line) : std::pair(listedUnder.end(), false);
      if (l->chains && !first && !l->chains->empty())
        p.detail += (p.detail.empty() ? "" : "; ") + std::string("its steps are those of line ") +
                    std::to_string(listed->second);
      f.places.push_back(std::move(p));
      // Also skips lines without chains, so the dereference below is of a real list. The first
      // line of a list goes on to add its steps as places behind itself.
      if (!first) continue;
      for (const auto& chain : *l->chains)
        for (std::size_t s = 0; s < chain.size(); ++s) {
          const auto it = stepSpecial.find(chain[s]);
          std::string detail = "step " + std::to_string(s + 1) + " of line " + std::to_string(l->line);
          // The first step is found by its tag and needs no sector special; a later one shows its
          // special if the line has a fix to go with it.
          if (s == 0) detail += ", tagged";
          else if (l->facts.fix && it != stepSpecial.end()) detail += ": sector special " + std::to_string(it->second);
          f.places.push_back(m.locate.sector({m.events.linedefsEntry, chain[s]}, detail));
        }
    }
    // With no line fixed, the details hold the reasons and the finding's text must tell the whole
    // job.
    if (!anyFixed) {
      f.by = FixBy::hand;
      f.fix = "Build the stairs by hand: special 27 Stairs_BuildUp(tag, 8, " + std::to_string(stairStepHeight(special)) +
              ", 0, 0) on the line, sector specials 26 and 27 in turn on the steps after the first.";
    }
    // Counts the lines, not the step sectors that were added to the places.
    add(out, std::move(f), static_cast<std::int64_t>(list.size()));
  }
}

// Call this just for an outcome isInert accepts. The default stands for the remaining inert
// outcomes, but it would also give outsideLump for a translated line.
InertReason inertReason(SpecialOutcome outcome) {
  switch (outcome) {
    case SpecialOutcome::teleportNoSector: return InertReason::noSector;
    case SpecialOutcome::teleportNoLanding: return InertReason::noLanding;
    case SpecialOutcome::teleportLandingUnresolved: return InertReason::landingUnresolved;
    case SpecialOutcome::doorNoBackSide: return InertReason::noBackSide;
    case SpecialOutcome::doorNoTagLeft: return InertReason::noTagLeft;
    default: return InertReason::outsideLump;
  }
}

// Defined by exclusion: an outcome added to the enum counts as inert until it is named here, and
// inertReason then calls it outsideLump unless it gets a case.
bool isInert(SpecialOutcome o) {
  return o != SpecialOutcome::none && o != SpecialOutcome::translated && o != SpecialOutcome::unknown;
}

// An inert outcome that is not among these three is treated as a door's by inertLines, so a new
// teleport outcome must be added here.
bool isTeleport(SpecialOutcome o) {
  return o == SpecialOutcome::teleportNoSector || o == SpecialOutcome::teleportNoLanding ||
         o == SpecialOutcome::teleportLandingUnresolved;
}

std::string inertFix(InertReason r) {
  switch (r) {
    case InertReason::noSector:
      return "Give the line the tag of the sector its landing stands in, or that sector the line's tag.";
    case InertReason::noLanding:
      return "Put the landing (thing 14) into the first sector with the line's tag, shown for each line, or give the "
             "sector the landing stands in a tag of its own: kolvard aims a teleport at the first sector with its tag.";
    case InertReason::landingUnresolved:
      return "Move the landings shown, which stand where no sector is found, into the sector they belong to; and see "
             "that the first sector with the line's tag holds one.";
    case InertReason::noBackSide:
      return "Give the line a back side on the door's sector, or another special.";
    case InertReason::outsideLump:
      return "The line's back side, or that side's sector, lies past the end of its lump: repair the map in an editor.";
    case InertReason::noTagLeft:
      return "Every tag from 1 to 255 is taken in this map: give the door's sector a tag of its own from 1 to 255 "
             "(kolvard keeps a tag a door sector has).";
  }
  // Just for a value outside the enumerators; each reason has its text above.
  return "";
}

// Inert lines kolvard-finish gives a record are its findings, not these.
void inertLines(std::vector<Finding>& out, MapContext& m, bool teleports, const std::set<std::int64_t>& finished) {
  // The outcome decides between the two calls, teleports or doors. finished holds bare indices of
  // the first LINEDEFS lump, so the base is compared before an index is looked up; a line of
  // another lump is always listed.
  std::map<InertReason, std::vector<const LineEvent*>> byReason;
  for (const LineEvent& l : m.events.lines)
    if (isInert(l.outcome) && isTeleport(l.outcome) == teleports &&
        !(l.record.base == m.events.linedefsEntry && finished.contains(l.record.index)))
      byReason[inertReason(l.outcome)].push_back(&l);
  for (const auto& [reason, list] : byReason) {
    Finding f = finding(teleports ? FindingKind::inertTeleport : FindingKind::inertDoor,
                        std::string(teleports ? "Teleport lines made inert: " : "Manual doors left inert: ") +
                            reasonText(reason) + ".",
                        inertFix(reason), FixBy::source);
    // The stable key, not the sentence, tells the groups of this kind apart.
    f.name = reasonKey(reason);
    // The first sector of each tag, gathered once per map's geometry: one
    // pass over the sectors, however many lines ask.
    std::map<std::int64_t, std::map<std::int16_t, std::size_t>> firstOfTag;
    for (const LineEvent* l : list) {
      std::string detail;
      if (reason == InertReason::noLanding) {
        // added is true for the first line of this base, which pays for the pass over the sectors;
        // the others find the table ready.
        auto [tags, added] = firstOfTag.try_emplace(l->record.base);
        if (added) {
          const MapGeometry& g = m.locate.geometry(l->record.base);
          // try_emplace leaves an existing entry alone, so the lowest index wins: sectors tagged
          // 5, 7, 5 give tag 5 sector 0 and tag 7 sector 1.
          for (std::size_t s = 0; s < g.sectors.size(); ++s) tags->second.try_emplace(g.sectors[s].tag, s);
        }
        // If no sector has the tag, the place goes without a detail.
        if (const auto first = tags->second.find(l->in.tag); first != tags->second.end())
          detail = "the first sector with tag " + std::to_string(l->in.tag) + " is sector " +
                   std::to_string(first->second);
      }
      f.places.push_back(m.locate.line(l->record, detail));
    }
    // Taken before the landings are appended: they are shown as a help, and the summary counts the
    // lines made inert.
    const auto lines = static_cast<std::int64_t>(f.places.size());
    if (reason == InertReason::landingUnresolved)
      for (std::int64_t thing : m.events.unresolvedLandings)
        if (const ThingEvent* t = m.firstThing(thing)) f.places.push_back(Locator::thing(t->index, t->in, "landing in no sector"));
    add(out, std::move(f), lines);
  }
}

// A special with a fix kind of its own is lineFacts' or stairs' to report; without that test the
// line would be listed twice.
void untranslated(std::vector<Finding>& out, MapContext& m) {
  std::map<std::int16_t, std::vector<const LineEvent*>> bySpecial;
  for (const LineEvent& l : m.events.lines)
    if (l.outcome == SpecialOutcome::unknown && !lineFixKind(l.in.special)) bySpecial[l.in.special].push_back(&l);
  for (const auto& [special, list] : bySpecial) {
    // A number outside Heretic's list is a mistake in the source and gets source advice; a real
    // Heretic special gets a Hexen one that is near, if the lists know one.
    const bool heretic = m.lists.hereticLineSpecials.contains(special);
    Finding f;
    if (heretic) {
      const auto near = m.lists.hexenSuggestions.find(special);
      f = finding(FindingKind::untranslatedSpecial,
                  hereticLineSpecialText(special) + " has no Hexen translation: the line does nothing.",
                  "Give the line a Hexen special that does what Heretic's did" +
                      (near == m.lists.hexenSuggestions.end() ? std::string(".")
                                                              : "; a near one: " + near->second + "."),
                  FixBy::hand);
    } else {
      f = finding(FindingKind::untranslatedSpecial,
                  "Special " + std::to_string(special) + " is not a Heretic special; the line does nothing in either game.",
                  "Clear the special in the source, or give the line the Heretic special meant.", FixBy::source);
    }
    f.number = special;
    for (const LineEvent* l : list) f.places.push_back(m.locate.line(l->record));
    add(out, std::move(f));
  }
}

// A manual door kolvard-finish gives the tag-0 form names no tag.
void wideTags(std::vector<Finding>& out, MapContext& m, const std::set<std::int64_t>& finished) {
  // One finding for the whole map, as the advice is the same for each line; add drops it when no
  // tag is too wide.
  Finding f = finding(FindingKind::wideTag,
                      "Tags a byte argument cannot carry: the Hexen line names the tag modulo 256, another sector's.",
                      "Give these lines and their sectors tags from 1 to 255 in the source.", FixBy::source);
  // A line can give two places, one for its own tag and one for its door sector's. Just the second
  // is left out for a line kolvard-finish fixes.
  for (const LineEvent& l : m.events.lines) {
    // Tag 300 becomes 44, as 300 modulo 256 is 44. The cast comes first so that a negative tag is
    // read as its 16 bits: -1 becomes 255.
    if (l.wideTag)
      f.places.push_back(m.locate.line(l.record, "tag " + std::to_string(l.in.tag) + " becomes " +
                                                     std::to_string(static_cast<std::uint16_t>(l.in.tag) & 0xFF)));
    if (l.wideDoorTag && !(l.record.base == m.events.linedefsEntry && finished.contains(l.record.index)))
      f.places.push_back(m.locate.line(l.record, "back sector tag " + std::to_string(l.door->tag) + " becomes " +
                                                     std::to_string(static_cast<std::uint16_t>(l.door->tag) & 0xFF)));
  }
  add(out, std::move(f));
}

// ---- Sectors --------------------------------------------------------------

void sectorSpecials(std::vector<Finding>& out, MapContext& m, const MapFacts& facts) {
  // By special, and apart those kolvard-finish's script starts.
  std::map<std::pair<std::int16_t, bool>, std::vector<const SectorFinding*>> bySpecial;
  for (const SectorFinding& s : facts.sectors)
    if (s.kind == FixKind::sectorSpecial) bySpecial[{s.hereticSpecial, !s.script.empty()}].push_back(&s);
  // The first sector speaks for its group: title, Hexen special, notes and reason are taken from
  // it, and the rest add their places.
  for (const auto& [key, list] : bySpecial) {
    const auto& [special, scripted] = key;
    const SectorFinding& first = *list.front();
    const std::string title = "Sector special " + std::to_string(special) + " (" + first.heretic + ") is cleared.";
    // These two are the door timers, which need a delay and a line special; the other numbers in
    // scriptable are lights.
    const bool timer = special == 10 || special == 14;
    const bool scriptable = timer || special == 1 || special == 2 || special == 3 || special == 8 || special == 12 ||
                            special == 13;
    Finding f;
    // The order matters: a direct Hexen sector special is preferred to a script, a script to a
    // change in the source, and what is left has no fix.
    if (first.hexenSpecial) {
      f = finding(FindingKind::sectorSpecial, title,
                  "Set " + first.hexen + " on the sector" + (list.size() > 1 ? "s." : "."), FixBy::finish);
    } else if (scripted) {
      f = finding(FindingKind::sectorSpecial, title,
                  timer ? "Start the door from an open script, on the sector's tag (a free one where it has none): "
                          "the line special shown, after the time Heretic waits from the map's start."
                        : "Start the light from an open script, on the sector's tag (a free one where it has none): "
                          "the Hexen light special shown, with the levels Heretic computes when the map loads.",
                  FixBy::finish);
    } else if (scriptable) {
      f = finding(FindingKind::sectorSpecial, title,
                  "Give the sector a tag that no sector without the same special and light carries (or none), "
                  "in the source; kolvard-finish then starts it by script.",
                  FixBy::source);
    } else {
      f = finding(FindingKind::sectorSpecial, title, "None: " + first.reason + ".", FixBy::none);
    }
    f.notes = first.notes;
    f.number = special;
    for (const SectorFinding* s : list) {
      // A script belongs to one sector, with its own tag and levels, so it stands at the place.
      // For a special that could be scripted but was not, the place shows why.
      FindingPlace p = m.locate.sector({m.events.linedefsEntry, s->sector});
      if (scripted) p.fix = s->script;
      else if (scriptable && !first.hexenSpecial) p.detail = s->reason;
      f.places.push_back(std::move(p));
    }
    add(out, std::move(f));
  }
}

// Leaves early where nothing can be said: the marker is no Heretic map, the map has no boss death,
// or the finished PWAD already has the scripts. The last is asked of the facts, so it follows the
// finished records when they are given.
void bossSectors(std::vector<Finding>& out, MapContext& m, const MapFacts& facts) {
  if (!m.map) return;
  const auto death = bossDeath(*m.map);
  if (!death) return;
  const auto& boss = facts.scripts.boss;
  if (facts.bossFixed) return;  // the finished map carries kolvard-finish's scripts
  const MapGeometry& g = m.locate.geometry(m.events.linedefsEntry);
  // killsOthers adds the clause on the other monsters, and the scripted fix below adds the
  // matching step.
  const std::string title = "Sectors tagged 666 in " + hereticMapName(*m.map) +
                            ": Heretic lowers their floors when the last " + death->boss + " dies" +
                            (death->killsOthers ? ", after killing every other monster" : "") +
                            "; Hexen has no boss death.";
  // kolvard-finish makes the fix when the facts hold a boss script; otherwise the advice is for an
  // editor and depends on the Hexen type the table gives the boss.
  Finding f =
      boss && boss->scripted()
          ? finding(FindingKind::bossSector, title,
                    "Give every boss a thing special that starts a script of its own when it dies (for "
                    "Hexen's MT_SORCBOSS the special is the script's number): the script counts the bosses "
                    "dead and at the last" +
                        std::string(death->killsOthers ? " destroys the other monsters, given a free thing id, "
                                                         "then"
                                                       : "") +
                        " lowers the floors, given a free tag, with 22 Floor_LowerToNearest(tag, 8).",
                    FixBy::finish)
          // Hexen runs a monster's special when it dies, but for the sorcerer
          // boss type (MT_SORCBOSS, thing 10080) it starts the script the
          // special numbers (X/p_inter.c P_KillMobj).
          : finding(FindingKind::bossSector, title,
                    lookupThing(m.tables, death->bossThing) == kHexenSorcererBoss
                        ? "Give the sectors a free tag from 1 to 255 and the boss a script that lowers them with "
                          "Floor_LowerToNearest(tag, 8): HEXEN.CS makes the " + death->boss +
                              " Hexen's sorcerer boss (10080), for which Hexen starts the script the thing's special "
                              "numbers when it dies, so set the special to that script's number; with more than one "
                              "boss, let the script lower them once ThingCount finds none left."
                        : "Give the sectors a free tag from 1 to 255 and the boss special 22 "
                          "Floor_LowerToNearest(tag, 8), which Hexen runs when the thing dies; with more than one "
                          "boss, start an ACS script instead that lowers them once ThingCount finds none left.",
                    FixBy::hand);
  // Boss facts without a script carry the reason, shown so that the author knows why the work is
  // left to them.
  if (boss && !boss->scripted()) f.notes.push_back("no script: " + boss->reason);
  // Sectors are looked for in the first LINEDEFS lump's geometry, the one the facts were made
  // from.
  for (std::size_t s = 0; s < g.sectors.size(); ++s)
    if (g.sectors[s].tag == kBossDeathTag)
      f.places.push_back(m.locate.sector({m.events.linedefsEntry, static_cast<std::int64_t>(s)}));
  // The count is fixed here because the bosses are added next: two sectors and three bosses make
  // five places and count as 2.
  const auto sectors = static_cast<std::int64_t>(f.places.size());
  // Without a tagged sector the death lowers nothing, and the bosses alone would otherwise make a
  // finding.
  if (sectors == 0) return;
  for (const ThingEvent* t : m.firstThings)
    if (t->in.type == death->bossThing) f.places.push_back(Locator::thing(t->index, t->in, "the " + death->boss));
  add(out, std::move(f), sectors);
}

// ---- Things ---------------------------------------------------------------

void thingOptions(std::vector<Finding>& out, MapContext& m, const MapFacts& facts) {
  // Both findings are built up front and filled in one pass; add drops whichever stays empty.
  Finding multiplayer = finding(FindingKind::multiplayerThing,
                                "Heretic's multiplayer-only things come out deathmatch-only and dormant: Hexen reads "
                                "option 0x0010 as dormant.",
                                "Give them Hexen's cooperative and deathmatch options (0x0200, 0x0400), without single "
                                "player (0x0100) and dormant (0x0010), as shown.",
                                FixBy::finish);
  Finding deathmatch = finding(FindingKind::deathmatchThing,
                               "Things Heretic spawns in deathmatch are left out of Hexen's deathmatch.",
                               "Give them Hexen's deathmatch option 0x0400, as shown.", FixBy::finish);
  for (const ThingFinding& t : facts.things) {
    // The facts give an index; the event supplies the source record to locate. An index without an
    // event is passed over.
    const ThingEvent* event = m.firstThing(t.thing);
    if (!event) continue;
    // Shows the whole option word before and after, so the author can type the second value as it
    // is.
    const std::string detail = "options " + hex(t.from) + " become " + hex(t.to);
    (t.facts.multiplayerOnly ? multiplayer : deathmatch).places.push_back(Locator::thing(t.thing, event->in, detail));
  }
  add(out, std::move(multiplayer));
  add(out, std::move(deathmatch));
}

// The indices are of things in the first THINGS lump; each place shows the id the converted thing
// got, the one it shares with an earlier landing.
void reusedLandings(std::vector<Finding>& out, MapContext& m) {
  Finding f = finding(FindingKind::reusedLandingId,
                      "More than 255 teleport landings: landings share thing ids (1 to 255), so a teleport may land "
                      "at another one.",
                      "Keep to 255 teleport landings (thing 14) in a map.", FixBy::source);
  for (std::int64_t index : m.events.reusedLandings)
    if (const ThingEvent* t = m.firstThing(index))
      f.places.push_back(Locator::thing(t->index, t->in, "thing id " + std::to_string(t->out.tid) + " again"));
  add(out, std::move(f));
}

}  // namespace

// markers and entries run parallel, entries[i] being the directory entry of markers[i], so entries
// must be at least as long. The result keys each group by the entry of its first marker, which is
// how sameHexenMap looks it up.
std::map<std::int64_t, std::vector<std::size_t>> sharedMarkerGroups(std::span<const LumpName> markers,
                                                                    std::span<const std::int64_t> entries) {
  std::map<LumpName, std::vector<std::size_t>> byHexen;
  // Indices are pushed in rising order, which makes front() the first map of a name and back() the
  // last.
  for (std::size_t i = 0; i < markers.size(); ++i) byHexen[mapMarkerName(markers[i])].push_back(i);
  std::map<std::int64_t, std::vector<std::size_t>> groups;
  // A name used once is no conflict and is left out. std::move is just a cast until emplace builds
  // the pair, so reading same.front() in the same call is sound.
  for (auto& [hexen, same] : byHexen)
    if (same.size() >= 2) groups.emplace(entries[same.front()], std::move(same));
  return groups;
}

// Needs context's geometries, tables and lists, which are dereferenced unchecked; the shared cache
// and the finished records may be null. With finished given, the result describes what is still
// open in the finished map, without it all the conversion left.
LocatedMap locateFindings(const MapEvents& events, const LumpName& marker, std::int64_t markerEntry,
                          const LocateContext& context, const FinishedRecords* finished) {
  LocatedMap located;
  std::vector<Finding>& out = located.findings;
  Locator locate(*context.geometries, context.sectorPlaces);
  MapContext m{events, context, locate, *context.tables, *context.lists, hereticMapOf(marker), nameToString(marker), {}};

  // things, hexenThings and firstThings are filled together, so an index into one fits the others
  // and equals the thing index in the facts. Things of another lump are skipped, as they would
  // shift the numbering.
  std::vector<HereticThing> things;
  std::vector<HexenThing> hexenThings;
  for (const ThingEvent& t : events.things)
    if (t.entry == events.thingsEntry) {
      things.push_back(t.in);
      hexenThings.push_back(t.out);
      m.firstThings.push_back(&t);  // they arrive in index order
    }
  const KeyLocks locks = keyLocks(m.tables);
  // input refers to locals such as locks and to the Locator's geometry, so they have to live until
  // mapFacts returns.
  MapFactsInput input;
  input.marker = marker;
  input.markers = context.hereticMaps;
  input.heretic = &locate.geometry(events.linedefsEntry);
  input.things = things;
  input.converted = events.hexenLines;
  input.convertedThings = hexenThings;
  input.hexenFloors = events.hexenFloors;
  input.hexenTags = events.hexenTags;
  input.locks = &locks;
  // Both sets are needed: all tells which lines have a fix or have been put right, while facts
  // holds what the producers still report.
  const MapFacts all = mapFacts(input);
  const MapFacts facts =
      finished ? standingFacts(all, finished->lines, finished->sectors, finished->things, finished->behavior) : all;
  // The lines kolvard-finish gives a record of their own.
  std::set<std::int64_t> finishedLines;
  // Taken from all and not from facts, so that a line whose fix already stands in the finished map
  // does not return as an inert or wide-tag finding.
  for (const LineFinding& l : all.lines)
    if (l.facts.fix) finishedLines.insert(l.line);
  // Lines of the first LINEDEFS lump whose finished record stands: what the
  // conversion left there no longer counts.
  std::set<std::int64_t> fixedLines;
  // A line known to all but gone from facts has been put right. Without finished records the two
  // are equal and the set stays empty.
  if (finished) {
    std::set<std::int64_t> standingLines;
    for (const LineFinding& l : facts.lines) standingLines.insert(l.line);
    // A key door was translated: only its inert form, never an untranslated one.
    for (const LineFinding& l : all.lines)
      if (!standingLines.contains(l.line)) fixedLines.insert(l.line);
  }
  std::map<std::pair<std::int64_t, std::int64_t>, LineOutcome> outcomes;
  // Just lines with something to tell get an entry; for the others Locator::line leaves the
  // default outcome, which says the same.
  for (const LineEvent& e : events.lines) {
    if (e.record.base == events.linedefsEntry && fixedLines.contains(e.record.index)) continue;
    LineOutcome o;
    o.untranslated = e.outcome == SpecialOutcome::unknown;
    if (isInert(e.outcome)) o.inert = inertReason(e.outcome);
    if (e.wideTag) o.wideTag = e.in.tag;
    if (e.wideDoorTag) o.wideDoorTag = e.door->tag;
    if (o.untranslated || o.inert || o.wideTag || o.wideDoorTag) outcomes[{e.record.base, e.record.index}] = o;
  }
  // Has to come before the producers, whose line places copy their outcome from here.
  locate.outcomes(std::move(outcomes));

  // Each call handles one kind or a pair. The flags choose textures or flats for the names, and
  // teleports or doors for the inert lines.
  sameHexenMap(out, markerEntry, context);
  missingNames(out, m, true);
  missingNames(out, m, false);
  missingThings(out, m);
  lineFacts(out, m, facts, FixKind::exit);
  lineFacts(out, m, facts, FixKind::keyDoor);
  lineFacts(out, m, facts, FixKind::manualDoor);
  lineFacts(out, m, facts, FixKind::teleport);
  lineFacts(out, m, facts, FixKind::lineSpecial);
  // Given finishedLines so that a line kolvard-finish fixes is not listed a second time beside the
  // lineFacts findings above.
  inertLines(out, m, true, finishedLines);
  inertLines(out, m, false, finishedLines);
  untranslated(out, m);
  stairs(out, m, facts);
  lineFacts(out, m, facts, FixKind::scroller);
  lineLimits(out, m, facts);
  sectorSpecials(out, m, facts);
  bossSectors(out, m, facts);
  wideTags(out, m, finishedLines);
  reusedLandings(out, m);
  thingOptions(out, m, facts);
  defaultNames(out, m, true);
  defaultNames(out, m, false);
  defaultThings(out, m);
  // Findings with the lower Grade value come first. The sort must be stable: a plain sort could
  // mix the kinds within a grade and change the order from one library to another.
  std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    return findingKindInfo(a.kind).grade < findingKindInfo(b.kind).grade;
  });
  return located;
}

}  // namespace kolvard
