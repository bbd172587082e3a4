// All the facts of one map at once: every line, sector and thing that the
// conversion leaves behaving otherwise than in Heretic, with its fix or the
// reason there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/facts.h"
#include "facts/line_actions.h"
#include "facts/map_scripts.h"
#include "facts/stairs.h"
#include "locate/locate.h"

namespace kolvard {

struct MapFactsInput {
  LumpName marker{};                       // the map's ExMy marker
  std::span<const LumpName> markers;       // the PWAD's map markers (oneMarkerPerHereticMap of them will do)
  const MapGeometry* heretic = nullptr;    // the source map
  std::span<const HereticThing> things;    // the source map's things
  std::span<const HexenLinedef> converted; // kolvard's lines (the doors' tags and speeds)
  std::span<const HexenThing> convertedThings;  // kolvard's things; empty: computed from the source
  std::span<const LumpName> hexenFloors;   // the converted sectors' floor flats; empty: the source's
  std::span<const std::int16_t> hexenTags; // the converted sectors' tags (kolvard's door tags); empty: the source's
  const KeyLocks* locks = nullptr;
};

struct LineFinding {
  std::int64_t line = 0;
  std::int16_t hereticSpecial = 0;
  LineFacts facts;
};

struct SectorFinding {
  std::int64_t sector = 0;
  std::int16_t hereticSpecial = 0;
  FixKind kind = FixKind::sectorSpecial;   // sectorSpecial or stairStep
  std::optional<std::int16_t> hexenSpecial;  // the special to give the sector
  std::string heretic;                     // what Heretic did
  std::string hexen;                       // "sector special 9 (secret)"
  std::string reason;                      // set when there is no fix
  std::vector<std::string> notes;
  std::string script;                      // what kolvard-finish's script starts instead, or empty
};

struct ThingFinding {
  std::int64_t thing = 0;
  std::int16_t type = 0;   // Heretic type
  ThingFacts facts;
  std::int16_t from = 0;   // kolvard's options
  std::int16_t to = 0;     // the fixed options
};

struct MapFacts {
  std::vector<LineFinding> lines;      // in line order
  std::vector<SectorFinding> sectors;  // in sector order; a step may follow its own special
  std::vector<ThingFinding> things;    // only things whose options change
  StairPlan stairs;
  std::vector<std::string> notes;      // map-wide: keys sharing a lock
  std::vector<LineLimit> limits;       // what Hexen cannot do, by kind, with the lines
  ScriptPlan scripts;                  // lights, door timers and boss floors started by script
  bool bossFixed = false;              // set by standingFacts: the finished map carries the boss script
};

MapFacts mapFacts(const MapFactsInput& input);

// What still stands in a finished map (kolvard-finish's result, or any later
// edit of it): the findings without a fix, and those whose fix the finished
// records do not carry; the notes stay, they say what differs from Heretic
// even with the fix. Records outside the spans count as not carrying it. A
// script's fix stands unless the finished BEHAVIOR is the one kolvard-finish
// compiles and the records carry the script's tags and thing specials.
MapFacts standingFacts(const MapFacts& facts, std::span<const HexenLinedef> finishedLines,
                       std::span<const Sector> finishedSectors, std::span<const HexenThing> finishedThings,
                       std::span<const std::uint8_t> finishedBehavior = {});

// The finished BEHAVIOR of the map: kolvard's scripts, then the plan's. None
// where the plan needs no script (the converted lump stays) or the converted
// lump takes none.
std::optional<std::vector<std::uint8_t>> finishedBehavior(const ScriptPlan& plan,
                                                         std::span<const std::uint8_t> converted);

}  // namespace kolvard
