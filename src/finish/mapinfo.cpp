/*
 * Builds the entries of a MAPINFO lump from a WAD's map markers, renders them as the lump's text,
 * and words the listing's lines about MAPINFO and music. The markers become a sorted list of
 * Heretic maps, and a map's place in that list decides its cluster, its warptrans and how other
 * maps refer to it as their next. Both text functions that take entries expect them in that order.
 * Nothing is read or written here, and no state is kept between calls.
 */
#include "finish/mapinfo.h"

#include <algorithm>
#include <array>

#include "finish/map_finish.h"
#include "text/layout.h"
#include "text/text.h"

namespace kolvard {

namespace {

// H/am_map.c LevelNames, E1M1 to E5M9, shown as the automap's title.
constexpr std::array<const char*, 45> kLevelNames = {
    "E1M1:  THE DOCKS", "E1M2:  THE DUNGEONS", "E1M3:  THE GATEHOUSE", "E1M4:  THE GUARD TOWER",
    "E1M5:  THE CITADEL", "E1M6:  THE CATHEDRAL", "E1M7:  THE CRYPTS", "E1M8:  HELL'S MAW",
    "E1M9:  THE GRAVEYARD",
    "E2M1:  THE CRATER", "E2M2:  THE LAVA PITS", "E2M3:  THE RIVER OF FIRE", "E2M4:  THE ICE GROTTO",
    "E2M5:  THE CATACOMBS", "E2M6:  THE LABYRINTH", "E2M7:  THE GREAT HALL", "E2M8:  THE PORTALS OF CHAOS",
    "E2M9:  THE GLACIER",
    "E3M1:  THE STOREHOUSE", "E3M2:  THE CESSPOOL", "E3M3:  THE CONFLUENCE", "E3M4:  THE AZURE FORTRESS",
    "E3M5:  THE OPHIDIAN LAIR", "E3M6:  THE HALLS OF FEAR", "E3M7:  THE CHASM", "E3M8:  D'SPARIL'S KEEP",
    "E3M9:  THE AQUIFER",
    "E4M1:  CATAFALQUE", "E4M2:  BLOCKHOUSE", "E4M3:  AMBULATORY", "E4M4:  SEPULCHER", "E4M5:  GREAT STAIR",
    "E4M6:  HALLS OF THE APOSTATE", "E4M7:  RAMPARTS OF PERDITION", "E4M8:  SHATTERED BRIDGE",
    "E4M9:  MAUSOLEUM",
    "E5M1:  OCHRE CLIFFS", "E5M2:  RAPIDS", "E5M3:  QUAY", "E5M4:  COURTYARD", "E5M5:  HYDRATYR",
    "E5M6:  COLONNADE", "E5M7:  FOETID MANSE", "E5M8:  FIELD OF JUDGEMENT", "E5M9:  SKEIN OF D'SPARIL",
};

// Clusters 1-5 carry Hexen's own hub texts (X/in_lude.c ClusMsgLumpNames).
constexpr int kFirstCluster = 6;


}  // namespace


// The table is flat with nine maps to an episode, so E2M3 is at (2 - 1) * 9 + 3 - 1 = 11. The
// range test must come first, since a slot such as E6M1 would index past the 45 names.
std::string hereticLevelName(HereticMap map) {
  // H/am_map.c AM_Drawer shows a name only for episodes Heretic has.
  if (map.episode >= 1 && map.episode <= 5 && map.map >= 1 && map.map <= 9)
    return kLevelNames[static_cast<std::size_t>((map.episode - 1) * 9 + map.map - 1)];
  return hereticMapName(map);
}

std::string hereticSkyName(int episode) {
  // H/g_game.c G_InitNew: skyLumpNames, and SKY1 past episode 5.
  static constexpr std::array<const char*, 5> kSkies = {"SKY1", "SKY2", "SKY3", "SKY1", "SKY3"};
  return episode >= 1 && episode <= 5 ? kSkies[static_cast<std::size_t>(episode - 1)] : "SKY1";
}

std::vector<MapInfoEntry> mapInfoEntries(std::span<const LumpName> markers, const ConversionTables& tables) {
  std::vector<HereticMap> maps;
  // The result of hereticMapOf is dereferenced unchecked, which relies on oneMarkerPerHereticMap
  // returning just markers that name a Heretic map.
  for (const LumpName& m : oneMarkerPerHereticMap(markers)) maps.push_back(*hereticMapOf(m));
  // Sorting has to come before the loop below: the index in maps is the source of cluster and
  // warptrans, and next is found by position in the same vector.
  std::sort(maps.begin(), maps.end(), [](HereticMap a, HereticMap b) {
    return a.episode != b.episode ? a.episode < b.episode : a.map < b.map;
  });
  std::vector<MapInfoEntry> out;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    MapInfoEntry e;
    e.map = maps[i];
    e.number = hexenMapNumber(maps[i]);
    e.name = hereticLevelName(maps[i]);
    // Cluster and warptrans run in step without gaps: the third map gets cluster 8 and warptrans
    // 3, whatever its episode and map number.
    e.cluster = kFirstCluster + static_cast<int>(i);
    e.warpTrans = static_cast<int>(i) + 1;
    // The normal exit's map (H/g_game.c G_DoCompleted); X/p_tick.c gives
    // `next` to P_TranslateMap, so it names a warptrans.
    if (const auto to = hereticExit(maps[i], ExitKind::normal); to && !to->endsGame) {
      // The exit may lead to a map the markers lack. With just E1M1 and E1M3 present, E1M1's exit
      // to E1M2 finds nothing and next stays unset, rather than naming a warptrans that no entry
      // has.
      const auto at = std::find(maps.begin(), maps.end(), to->map);
      if (at != maps.end()) e.next = static_cast<int>(at - maps.begin()) + 1;
    }
    // The name is read back from sky after the lookup, so the entry carries what the tables leave
    // there and not necessarily Heretic's own name.
    LumpName sky = makeName(hereticSkyName(maps[i].episode));
    lookupTexture(tables, sky);
    e.sky = nameToString(sky);
    out.push_back(std::move(e));
  }
  return out;
}

