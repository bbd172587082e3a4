// From what the conversion did to one map's records, as the report's observer
// saw it, to the located findings: each place found in the source map's
// geometry, each fix in Hexen's terms.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "convert/linedefs.h"
#include "convert/translate.h"
#include "locate/locate.h"
#include "report/findings.h"
#include "tables/tables.h"

namespace kolvard {

struct ReferenceLists;

// A record of a map lump: `base` is the LINEDEFS entry its map's lumps are
// found from (SIDEDEFS base + 1, VERTEXES base + 2, SECTORS base + 6, as the
// converters find them), `index` its place in its lump.
struct RecordRef {
  std::int64_t base = 0;
  std::int64_t index = 0;
};

// A texture or flat field of a sidedef or sector.
struct NameUse {
  RecordRef record;
  int slot = 0;             // TextureSlot of a sidedef; 0 floor, 1 ceiling of a sector
  std::string heretic;      // the source's name
  std::string hexen;        // what the conversion wrote
};

struct ThingEvent {
  std::int64_t entry = 0;  // the THINGS lump
  std::int64_t index = 0;
  HereticThing in;
  HexenThing out;
};

struct LineEvent {
  RecordRef record;
  HereticLinedef in;
  SpecialOutcome outcome = SpecialOutcome::none;
  std::optional<DoorTag> door;
  bool wideTag = false;      // a tag argument past a byte
  bool wideDoorTag = false;  // a manual door whose sector's tag is past a byte
};

// Everything one map's findings are made of.
struct MapEvents {
  std::int64_t thingsEntry = 0;    // the map's first THINGS lump, 0 for none
  std::int64_t linedefsEntry = 0;  // its first LINEDEFS lump
  std::int64_t sectorsEntry = 0;   // its first SECTORS lump
  std::vector<ThingEvent> things;
  std::vector<std::int64_t> reusedLandings;     // things of the first THINGS lump
  std::vector<std::int64_t> unresolvedLandings;
  std::vector<LineEvent> lines;                 // lines with a special
  std::vector<HexenLinedef> hexenLines;         // the first LINEDEFS lump's, by index
  std::vector<LumpName> hexenFloors;            // the first SECTORS lump's, by index
  std::vector<std::int16_t> hexenTags;          // the first SECTORS lump's, by index
  std::vector<NameUse> textures;                // fields defaulted or Hexen lacks
  std::vector<NameUse> flats;
};

// Sector places worked out once per geometry and shared by every map whose
// lumps are that geometry's, with one budget of ray casts per geometry.
struct SectorPlaces {
  std::map<std::pair<const MapGeometry*, std::int64_t>, SectorLocation> located;
  std::map<const MapGeometry*, PointBudget> budgets;
};

// What every map's findings are located with.
struct LocateContext {
  const ConversionTables* tables = nullptr;
  const ReferenceLists* lists = nullptr;
  std::span<const LumpName> markers;                       // every map marker, in directory order
  std::span<const std::int64_t> markerEntries;             // their entries
  const MapGeometries* geometries = nullptr;  // by base, from the source
  // The groups of maps whose markers become one MAPxx, each by the marker
  // entry of its first map: the places in `markers` of the group. The
  // group's finding is that map's, once for the PWAD.
  const std::map<std::int64_t, std::vector<std::size_t>>* sharedMarkers = nullptr;
  SectorPlaces* sectorPlaces = nullptr;  // none: each map locates its own
  std::span<const LumpName> hereticMaps;  // oneMarkerPerHereticMap(markers), what exits look at
};

// The groups of two or more markers that become one MAPxx, as
// LocateContext::sharedMarkers holds them.
std::map<std::int64_t, std::vector<std::size_t>> sharedMarkerGroups(std::span<const LumpName> markers,
                                                                    std::span<const std::int64_t> entries);

// A finished map's records (kolvard-finish's THINGS, LINEDEFS, SECTORS, BEHAVIOR).
struct FinishedRecords {
  std::vector<HexenThing> things;
  std::vector<HexenLinedef> lines;
  std::vector<Sector> sectors;
  std::vector<std::uint8_t> behavior;  // its BEHAVIOR, kolvard's scripts and kolvard-finish's
};

struct LocatedMap {
  std::vector<Finding> findings;  // worst grade first, most pressing first within a grade
};

// The findings of the map with this marker (empty before the first marker);
// with the map's finished records, only those that still stand in them.
LocatedMap locateFindings(const MapEvents& events, const LumpName& marker, std::int64_t markerEntry,
                          const LocateContext& context, const FinishedRecords* finished = nullptr);

}  // namespace kolvard
