// Checks of the source and of the conversion table made before the maps are
// looked at: what makes a conversion pointless or its result unplayable,
// each with what to do about it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/tables.h"
#include "wad/wad.h"

namespace kolvard {

struct ReferenceLists;

enum class WarningKind {
  notAWad,            // no IWAD/PWAD magic, or a directory that does not fit the file
  lumpsOutsideFile,   // entries whose data runs past the end of the file
  iwad,               // a game's main file rather than a PWAD of maps
  hexenMaps,          // maps already in Hexen's format
  noMap,              // no ExMy marker at all
  noMapInfo,          // Hexen's own MAPINFO will group the maps into hubs
  textureLumps,       // TEXTURE1, TEXTURE2 or PNAMES, which replace Hexen's own
  noDefaultsSection,  // HEXEN.CS lacks [DEFAULTS]
  defaultNotInHexen,  // a default that names no Hexen texture, flat or thing
  entryNotInHexen,    // table entries producing a name or type Hexen lacks
  doomMaps,           // Doom-format MAPxx maps, or ExMy maps with things only Doom has
  markerNamedLump,    // a lump named like a map marker that no map lumps follow
  markerOutOfRange,   // a map marker outside E1M1 to E5M9, whose MAPxx is wrong
  mapLumpsOutOfOrder, // map lumps missing or out of order, so others are read (and written) in their place
};

// The stable key of a kind, as the JSON output names it ("not-a-wad", ...).
std::string_view warningKey(WarningKind kind);

// One place a warning points at: a lump of the source, or a line of the table.
struct WarningItem {
  std::int64_t entry = 0;  // source directory entry (from 1); 0 for a table line
  std::string name;        // the lump's name, or the table line's Heretic side or key
  std::string section;     // the table section ("[TEXTURES]", "[DEFAULTS]"), empty for a lump
  std::string hexen;       // the table line's Hexen side
  std::string what;        // what the place shows ("MAPxx marker", ...)
};

struct Warning {
  WarningKind kind{};
  std::string text;  // what is wrong
  std::string fix;   // what to do
  std::vector<WarningItem> items;
};

// Checks the opened source: its header and directory, Hexen maps in it,
// whether it holds a map and a MAPINFO lump. source is the name shown.
std::vector<Warning> checkSource(WadFiles& run, const std::string& source);
// Checks the loaded table: its [DEFAULTS] and every Hexen name and type it
// produces, against the Hexen lists.
std::vector<Warning> checkTables(const ConversionTables& tables, const ReferenceLists& lists);

}  // namespace kolvard
