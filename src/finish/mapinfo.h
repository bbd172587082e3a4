// The MAPINFO lump kolvard-finish writes when the source brings none: an
// entry per converted map, so Hexen plays them as Heretic does (a cluster
// each, Heretic's names, skies and map order).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "facts/facts.h"
#include "tables/tables.h"
#include "wad/records.h"

#include "convert/output_shape.h"

namespace kolvard {


// The name Heretic's automap shows for the map (H/am_map.c LevelNames, E1M1
// to E5M9); the plain ExMy for the slots Heretic names none.
std::string hereticLevelName(HereticMap map);

// The sky Heretic's G_InitNew gives the episode: SKY1, SKY2, SKY3, SKY1,
// SKY3, and SKY1 past episode 5.
std::string hereticSkyName(int episode);

// One entry of the lump, as X/p_setup.c InitMapInfo reads it.
struct MapInfoEntry {
  HereticMap map;
  int number = 0;      // the MAPxx kolvard writes
  std::string name;    // Heretic's
  int cluster = 0;     // 6, 7, ...: Hexen's hub texts belong to clusters 1-5
  int warpTrans = 0;   // 1, 2, ... in Heretic's map order
  std::optional<int> next;  // the warptrans of Heretic's next map, none where Heretic's exit ends the game
  std::string sky;     // the Hexen texture HEXEN.CS makes of Heretic's sky
};

// An entry per map of the markers (each Heretic map once, in Heretic's order:
// by episode, then map), none for markers that name no Heretic map.
std::vector<MapInfoEntry> mapInfoEntries(std::span<const LumpName> markers, const ConversionTables& tables);
// The lump's text, lines ending in CR LF.
std::string mapInfoText(std::span<const MapInfoEntry> entries);

// The listing's lines on MAPINFO and music, CR LF ended, within 80 columns.
std::string mapInfoKeptText();
std::string mapInfoWrittenText(std::span<const MapInfoEntry> entries);
std::string musicText();


}  // namespace kolvard
