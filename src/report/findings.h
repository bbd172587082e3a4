// The located report of one map: each finding with the places a map author
// must visit and the fix, in Hexen's terms. A plain model that the text, the
// JSON and the HTML page are all made from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "locate/locate.h"
#include "page/page.h"

namespace kolvard {

enum class FindingKind {
  defaultThing,         // a Heretic thing type the table lacks
  thingToDefault,       // a type the table maps to the default thing itself
  missingThing,         // the table produces a type Hexen lacks
  defaultTexture,
  missingTexture,
  defaultFlat,
  missingFlat,
  untranslatedSpecial,  // no Hexen translation, and no fix known either
  exit,
  keyDoor,
  scroller,
  stairs,
  inertTeleport,
  inertDoor,
  sectorSpecial,        // cleared by the conversion
  bossSector,           // tag 666 in an ExM8 map: Heretic lowers it at the boss's death
  wideTag,
  reusedLandingId,
  multiplayerThing,     // Heretic's multiplayer-only option reads as Hexen's dormant
  deathmatchThing,      // left out of Hexen's deathmatch, which Heretic spawns it in
  sameHexenMap,         // two source maps become the same MAPxx
  lineSpecial,          // a line special that acts otherwise than in Heretic, or that Hexen cannot do so
};
inline constexpr std::size_t kFindingKindCount = static_cast<std::size_t>(FindingKind::lineSpecial) + 1;

// One row per kind: everything the text, the JSON, the page and the counts
// say of a kind. Adding a kind is its enum value, its row and its producer.
struct FindingKindInfo {
  FindingKind kind;
  std::string_view key;    // the JSON's "kind" and the key of its count ("default-texture")
  std::string_view words;  // the summary's words in the text ("default textures")
  Grade grade;
  MarkKind mark;  // its colour, mark and legend on the page
};
const FindingKindInfo& findingKindInfo(FindingKind kind);
std::span<const FindingKindInfo> findingKinds();

// The stable key of a kind, as the JSON names it ("default-texture", ...).
std::string_view findingKey(FindingKind kind);

// Who makes a finding's fix.
enum class FixBy {
  finish,  // kolvard-finish, run on the converted PWAD
  table,   // a line in HEXEN.CS, then convert again
  source,  // the Heretic source, then convert again
  hand,    // a map editor, in the converted map
  none,    // Hexen cannot express it
};
std::string_view fixByKey(FixBy by);    // "kolvard-finish", "table", "source", "hand", "none"
std::string fixByText(FixBy by);        // "kolvard-finish makes this fix.", ...

enum class PlaceKind { line, sector, sidedef, thing, lump };

// Why a teleport or door line was left inert.
enum class InertReason { noSector, noLanding, landingUnresolved, noBackSide, outsideLump, noTagLeft };
inline constexpr std::size_t kInertReasonCount = static_cast<std::size_t>(InertReason::noTagLeft) + 1;
// A stable key for the reason ("no-sector", ...) and its text for people.
const char* reasonKey(InertReason reason);
const char* reasonText(InertReason reason);

// What the conversion left at a line place, which the counts of the JSON's
// first version are made of; unset where the finished PWAD's record stands.
struct LineOutcome {
  bool untranslated = false;           // given no Hexen special
  std::optional<InertReason> inert;    // made inert, and why
  // Tags past a byte the Hexen line names modulo 256: the line's, its door sector's.
  std::optional<std::int16_t> wideTag;
  std::optional<std::int16_t> wideDoorTag;
};

// One place of a finding; the location of its kind is set.
struct FindingPlace {
  PlaceKind kind = PlaceKind::line;
  LineLocation line;
  SectorLocation sector;
  SideLocation side;
  ThingLocation thing;
  std::int64_t entry = 0;  // kind lump: the source directory entry (from 1)
  std::string lump;        // kind lump: its name
  std::string detail;      // what stands at this place beyond the finding's title
  std::string fix;         // this place's own fix, when it differs from the finding's
  LineOutcome outcome;     // kind line
};

// Where the place is: "line 12 (0,0)-(0,64) special 97 tag 9".
std::string placeLocationText(const FindingPlace& place);
// The location with the detail behind a colon.
std::string placeText(const FindingPlace& place);

struct Finding {
  FindingKind kind{};
  // What the finding is of, where its kind groups by it: a texture or flat
  // name, a thing type, a line or sector special.
  std::string name;
  std::int16_t number = 0;
  std::string title;  // what is lost, one sentence
  std::string fix;    // what to do, in Hexen's terms
  FixBy by = FixBy::none;
  std::vector<std::string> notes;
  std::vector<FindingPlace> places;
  std::int64_t count = 0;  // the places that count in the summary (a stair's steps do not)
};

}  // namespace kolvard
