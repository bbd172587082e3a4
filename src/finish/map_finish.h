// The pure part of kolvard-finish: whether a converted PWAD is kolvard's
// conversion of a source, where its maps stand, and each map's finished
// THINGS, LINEDEFS and SECTORS with the list of what changed and what could
// not be changed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/output_shape.h"
#include "facts/map_facts.h"
#include "locate/locate.h"
#include "wad/records.h"

namespace kolvard {

using Bytes = std::vector<std::uint8_t>;



struct SourceMapLumps {
  Bytes things, linedefs, sidedefs, vertexes, sectors;
  Bytes segs = {}, subsectors = {}, nodes = {};  // where a sector's point is checked
};
struct ConvertedMapLumps {
  Bytes things, linedefs, sectors;
  Bytes behavior;  // finished: kolvard's scripts and kolvard-finish's, or empty when it stays as converted
};

// The records of a map's converted lumps that differ from what kolvard
// writes for the source (hand edits, or a conversion of an older source):
// each is kept as it stands, never fixed over, and listed.
struct EditedRecords {
  std::set<std::int64_t> things, lines, sectors;
  bool empty() const { return things.empty() && lines.empty() && sectors.empty(); }
};

struct MapResult {
  std::string marker;       // as stored in the source
  std::string hexenMarker;  // the MAPxx kolvard gave it
  std::string skipped;      // why the map stays as converted, or empty
  MapGeometry geometry;     // the source map, for locating
  MapFacts facts;
  ConvertedMapLumps finished;  // the converted lumps with the fixes applied
  std::map<FixKind, std::int64_t> fixed;
  EditedRecords edited;
};

MapResult finishMap(const LumpName& marker, std::span<const LumpName> markers, const KeyLocks& locks,
                    const SourceMapLumps& source, const ConvertedMapLumps& converted,
                    const EditedRecords& edited = {});
// A map that is not in Heretic's lump order is listed, not changed.
MapResult skippedMap(const LumpName& marker, std::string why);

// The sector places of a listing and the budget of ray casts they take;
// maps whose source lumps are the same bytes share one.
struct ListingPlaces {
  std::map<std::int64_t, SectorLocation> sectors;
  PointBudget budget;
};

// The map's part of the list kolvard-finish prints: the fixes by kind, what
// could not be fixed and what still differs from Heretic, every place
// located; lines end in CR LF and fit 80 columns. Each map is listed as it
// is finished, so that only one map's geometry and facts are held at a time;
// without shared places the map's listing has a budget of its own.
std::string finishListText(const MapResult& map, ListingPlaces* shared = nullptr);

}  // namespace kolvard
