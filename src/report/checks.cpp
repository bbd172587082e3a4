#include "report/checks.h"

#include <algorithm>
#include <array>
#include <set>

#include "convert/lumps.h"
#include "report/report.h"

namespace kolvard {

namespace {

struct KindText {
  WarningKind kind;
  std::string_view key;
};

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
};

std::string upperName(const LumpName& name) { return upperCase(nameToString(name)); }

std::string quoted(const std::string& s) { return "\"" + shownText(s) + "\""; }

// "MAP" and two digits: how Hexen (and Doom II) name a map.
bool isMapxxName(const std::string& name) {
  return name.size() == 5 && name.starts_with("MAP") && name[3] >= '0' && name[3] <= '9' && name[4] >= '0' &&
         name[4] <= '9';
}

// The header and directory as stored, before the reader bounds them.
struct RawDirectory {
  bool fits = true;
  std::vector<LumpEntry> entries;  // those that lie within the file
};

RawDirectory readRawDirectory(WadFiles& run) {
  RawDirectory raw;
  const WadHeader& h = run.input.header;
  const std::int64_t size = run.input.fileSize;
  const std::int64_t offset = h.directoryOffset;
  const std::int64_t count = h.lumpCount;
  const auto entrySize = static_cast<std::int64_t>(LumpEntry::kSize);
  raw.fits = count >= 0 && offset >= static_cast<std::int64_t>(WadHeader::kSize) && offset <= size &&
             count <= (size - offset) / entrySize;
  if (offset < 0 || offset > size || count <= 0) return raw;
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
  bool anyMap = false, mapInfo = false;
  for (std::size_t i = 0; i < raw.entries.size(); ++i) {
    const LumpEntry& e = raw.entries[i];
    const auto entry = static_cast<std::int64_t>(i + 1);
    const std::string name = upperName(e.name);
    if (e.size < 0 || e.filePos < 0 || e.filePos > size || e.size > size - e.filePos)
      outside.items.push_back({entry, nameToString(e.name), "", "", ""});
    const std::string next = i + 1 < raw.entries.size() ? upperName(raw.entries[i + 1].name) : "";
    if (classifyLump(e.name) == LumpClass::mapMarker) anyMap = true;
    if (name == "MAPINFO") mapInfo = true;
    if (name == "TEXTURE1" || name == "TEXTURE2" || name == "PNAMES")
      textures.items.push_back({entry, nameToString(e.name), "", "", "texture list"});
    if (isMapxxName(name) && next == "THINGS")
      hexen.items.push_back({entry, nameToString(e.name), "", "", "MAPxx map marker"});
    if (name == "BLOCKMAP" && next == "BEHAVIOR")
      hexen.items.push_back({entry + 1, nameToString(raw.entries[i + 1].name), "", "", "BEHAVIOR behind a BLOCKMAP"});
    // A size both record lengths divide says nothing.
    const std::int64_t lineBytes = i < run.input.directory.size() ? run.input.directory[i].size : 0;
    if (name == "LINEDEFS" && lineBytes % 16 == 0 && lineBytes % 14 != 0)
      hexen.items.push_back({entry, nameToString(e.name), "", "", "16-byte LINEDEFS records"});
  }
  if (!outside.items.empty()) {
    outside.text = std::to_string(outside.items.size()) + " of " + source +
                   "'s lumps lie partly or wholly past the end of the file; the conversion cuts them there:";
    outside.fix = "Fetch or save the PWAD again: it is cut short or damaged.";
    warnings.push_back(std::move(outside));
  }
  if (!hexen.items.empty()) warnings.push_back(std::move(hexen));
  if (!textures.items.empty()) warnings.push_back(std::move(textures));
  if (!raw.fits && raw.entries.empty()) return warnings;  // nothing more to say of its lumps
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
  if (texture != "-" && !lists.hexenTextures.contains(texture))
    defaults.items.push_back({0, "DEFAULTTEXTURE", "[DEFAULTS]", texture, "texture"});
  if (!lists.hexenFlats.contains(flat)) defaults.items.push_back({0, "DEFAULTFLAT", "[DEFAULTS]", flat, "flat"});
  if (!lists.hexenThings.contains(tables.defaultThing))
    defaults.items.push_back({0, "DEFAULTTHING", "[DEFAULTS]", std::to_string(tables.defaultThing), "thing type"});
  if (tables.defaultsSection && !defaults.items.empty()) warnings.push_back(std::move(defaults));

  Warning entries{WarningKind::entryNotInHexen, "HEXEN.CS maps Heretic names or types to ones Hexen does not have:",
                  "Change each to a Hexen texture, flat or thing type; Hexen stops loading a map that "
                  "uses one it lacks.",
                  {}};
  // Only the first entry for a name or type is ever used.
  std::set<std::string> seen;
  for (const NameMapping& m : tables.textureMap) {
    const std::string hexenName = nameToString(m.hexen);
    if (!seen.insert(upperName(m.heretic)).second) continue;
    if (hexenName != "-" && !lists.hexenTextures.contains(hexenName))
      entries.items.push_back({0, nameToString(m.heretic), "[TEXTURES]", hexenName, "texture"});
  }
  seen.clear();
  for (const NameMapping& m : tables.flatMap)
    if (seen.insert(upperName(m.heretic)).second && !lists.hexenFlats.contains(nameToString(m.hexen)))
      entries.items.push_back({0, nameToString(m.heretic), "[FLATS]", nameToString(m.hexen), "flat"});
  std::set<std::int16_t> seenThings;
  for (const ThingMapping& m : tables.thingMap)
    if (seenThings.insert(m.heretic).second && !lists.hexenThings.contains(m.hexen))
      entries.items.push_back({0, std::to_string(m.heretic), "[THINGS]", std::to_string(m.hexen), "thing type"});
  if (!entries.items.empty()) warnings.push_back(std::move(entries));
  return warnings;
}

}  // namespace kolvard
