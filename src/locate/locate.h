// Where things are in a Heretic map, and how a place reads as one short line
// of text: lines by their vertexes, sectors by a point inside them and the box
// of the lines that face them, sidedefs by their line, things by position.
// Pure functions over the map's lump bytes; nothing outside a lump is read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wad/records.h"

namespace kolvard {

struct MapPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

struct MapBox {
  MapPoint min;
  MapPoint max;
  friend bool operator==(const MapBox&, const MapBox&) = default;
};

struct LineLocation {
  std::int64_t index = 0;
  bool inLump = false;  // false: the index lies outside LINEDEFS
  std::optional<MapPoint> v1;  // none when the vertex lies outside VERTEXES
  std::optional<MapPoint> v2;
  std::int16_t special = 0;
  std::int16_t tag = 0;
};

struct SectorLocation {
  std::int64_t index = 0;
  std::optional<std::int16_t> tag;  // none when the sector lies outside SECTORS
  // A point strictly inside the sector: inside its own outline and on none of
  // its lines, and in it by the map's nodes, or by the landing search's ray
  // where the map has none. None where no such point was found: the box alone.
  std::optional<MapPoint> inside;
  std::optional<MapBox> box;        // of the vertexes of the lines that face it
};

enum class TextureSlot { upper, middle, lower };

struct SideLocation {
  std::int64_t index = 0;
  std::int64_t line = -1;  // the first line that names the sidedef, -1 for none
  TextureSlot slot = TextureSlot::middle;
};

struct ThingLocation {
  std::int64_t index = 0;
  std::int16_t type = 0;
  MapPoint at;
};

// The bytes of one map's lumps; sectors may be empty when not at hand, and
// the nodes' lumps (SEGS, SSECTORS, NODES) are empty where a map has none.
struct MapLumps {
  std::span<const std::uint8_t> vertexes;
  std::span<const std::uint8_t> linedefs;
  std::span<const std::uint8_t> sidedefs;
  std::span<const std::uint8_t> sectors;
  std::span<const std::uint8_t> segs = {};
  std::span<const std::uint8_t> subsectors = {};
  std::span<const std::uint8_t> nodes = {};
};

// One map's records, decoded (trailing partial records ignored), with the
// links between them worked out once.
struct MapGeometry {
  std::vector<Vertex> vertexes;
  std::vector<HereticLinedef> linedefs;
  std::vector<Sidedef> sidedefs;
  std::vector<Sector> sectors;
  std::vector<Seg> segs;
  std::vector<Subsector> subsectors;
  std::vector<Node> nodes;
  std::vector<std::int64_t> sideLine;  // per sidedef, the first line naming it or -1
  // Per sector named by a sidedef, the lines with a side facing it, in line
  // order (sectorLines[s] for s below sectorLineStart.size() - 1).
  std::vector<std::size_t> sectorLineStart;
  std::vector<std::int64_t> sectorLineList;
};

MapGeometry buildMapGeometry(const MapLumps& lumps);

// The source's map geometries by the LINEDEFS entry their lumps are found
// from; entries whose lumps are the same bytes (the same places and sizes in
// the file) share one geometry.
using MapGeometries = std::map<std::int64_t, std::shared_ptr<const MapGeometry>>;

std::optional<MapPoint> vertexAt(const MapGeometry& map, std::int64_t vertex);
// The sector a sidedef faces, or -1 when the sidedef lies outside SIDEDEFS.
std::int64_t sideSector(const MapGeometry& map, std::int64_t side);
// Sectors of a line's front and back sides, -1 for none.
std::int64_t frontSector(const MapGeometry& map, const HereticLinedef& line);
std::int64_t backSector(const MapGeometry& map, const HereticLinedef& line);
// The lines with a side facing the sector, in line order.
std::span<const std::int64_t> linesFacing(const MapGeometry& map, std::int64_t sector);

// The sector holding the point by the landing search's rule: a ray towards
// increasing x, the nearest line met (lowest index on ties), the side of it
// that faces the point. -1 when no line is met or that side is missing.
// Lines with a vertex outside VERTEXES are not met.
std::int64_t sectorAt(const MapGeometry& map, MapPoint point);

// Whether the point lies strictly inside the sector by its outline: an odd
// number of the lines with one side facing it cross a ray from the point,
// and no line facing it passes through the point.
bool insideOutline(const MapGeometry& map, std::int64_t sector, MapPoint point);
// The sector the engine puts the point in by the map's nodes (the subsector
// the BSP leads to, the sector of its first seg's side); none when the map
// has no nodes or they lead outside their lumps.
std::optional<std::int64_t> sectorByNodes(const MapGeometry& map, MapPoint point);

LineLocation locateLine(const MapGeometry& map, std::int64_t line);

// The ray casts that the points inside the sectors of one listing may take
// together. Each cast is a pass over the map's lines, so without a bound a
// listing of every sector of a map would grow with the square of its size:
// a listing takes at most 4,096 casts and at most 2^24 line tests in all
// (about 0.03 s), whatever the map's size; past either, a sector is located
// by its box alone. Maps up to 4,096 lines get all 4,096 casts.
inline constexpr std::int64_t kListingPointRays = 4096;
inline constexpr std::int64_t kListingLineTests = std::int64_t{1} << 24;
struct PointBudget {
  std::int64_t rays = kListingPointRays;
  std::int64_t lineTests = kListingLineTests;
};
// A sector's place, its point inside searched with the rays left in budget.
SectorLocation locateSector(const MapGeometry& map, std::int64_t sector, PointBudget& budget);
// The same with every try the point search makes for one sector.
SectorLocation locateSector(const MapGeometry& map, std::int64_t sector);
SideLocation locateSide(const MapGeometry& map, std::int64_t side, TextureSlot slot);
ThingLocation locateThing(std::int64_t index, const HereticThing& thing);
ThingLocation locateThing(std::int64_t index, const HexenThing& thing);

// One-line texts, short enough for an 80-column report:
// "line 1234 (512,-64)-(512,64) special 52 tag 0"
// "sector 12 tag 3 at (100,200), box (0,0)-(256,256)", or without a point
// "sector 12 tag 3, box only (0,0)-(256,256)"
// "sidedef 45 (line 30, upper)"
// "thing 17 type 2001 at (64,-32)"
std::string locationText(const LineLocation& line);
std::string locationText(const SectorLocation& sector);
std::string locationText(const SideLocation& side);
std::string locationText(const ThingLocation& thing);
std::string pointText(MapPoint point);
std::string slotText(TextureSlot slot);

}  // namespace kolvard
