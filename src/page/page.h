// The report page: one self-contained HTML file that draws each map's plan
// from its own vertexes and lines and marks every located finding on it. The
// page needs no network: styles, the small script and the plans are inline.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kolvard {

// Map coordinates, y pointing up as in the map.
struct PlanPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PlanPoint&) const = default;
};

struct PlanSegment {
  PlanPoint from;
  PlanPoint to;
};

struct PlanBox {
  PlanPoint min;
  PlanPoint max;
};

// A linedef as drawn: its two vertexes and whether it has a back side.
struct PlanLine {
  PlanSegment segment;
  bool twoSided = false;
};

// A sector as drawn: the lines that face it (in any order and direction),
// and, for a sector whose lines are not known, a point inside it and its
// bounding box.
struct PlanArea {
  std::vector<PlanSegment> outline;
  PlanPoint inside;
  PlanBox box;
};

// Where a place is drawn: nowhere (a map-wide finding or a place whose
// geometry is broken), on a line, over a sector, or at a thing.
using PlanAnchor = std::variant<std::monostate, PlanSegment, PlanArea, PlanPoint>;

// Finding kinds, each with its own colour and legend entry, most pressing
// first (the summary's columns follow this order).
enum class MarkKind : std::uint8_t {
  exit,
  keyDoor,
  untranslatedSpecial,
  lineSpecial,
  inertTeleport,
  inertDoor,
  stairs,
  wallScroller,
  wideTag,
  clearedSectorSpecial,
  bossSector,
  multiplayerThing,
  deathmatchThing,
  reusedLandingId,
  defaultThing,
  thingToDefault,
  missingThing,
  defaultTexture,
  missingTexture,
  defaultFlat,
  missingFlat,
  hexenLimit,  // what no Hexen special can do as Heretic's: nothing to fix, shown while pointed at
  mapWide,
};
inline constexpr std::size_t kMarkKindCount = static_cast<std::size_t>(MarkKind::mapWide) + 1;

// What a finding costs the player, worst first. The page opens the first two
// grades; the text lists them in this order.
enum class Grade : std::uint8_t {
  stops,     // the map cannot be finished, or Hexen stops on it
  differs,   // it plays differently from Heretic
  cosmetic,  // it only looks different
};
std::string_view gradeKey(Grade grade);    // "stops", "differs", "cosmetic"
std::string_view gradeWords(Grade grade);  // "The map cannot be finished, or Hexen stops on it", ...

enum class KindShape : std::uint8_t { line, area, point, none };

struct KindInfo {
  const char* key;     // the CSS class suffix, also read by the tests
  const char* legend;  // the legend's words
  KindShape shape;     // how the legend shows it
  const char* colour;  // "#rrggbb"
  // Whether every place is a mark of its own. A finding fixed in the table
  // (a texture taking the default) draws all its places as one mark.
  bool markEach;
};
const KindInfo& kindInfo(MarkKind kind);

// What a place is: its record kind names it in the list ("line 12").
enum class PlaceSubject : std::uint8_t { line, side, sector, thing, lump, map };
const char* subjectName(PlaceSubject subject);

struct Place {
  PlaceSubject subject = PlaceSubject::line;
  std::int64_t index = 0;
  PlanAnchor anchor;
  std::string detail;  // what the text report says of this place
  std::string fix;     // this place's own fix, when the finding's is not enough
};

struct PageFinding {
  MarkKind kind = MarkKind::mapWide;
  std::string title;  // what the text report says of the finding
  std::string fix;
  std::vector<Place> places;
  std::string fixBy{};  // who makes the fix, a sentence ("kolvard-finish makes this fix.")
  std::vector<std::string> notes{};
  // The places the summary counts (a stair's steps do not); -1: all of them.
  std::int64_t count = -1;
  Grade grade = Grade::differs;
  // kolvard-finish makes its fix: folded, its marks hidden, until the page
  // is asked to show everything (as cosmetic findings are).
  bool finishFixes = false;
};

struct PageMap {
  std::string marker;       // as stored in the source
  std::string hexenMarker;  // the target's MAPxx
  std::vector<PlanLine> lines;
  std::vector<PageFinding> findings;
};

struct PageWarning {
  std::string text;
  std::string fix;
};

// Texts are bytes as the WAD and the report hold them: each byte is one
// character, bytes from 0xA0 are Latin-1 and control bytes show as "?". The
// source path is shown as the host names it (UTF-8 where it is valid).
struct PageModel {
  std::string source;
  std::string finished;  // the finished PWAD the findings stand in, empty for none
  std::string defaultTexture;
  std::string defaultFlat;
  std::int32_t defaultThing = 0;
  std::vector<PageWarning> warnings;
  std::vector<PageMap> maps;
};

// The whole page.
std::string renderPage(const PageModel& model);

// Bytes as HTML text (safe in element text and in quoted attribute values).
std::string htmlText(std::string_view bytes);
// A host path as HTML text: valid UTF-8 stays, other bytes and control
// characters show as "?", and characters drawn as nothing or that reorder
// the text (U+202E) as their code ("<U+202E>").
std::string htmlPathText(std::string_view path);

// The plan's drawing space: map x, the negated map y (the page's y axis
// points down), so the map's y axis points up on screen.
inline PlanPoint toDrawing(PlanPoint p) { return {p.x, -p.y}; }

// The viewBox of a map's plan: every line and anchored place with a margin,
// at least kMinPlanExtent wide and high.
struct PlanView {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlanView&) const = default;
};
inline constexpr std::int64_t kMinPlanExtent = 64;
PlanView planView(const PageMap& map);

// SVG path data for the segments in drawing space, integers only: "M" to each
// segment that does not start where the one before ended, relative "l" steps.
std::string pathData(std::span<const PlanSegment> segments);
// The same for a sector outline: its segments joined into chains end to end
// where they meet, so that a fill covers the sector.
std::string outlineData(std::span<const PlanSegment> outline);

// Places per kind in a map as the summary counts them, and the marks drawn.
struct KindCounts {
  std::array<std::int64_t, kMarkKindCount> places{};
  std::array<std::int64_t, kMarkKindCount> marks{};
};
KindCounts countKinds(const PageMap& map);

}  // namespace kolvard
