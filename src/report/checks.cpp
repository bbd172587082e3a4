/*
 * Looks through a source PWAD and the conversion tables for what would spoil the converted maps,
 * and returns the findings as warnings with a text, a remedy and the entries concerned.
 * checkSource first settles whether there is a WAD header, then walks the directory from
 * readRawDirectory once, adding items to warnings prepared beforehand; those with items are
 * returned in a fixed order. Two directories are used at the same index: the stored one for names
 * and places, and run.input.directory, tested against its own length, for reading lumps and
 * counting their bytes. checkTables works on the tables and reference lists alone.
 */
#include "report/checks.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "convert/lumps.h"
#include "wad/map_access.h"
#include "report/report.h"

namespace kolvard {

namespace {

struct KindText {
  WarningKind kind;
  std::string_view key;
};

// A kind without a row here gets an empty key from warningKey, so a kind added to WarningKind
// needs a row as well.
constexpr KindText kKinds[] = {
    {WarningKind::notAWad, "not-a-wad"},
    {WarningKind::lumpsOutsideFile, "lumps-outside-file"},
    {WarningKind::iwad, "iwad"},
    {WarningKind::hexenMaps, "hexen-maps"},
    {WarningKind::noMap, "no-map"},
    {WarningKind::noMapInfo, "no-mapinfo"},
    {WarningKind::textureLumps, "texture-lumps"},
    {WarningKind::noDefaultsSection, "no-defaults-section"},
    {WarningKind::defaultNotInHexen, "default-not-in-hexen"},
    {WarningKind::entryNotInHexen, "entry-not-in-hexen"},
    {WarningKind::doomMaps, "doom-maps"},
    {WarningKind::markerNamedLump, "marker-named-lump"},
    {WarningKind::markerOutOfRange, "marker-out-of-range"},
    {WarningKind::mapLumpsOutOfOrder, "map-lumps-out-of-order"},
};

// A map's lumps behind its marker in Heretic's order, the order H/p_setup.c
// P_SetupLevel reads them in (ML_THINGS to ML_BLOCKMAP).
constexpr std::array<std::string_view, 10> kHereticMapOrder = {
    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"};

// Thing types Doom spawns (D/info.c mobjinfo doomednum) that Heretic has not
// (H/info.c): Doom's monsters and items. Heretic stops on them
// (H/p_mobj.c P_SpawnMapThing "Unknown type"), so a map holding one is
// Doom's.
constexpr std::array<std::int16_t, 42> kDoomOnlyThings = {
    57,   58,   59,   60,   61,   62,   63,   67,   71,   72,   77,   78,   88,   89,
    2006, 2007, 2008, 2010, 2011, 2012, 2013, 2014, 2015, 2018, 2019, 2022, 2023, 2024,
    2025, 2026, 2028, 2045, 2046, 2047, 2048, 2049, 3001, 3002, 3003, 3004, 3005, 3006};

bool isDoomOnlyThing(std::int16_t type) {
  return std::find(kDoomOnlyThings.begin(), kDoomOnlyThings.end(), type) != kDoomOnlyThings.end();
}

// BEHAVIOR counts beside Heretic's ten, so a marker with one of these eleven names right behind it
// is taken for a map even where THINGS is missing; checkSource then reports the gap as lumps out
// of order and not as a stray lump named like a marker.
bool isMapLumpName(std::string_view name) {
  return name == "BEHAVIOR" || std::find(kHereticMapOrder.begin(), kHereticMapOrder.end(), name) != kHereticMapOrder.end();
}

// Comparisons use the upper-case name, so a lump stored as "things" is recognised too, while the
// warnings' items show the name as nameToString gives it.
std::string upperName(const LumpName& name) { return upperCase(nameToString(name)); }

std::string quoted(const std::string& s) { return "\"" + shownText(s) + "\""; }

// "MAP" and two digits: how Hexen (and Doom II) name a map.
bool isMapxxName(const std::string& name) {
  // The length is tested first, so that name[3] and name[4] exist. The name must be in upper case
  // already. "MAP00" and "MAP99" pass, "MAP1" and "MAP001" do not.
  return name.size() == 5 && name.starts_with("MAP") && name[3] >= '0' && name[3] <= '9' && name[4] >= '0' &&
         name[4] <= '9';
}

// The header and directory as stored, before the reader bounds them.
struct RawDirectory {
  bool fits = true;
  std::vector<LumpEntry> entries;  // those that lie within the file
};

// Works from the header's own numbers, so that checkSource can report a directory the file cannot
// hold. Such damage is no failure here: fits tells of it, and the entries that can be read are
// returned all the same.
RawDirectory readRawDirectory(WadFiles& run) {
  RawDirectory raw;
  const WadHeader& h = run.input.header;
  const std::int64_t size = run.input.fileSize;
  const std::int64_t offset = h.directoryOffset;
  const std::int64_t count = h.lumpCount;
  const auto entrySize = static_cast<std::int64_t>(LumpEntry::kSize);
  // The count is tested by division, with offset <= size settled before the subtraction. With
  // 16-byte entries, 3 of them at offset 60 of a 100-byte file do not fit, as (100 - 60) / 16 is
  // 2. An offset inside the header does not fit either, whatever the count.
  raw.fits = count >= 0 && offset >= static_cast<std::int64_t>(WadHeader::kSize) && offset <= size &&
             count <= (size - offset) / entrySize;
  // An offset inside the header is not turned away here: fits is false by now, but entries are
  // still read from there. A count of 0 gives no entries and may still fit.
  if (offset < 0 || offset > size || count <= 0) return raw;
  // For the 3 entries above this is 2. It also bounds the reserve below: a damaged count in the
  // billions asks for no more memory than the file's size allows.
  const std::int64_t inFile = std::min(count, (size - offset) / entrySize);
  raw.entries.reserve(static_cast<std::size_t>(inFile));
  for (std::int64_t i = 0; i < inFile; ++i) {
    std::array<std::uint8_t, LumpEntry::kSize> bytes{};
    readInput(run, offset + i * entrySize, bytes, Where::readInputDirectory);
    LumpEntry e;
    decode(bytes, e);
    raw.entries.push_back(e);
  }
  return raw;
}

// The types of the things of a THINGS lump, counted, read a block at a time.
std::map<std::int16_t, std::int64_t> thingTypes(WadFiles& run, const LumpEntry& lump) {
  // Ordered by type, which puts the types named in the Doom warning in ascending order.
  std::map<std::int16_t, std::int64_t> types;
  constexpr std::int64_t kThingsPerBlock = 1024;
  std::vector<std::uint8_t> block;
  // A trailing part of a record is ignored: with 10-byte things, a lump of 25,007 bytes holds
  // 2,500, read in blocks of 1024, 1024 and 452. A negative size counts as an empty lump.
  const std::int64_t count = std::max(lump.size, 0) / static_cast<std::int64_t>(HereticThing::kSize);
  for (std::int64_t first = 0; first < count; first += kThingsPerBlock) {
    const std::int64_t n = std::min(kThingsPerBlock, count - first);
    // Shrinks for a shorter last block, so that decodeRecords sees no things left over from the
    // block before.
    block.resize(static_cast<std::size_t>(n) * HereticThing::kSize);
    readInput(run, lump.filePos + first * static_cast<std::int64_t>(HereticThing::kSize), block, Where::readLumpData);
    for (const HereticThing& t : decodeRecords<HereticThing>(block)) ++types[t.type];
  }
  return types;
}

// "E1M1" to "E5M9": Heretic's episodes and maps, which kolvard numbers as
// MAP01 to MAP45.
bool inHereticRange(const std::string& upper) {
  // The length must be exactly 4, so E1M10 is outside, as are E1M0 and E6M1. Inside the range
  // (episode - 1) x 9 + map gives no number twice: E1M9 is 9, E2M1 is 10, E5M9 is 45.
  return upper.size() == 4 && upper[0] == 'E' && upper[1] >= '1' && upper[1] <= '5' && upper[2] == 'M' &&
         upper[3] >= '1' && upper[3] <= '9';
}

// why completes the sentence after the colon and comes without a full stop, which is added here.
Warning notAWad(const std::string& source, std::string why) {
  return {WarningKind::notAWad, source + " is not a WAD file: " + std::move(why) + ".",
          "Give the Heretic PWAD that holds your maps (a file whose first four bytes read PWAD), "
          "saved by your map editor.",
          {}};
}

}  // namespace

std::string_view warningKey(WarningKind kind) {
  for (const KindText& k : kKinds)
    if (k.kind == kind) return k.key;
  return "";
}

// An empty file, one shorter than a header and one without a WAD's first four bytes each return at
// once with that single warning, since the rest of the header would mean nothing. A directory that
// does not fit is no such end: the walk goes on with the entries that lie in the file.
std::vector<Warning> checkSource(WadFiles& run, const std::string& source) {
  std::vector<Warning> warnings;
  const std::int64_t size = run.input.fileSize;
  if (size == 0) {
    warnings.push_back(notAWad(source, "it is empty"));
    return warnings;
  }
  if (size < static_cast<std::int64_t>(WadHeader::kSize)) {
    warnings.push_back(notAWad(source, "it holds " + std::to_string(size) + " bytes, fewer than a WAD header's 12"));
    return warnings;
  }
  const WadId& id = run.input.header.identification;
  const std::string magic(id.begin(), id.end());
  // The case counts: "pwad" is refused. The four bytes may be anything, so the warning shows them
  // through quoted.
  if (magic != "PWAD" && magic != "IWAD") {
    warnings.push_back(notAWad(source, "it starts with " + quoted(magic) + ", not \"PWAD\" or \"IWAD\""));
    return warnings;
  }
  const RawDirectory raw = readRawDirectory(run);
  if (!raw.fits)
    warnings.push_back({WarningKind::notAWad,
                        source + " is damaged or not a WAD file: its directory of " +
                            std::to_string(run.input.header.lumpCount) + " entries at offset " +
                            std::to_string(run.input.header.directoryOffset) + " does not fit the file of " +
                            std::to_string(size) + " bytes.",
                        "Fetch or save the PWAD again: it is damaged or cut short. The conversion reads only "
                        "the entries that lie in the file.",
                        {}});
  if (magic == "IWAD")
    warnings.push_back({WarningKind::iwad, source + " is an IWAD, a game's main file, not a PWAD of maps.",
                        "Convert the PWAD that holds only your maps. Converted, an IWAD brings all of the "
                        "game's graphics, sounds and music into the Hexen PWAD, where they take the place of "
                        "Hexen's own.",
                        {}});

  // The warnings prepared from here to outOfOrder collect items during the walk and are dropped
  // when they have none. This one has no text yet because its text begins with the number of lumps
  // found.
  Warning outside{WarningKind::lumpsOutsideFile, "", "", {}};
  Warning hexen{WarningKind::hexenMaps, source + " already holds maps in Hexen's format:",
                "Convert the Heretic original instead. kolvard reads ExMy maps of 10-byte things and "
                "14-byte lines; it would garble these.",
                {}};
  Warning textures{WarningKind::textureLumps,
                   source + " holds texture lists of its own, which kolvard copies unchanged; in Hexen they take "
                            "the place of Hexen's own, so the Hexen textures the conversion gives its maps are "
                            "missing and Hexen stops loading them:",
                   "Take TEXTURE1, TEXTURE2 and PNAMES out of the converted PWAD (the PWAD's own textures become "
                   "HEXEN.CS's default anyway), or rebuild them as Hexen's lists with the PWAD's textures added.",
                   {}};
  Warning doom{WarningKind::doomMaps, source + " holds Doom maps, not Heretic's:",
               "Give kolvard the Heretic maps only. HEXEN.CS and the line specials kolvard translates are "
               "Heretic's, so Doom's monsters, items and line specials come out as the wrong things and "
               "specials or as the defaults; a Doom map needs a conversion made for Doom's.",
               {}};
  Warning namedLikeMarker{
      WarningKind::markerNamedLump,
      source + " holds lumps named like map markers (E first, M third) that no map lumps follow; kolvard "
               "takes each for a marker, renames it MAPxx and replaces its data with the marker's text:",
      "Rename each lump so that its name does not read E?M..., or take it out of the PWAD; Heretic also takes "
      "such a lump for a map marker.",
      {}};
  Warning outOfRange{WarningKind::markerOutOfRange,
                     source + " holds maps whose markers lie outside Heretic's E1M1 to E5M9; kolvard numbers "
                              "MAPxx as (episode - 1) x 9 + map from the marker's second and fourth "
                              "characters, which gives these a number Hexen has no map for or another map's:",
                     "Rename each map within E1M1 to E5M9 (episodes 1 to 5, maps 1 to 9), to the Heretic map it "
                     "stands for, before converting.",
                     {}};
  Warning outOfOrder{
      WarningKind::mapLumpsOutOfOrder,
      source + " holds maps whose lumps are missing or not in Heretic's order; kolvard finds a map's lumps "
               "by their place behind THINGS and LINEDEFS, not by name, so it reads records from other lumps "
               "and writes manual doors' sector tags into the lump where SECTORS should stand:",
      "Save each map again with a map editor and node builder that write all of Heretic's map lumps right "
      "behind the marker, in order: THINGS, LINEDEFS, SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, "
      "REJECT, BLOCKMAP. kolvard-finish leaves such a map as converted.",
      {}};
  // An index before or behind the directory gives an empty string, which equals none of the
  // expected names, so callers can look ahead of an entry without a bounds test of their own.
  auto upperAt = [&](std::int64_t k) {
    return k >= 0 && static_cast<std::size_t>(k) < raw.entries.size() ? upperName(raw.entries[static_cast<std::size_t>(k)].name)
                                                                        : std::string();
  };
  // A lump read by its distance from THINGS or LINEDEFS that is not the one
  // named so.
  auto misread = [&](std::size_t from, std::int64_t distance, std::string_view expected, const std::string& reading) {
    // Indexes count from 0, the entries shown from 1: from 4 and distance 2 look at index 6, shown
    // as entry 7. A wrong lump is listed under its own name and number; where the place lies past
    // the end there is none to name, so the item goes to the THINGS or LINEDEFS it was counted
    // from.
    const std::int64_t k = static_cast<std::int64_t>(from) + distance;
    if (upperAt(k) == expected) return;
    std::string what = "read as the " + std::string(expected) + " of the " + reading + " at entry " +
                       std::to_string(from + 1);
    if (expected == "SECTORS") what += ", and manual doors' sector tags written into it";
    if (static_cast<std::size_t>(k) >= raw.entries.size())
      outOfOrder.items.push_back({static_cast<std::int64_t>(from + 1), nameToString(raw.entries[from].name), "", "",
                                  "its " + std::string(expected) + " would stand past the last entry: read as none"});
    else
      outOfOrder.items.push_back({k + 1, nameToString(raw.entries[static_cast<std::size_t>(k)].name), "", "", what});
  };
  bool anyMap = false, mapInfo = false;
  for (std::size_t i = 0; i < raw.entries.size(); ++i) {
    const LumpEntry& e = raw.entries[i];
    const auto entry = static_cast<std::int64_t>(i + 1);
    const std::string name = upperName(e.name);
    // Uses the stored numbers. Taking filePos from the file size, once it is known not to exceed
    // it, avoids a sum that could overflow: in a file of 1000 bytes, a lump at 900 with 200 bytes
    // is outside because 200 > 100. An empty lump at 1000 is not.
    if (e.size < 0 || e.filePos < 0 || e.filePos > size || e.size > size - e.filePos)
      outside.items.push_back({entry, nameToString(e.name), "", "", ""});
    const std::string next = i + 1 < raw.entries.size() ? upperName(raw.entries[i + 1].name) : "";
    if (classifyLump(e.name) == LumpClass::mapMarker) {
      const std::string shownMarker = shownText(nameToString(mapMarkerName(e.name)));
      // A marker that is the last entry has an empty next and lands here as well. The continue
      // keeps such a lump from counting as a map, so a PWAD holding nothing else still gets the
      // noMap warning.
      if (!isMapLumpName(next)) {
        const std::int64_t bytes = i < run.input.directory.size() ? run.input.directory[i].size : 0;
        namedLikeMarker.items.push_back(
            {entry, nameToString(e.name), "", "", "becomes the marker " + shownMarker +
                                                      (bytes > 0 ? ", its " + std::to_string(bytes) + " bytes lost"
                                                                 : " of no map")});
        continue;
      }
      // Set before the range test, so a map such as E6M1 is reported as out of range but not also
      // as no map at all.
      anyMap = true;
      if (!inHereticRange(name)) outOfRange.items.push_back({entry, nameToString(e.name), "", "", "becomes " + shownMarker});
      // Stops at the first difference, since one missing lump shifts those behind it. With the
      // marker at entry 1 followed by THINGS, LINEDEFS and VERTEXES, k is 2 at the difference, and
      // the item says that entry 4 (1 + 1 + 2) is "VERTEXES" where Heretic has SIDEDEFS.
      for (std::size_t k = 0; k < kHereticMapOrder.size(); ++k) {
        const std::string there = upperAt(static_cast<std::int64_t>(i + 1 + k));
        if (there == kHereticMapOrder[k]) continue;
        outOfOrder.items.push_back(
            {entry, nameToString(e.name), "", "",
             "map marker; " + (there.empty() ? std::string("the directory ends") : "entry " + std::to_string(entry + 1 + static_cast<std::int64_t>(k)) + " is " + quoted(there)) +
                 " where Heretic has " + std::string(kHereticMapOrder[k])});
        break;
      }
      // Without THINGS right behind the marker, another lump's bytes would be decoded as things.
      // The entry comes from run.input.directory, not from the stored directory whose sizes may
      // reach past the file.
      if (next == "THINGS" && i + 1 < run.input.directory.size()) {
        std::int64_t doomThings = 0;
        std::vector<std::string> types;
        // doomThings adds up the things of all Doom-only types, while no more than five types are
        // kept for the text.
        for (const auto& [type, n] : thingTypes(run, run.input.directory[i + 1])) {
          if (!isDoomOnlyThing(type)) continue;
          doomThings += n;
          if (types.size() < 5) types.push_back(std::to_string(type));
        }
        if (doomThings > 0) {
          std::string list;
          for (const std::string& t : types) list += (list.empty() ? "" : ", ") + t;
          doom.items.push_back({entry, nameToString(e.name), "", "",
                                "ExMy map with " + std::to_string(doomThings) + " thing" + (doomThings == 1 ? "" : "s") +
                                    " of types only Doom has (" + list + (types.size() < 5 ? "" : ", ...") + ")"});
        }
      }
    }
    // Done for a THINGS or LINEDEFS wherever it stands, behind a marker or not, because lumps are
    // found by distance from these two. One misplaced lump can therefore be listed more than once,
    // for instance as the SIDEDEFS counted from THINGS and again as that counted from LINEDEFS.
    if (name == "THINGS") {
      misread(i, kLinedefsFromThings, "LINEDEFS", "THINGS");
      misread(i, kSidedefsFromThings, "SIDEDEFS", "THINGS");
      misread(i, kVertexesFromThings, "VERTEXES", "THINGS");
    }
    if (name == "LINEDEFS") {
      misread(i, kSidedefsFromLinedefs, "SIDEDEFS", "LINEDEFS");
      misread(i, kSectorsFromLinedefs, "SECTORS", "LINEDEFS");
    }
    if (name == "MAPINFO") mapInfo = true;
    if (name == "TEXTURE1" || name == "TEXTURE2" || name == "PNAMES")
      textures.items.push_back({entry, nameToString(e.name), "", "", "texture list"});
    if (isMapxxName(name) && next == "THINGS") {
      // Hexen's maps carry a BEHAVIOR behind the BLOCKMAP and 16-byte lines;
      // Doom's MAPxx maps neither.
      const std::int64_t lines = i + 2 < run.input.directory.size() ? run.input.directory[i + 2].size : 0;
      // 160 bytes are ten 16-byte lines and no whole number of 14-byte ones, so they speak for
      // Hexen; 112 bytes are 7 of the one or 8 of the other and decide nothing. An empty lump
      // divides by both and decides nothing either.
      const bool hexenLines = upperAt(static_cast<std::int64_t>(i + 2)) == "LINEDEFS" && lines % 16 == 0 && lines % 14 != 0;
      // The marker is at i and the ten lumps of kHereticMapOrder at i + 1 to i + 10, which leaves
      // i + 11 for BEHAVIOR. Either sign is enough, so a map whose line size is ambiguous is still
      // known by this lump.
      const bool behavior = upperAt(static_cast<std::int64_t>(i + 11)) == "BEHAVIOR";
      if (hexenLines || behavior)
        hexen.items.push_back({entry, nameToString(e.name), "", "", "MAPxx map marker"});
      else
        doom.items.push_back({entry, nameToString(e.name), "", "", "MAPxx map of Doom's format (14-byte lines, no BEHAVIOR)"});
    }
    // Looks at no marker, so it also finds a Hexen map under a name other than MAPxx. The item
    // belongs to the BEHAVIOR lump, hence entry + 1. A single Hexen map can give up to three
    // items: its marker, this lump and its LINEDEFS.
    if (name == "BLOCKMAP" && next == "BEHAVIOR")
      hexen.items.push_back({entry + 1, nameToString(raw.entries[i + 1].name), "", "", "BEHAVIOR behind a BLOCKMAP"});
    // A size both record lengths divide says nothing.
    const std::int64_t lineBytes = i < run.input.directory.size() ? run.input.directory[i].size : 0;
    if (name == "LINEDEFS" && lineBytes % 16 == 0 && lineBytes % 14 != 0)
      hexen.items.push_back({entry, nameToString(e.name), "", "", "16-byte LINEDEFS records"});
  }
  // Built after the walk, when the number of lumps is final.
  if (!outside.items.empty()) {
    outside.text = std::to_string(outside.items.size()) + " of " + source +
                   "'s lumps lie partly or wholly past the end of the file; the conversion cuts them there:";
    outside.fix = "Fetch or save the PWAD again: it is cut short or damaged.";
    warnings.push_back(std::move(outside));
  }
  if (!hexen.items.empty()) warnings.push_back(std::move(hexen));
  // The order of this list is the order in which the warnings are returned. The pointers let the
  // loop move out of the warnings themselves, so none of the four may be used after it.
  for (Warning* w : {&doom, &namedLikeMarker, &outOfRange, &outOfOrder})
    if (!w->items.empty()) warnings.push_back(std::move(*w));
  if (!textures.items.empty()) warnings.push_back(std::move(textures));
  // With a directory that does not fit and no entry to read, "no map" would be a guess about lumps
  // nobody has seen. A fitting directory of 0 entries goes on and is reported as holding no map.
  if (!raw.fits && raw.entries.empty()) return warnings;  // nothing more to say of its lumps
  // The two exclude each other: a missing MAPINFO is worth a warning only where there is a map.
  // One anywhere in the directory counts, before or behind the maps.
  if (!anyMap) {
    warnings.push_back({WarningKind::noMap,
                        source + " holds no Heretic map: no lump is named as Heretic names maps, E1M1 to E5M9.",
                        "Check that this is the PWAD with your maps. kolvard converts maps only and copies "
                        "every other lump unchanged.",
                        {}});
  } else if (!mapInfo) {
    warnings.push_back(
        {WarningKind::noMapInfo,
         source + " has no MAPINFO lump, so Hexen takes its own: its clusters (hubs) group your maps, "
                  "and within a cluster keys carry over from map to map and a map keeps its state when "
                  "the player comes back, which Heretic never does. Hexen's MAPINFO also names the maps "
                  "and gives their skies.",
         "kolvard-finish writes it: an entry per map with a cluster of its own (6, 7, ...), the name, sky and "
         "next map Heretic gives it, and warptrans in Heretic's map order.",
         {}});
  }
  return warnings;
}

// Returns at most three warnings: no defaults section, or defaults Hexen lacks, and then mapped
// names or types it lacks. The lists decide what Hexen has; the items carry entry number 0, as
// they stand for lines of the table and not for lumps.
std::vector<Warning> checkTables(const ConversionTables& tables, const ReferenceLists& lists) {
  std::vector<Warning> warnings;
  if (!tables.defaultsSection)
    warnings.push_back({WarningKind::noDefaultsSection,
                        "HEXEN.CS has no [DEFAULTS] section, so every texture, flat and thing type it lacks "
                        "becomes an empty name or type 0, which Hexen does not have.",
                        "Add a [DEFAULTS] section with DEFAULTTEXTURE=, DEFAULTFLAT= and DEFAULTTHING= "
                        "lines naming a Hexen texture, flat and thing type (the bundled table uses CASTLE07, "
                        "F_012 and 9001).",
                        {}});
  Warning defaults{WarningKind::defaultNotInHexen, "HEXEN.CS gives defaults that Hexen does not have:",
                   "Set each of them in [DEFAULTS] to a Hexen texture, flat or thing type (the bundled "
                   "table uses CASTLE07, F_012 and 9001); Hexen stops loading a map on a name or type it "
                   "lacks.",
                   {}};
  const std::string texture = nameToString(tables.defaultTexture), flat = nameToString(tables.defaultFlat);
  // "-" is no texture at all, which Hexen accepts; no flat is called that.
  if (!hexenHasTexture(lists, texture))
    defaults.items.push_back({0, "DEFAULTTEXTURE", "[DEFAULTS]", texture, "texture"});
  if (!hexenHasFlat(lists, flat)) defaults.items.push_back({0, "DEFAULTFLAT", "[DEFAULTS]", flat, "flat"});
  if (!hexenHasThing(lists, tables.defaultThing))
    defaults.items.push_back({0, "DEFAULTTHING", "[DEFAULTS]", std::to_string(tables.defaultThing), "thing type"});
  // Without the section the defaults are empty or 0, and the first warning has said so already;
  // their items are dropped so that one cause is not reported twice.
  if (tables.defaultsSection && !defaults.items.empty()) warnings.push_back(std::move(defaults));

  Warning entries{WarningKind::entryNotInHexen, "HEXEN.CS maps Heretic names or types to ones Hexen does not have:",
                  "Change each to a Hexen texture, flat or thing type; Hexen stops loading a map that "
                  "uses one it lacks.",
                  {}};
  // Only the first entry for a name or type is ever used.
  std::set<std::string> seen;
  for (const NameMapping& m : tables.textureMap) {
    const std::string hexenName = nameToString(m.hexen);
    // The name is noted before its target is looked at, so a good first entry also hides later
    // ones. With "wall1" mapped to a texture Hexen has and then "WALL1" to one it lacks, the
    // second is skipped, as the two are equal in upper case.
    if (!seen.insert(upperName(m.heretic)).second) continue;
    if (!hexenHasTexture(lists, hexenName))
      entries.items.push_back({0, nameToString(m.heretic), "[TEXTURES]", hexenName, "texture"});
  }
  // Textures and flats are separate sets of names: one used in [TEXTURES] must not hide the same
  // name's first entry in [FLATS].
  seen.clear();
  // The insert has to stay left of the &&. Behind the lookup it would be skipped for a valid first
  // entry, and a later duplicate that is never used would be reported. The thing types below
  // depend on the same order.
  for (const NameMapping& m : tables.flatMap)
    if (seen.insert(upperName(m.heretic)).second && !hexenHasFlat(lists, nameToString(m.hexen)))
      entries.items.push_back({0, nameToString(m.heretic), "[FLATS]", nameToString(m.hexen), "flat"});
  std::set<std::int16_t> seenThings;
  for (const ThingMapping& m : tables.thingMap)
    if (seenThings.insert(m.heretic).second && !hexenHasThing(lists, m.hexen))
      entries.items.push_back({0, std::to_string(m.heretic), "[THINGS]", std::to_string(m.hexen), "thing type"});
  if (!entries.items.empty()) warnings.push_back(std::move(entries));
  return warnings;
}

}  // namespace kolvard