// Without entries the text is the leading comment line alone. The name goes between quotes
// unescaped, so it must not hold a quote itself.
std::string mapInfoText(std::span<const MapInfoEntry> entries) {
  std::string out = std::string("; Written by kolvard-finish: a cluster per map, as Heretic plays them") + kLineEnd;
  for (const MapInfoEntry& e : entries) {
    out += kLineEnd;
    out += "map " + std::to_string(e.number) + " \"" + e.name + "\"" + kLineEnd;
    out += "cluster " + std::to_string(e.cluster) + kLineEnd;
    out += "warptrans " + std::to_string(e.warpTrans) + kLineEnd;
    // An unset next leaves the whole line out; no placeholder number is written.
    if (e.next) out += "next " + std::to_string(*e.next) + kLineEnd;
    // Heretic's skies stand still: scroll 0.
    out += "sky1 " + e.sky + " 0" + kLineEnd;
  }
  return out;
}

std::string mapInfoKeptText() {
  std::string out;
  appendWrapped(out, "MAPINFO: the source pwad's own, kept as it is.", 0);
  return out;
}

// Needs at least one entry, as front() and back() are read unconditionally. The cluster range is
// taken from the two ends, which is right because mapInfoEntries numbers without gaps: two maps
// give "clusters 6 to 7" and "warptrans 1 to 2".
std::string mapInfoWrittenText(std::span<const MapInfoEntry> entries) {
  const auto n = entries.size();
  const std::string clusters = n == 1 ? "cluster " + std::to_string(entries.front().cluster)
                                      : "clusters " + std::to_string(entries.front().cluster) + " to " +
                                            std::to_string(entries.back().cluster);
  std::string out;
  appendWrapped(out,
                "MAPINFO written: " + std::to_string(n) + (n == 1 ? " map, " : " maps, ") + clusters +
                    " (one a map: keys and wings are taken at every exit and no map keeps its state), warptrans 1" +
                    (n == 1 ? "" : " to " + std::to_string(n)) +
                    " in Heretic's map order, Heretic's names, skies and next maps.",
                0);
  return out;
}

std::string musicText() {
  std::string out;
  appendWrapped(out,
                "Music: Hexen's, as it is: a pwad's SNDINFO would replace Hexen's whole sound table, and MAPINFO "
                "names no music.",
                0);
  return out;
}


}  // namespace kolvard
