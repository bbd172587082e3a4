// kolvard-report: runs the conversion's own converters over the source,
// writing nothing, and tells a map author what the conversion loses or
// leaves to be done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run_context.h"
#include "locate/locate.h"
#include "report/checks.h"
#include "report/findings.h"

namespace kolvard {

// The "version" of the JSON output. Within a version keys are only added,
// never removed or renamed.
inline constexpr int kReportJsonVersion = 1;

// Names and numbers of both games bundled with the program.
struct ReferenceLists {
  std::set<std::string> hexenTextures;
  std::set<std::string> hexenFlats;
  std::set<std::int16_t> hexenThings;
  std::map<int, std::string> hereticLineSpecials;  // number: trigger and action
  std::map<int, std::string> hexenSuggestions;     // number: a near Hexen special, unchecked
  std::map<std::int16_t, std::string> hereticThingNames;  // number: "Pod"
  std::map<std::int16_t, std::string> hexenThingNames;
};
const ReferenceLists& referenceLists();
// Whether Hexen has the name or type: "-", no texture, it always has.
bool hexenHasTexture(const ReferenceLists& lists, const std::string& name);
bool hexenHasFlat(const ReferenceLists& lists, const std::string& name);
bool hexenHasThing(const ReferenceLists& lists, std::int16_t type);
// "special 11 (S1 exit level)", "special 326 (not a Heretic special)".
std::string hereticLineSpecialText(std::int16_t special);
// "type 2035 (Pod)", "type 9001 (Map spot)"; the number alone when unknown.
std::string hereticThingText(std::int16_t type);
std::string hexenThingText(std::int16_t type);

struct InertLine {
  std::int64_t line = 0;
  std::int16_t special = 0;
  std::int16_t tag = 0;
  InertReason reason = InertReason::noSector;
};

struct WideTag {
  std::int64_t line = 0;
  std::int16_t special = 0;
  std::int16_t tag = 0;  // the line's tag, or the door's back-sector tag
  bool door = false;
};

struct MapFindings {
  std::string marker;       // as stored in the source
  std::string hexenMarker;  // the target's MAPxx
  std::int64_t landings = 0;
  std::int64_t unresolvedLandings = 0;
  std::int64_t lines = 0;
  // Every finding located, worst grade first: the model of the text, the
  // JSON, the page, the counts and --strict.
  std::vector<Finding> findings;
  std::int64_t linedefsEntry = 0;  // the map's first LINEDEFS entry, 0 for none
};

// The lists of a map the JSON's first version gives beside its findings,
// made from them.
struct FindingLists {
  std::map<std::int16_t, std::int64_t> defaultThings;   // Heretic type: things
  std::map<std::string, std::int64_t> defaultTextures;  // Heretic name: fields
  std::map<std::string, std::int64_t> defaultFlats;
  std::map<std::string, std::int64_t> missingTextures;  // Hexen name produced: fields
  std::map<std::string, std::int64_t> missingFlats;
  std::map<std::int16_t, std::int64_t> missingThings;
  // Heretic special: lines given no Hexen special (exits, scrollers and
  // stairs too, whose findings say how to fix them).
  std::map<std::int16_t, std::int64_t> unknownSpecials;
  std::vector<InertLine> inertTeleports;
  std::vector<InertLine> inertDoors;
  std::map<std::int16_t, std::int64_t> clearedSectorSpecials;  // special: sectors
  std::vector<WideTag> wideTags;
  std::int64_t reusedLandingIds = 0;  // landings whose id an earlier landing of the map has
};
FindingLists findingLists(const MapFindings& map);

// The places each kind of finding counts in a map (Finding::count), by kind.
using FindingCounts = std::array<std::int64_t, kFindingKindCount>;
FindingCounts kindCounts(const MapFindings& map);

struct Report {
  std::string source;
  std::string finished;  // with --finished: the finished PWAD the findings stand in
  std::vector<Warning> warnings;  // about the source and the table, before any map
  LumpName defaultTexture{};
  LumpName defaultFlat{};
  std::int16_t defaultThing = 0;
  std::vector<MapFindings> maps;
  // The source's maps as stored, by the LINEDEFS entry their lumps are found
  // from (MapFindings::linedefsEntry): what the findings are located in.
  MapGeometries geometries;
};

// Counts of one map's findings, or of all of them; kSummaryFields lists them.
struct Summary {
  std::int64_t defaultThings = 0, defaultTextures = 0, defaultFlats = 0, missingInHexen = 0;
  std::int64_t unknownSpecials = 0, inertTeleports = 0, inertDoors = 0, clearedSectorSpecials = 0;
  std::int64_t wideTags = 0, reusedLandingIds = 0;
  // Counted from the located findings.
  std::int64_t exits = 0, keyDoors = 0, wallScrollers = 0, stairs = 0, multiplayerThings = 0;
  std::int64_t deathmatchThings = 0, bossSectors = 0, sameHexenMaps = 0, thingsToDefault = 0, lineSpecials = 0;
  bool operator==(const Summary&) const = default;
};

// One count of a summary: where it is kept, its JSON key, and how a map's
// findings give it.
struct SummaryField {
  std::int64_t Summary::*member;
  const char* key;
  std::int64_t (*of)(const MapFindings&, const FindingLists&);
};
extern const std::array<SummaryField, 20> kSummaryFields;

Summary summarise(const MapFindings& map);
Summary summarise(const Report& report);
// Whether anything stands: a warning or a finding of any map that counts.
bool anythingStands(const Report& report);

// Builds the report for the source; file failures end it as in kolvard.
// With a finished PWAD (kolvard-finish's result), the findings are those that
// still stand in it; refusal is set, and nothing else, when it is not a
// finish of this source.
struct ReportRequest {
  std::string source;
  std::string finished;  // empty: the conversion alone
};
Report buildReport(FileSystem& files, const std::string& source);
Report buildReport(FileSystem& files, const ReportRequest& request, std::string& refusal);
// The text shows a few places of each finding; with all, every one.
std::string reportText(const Report& report, bool all = false);
std::string reportJson(const Report& report);
// The same document, handed to write piece by piece, a map at a time.
void writeReportJson(const Report& report, const std::function<void(std::string_view)>& write);

// The whole program: arguments without the program name; returns the exit
// code. files is read (and seen read-only); the page of --html is written
// through pages, or through files when there is none.
int runReport(FileSystem& files, Console& console, const std::vector<std::string>& arguments,
              FileSystem* pages = nullptr);

}  // namespace kolvard
