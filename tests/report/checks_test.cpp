/*
 * WADs and conversion tables built in memory are given to checkSource and checkTables, and the
 * warnings are reduced to strings that a table row can hold. A source first goes through
 * testing::Conversion, whose run checkSource examines; a table is first parsed and then compared
 * with the reference lists. The builders make a well-formed file, and some then overwrite its
 * header or a directory entry. Expected items begin with a directory position counted from 1, or
 * with 0 for an entry of a conversion table.
 */
#include "report/checks.h"

#include <gtest/gtest.h>

#include "report/report.h"
#include "support/conversion.h"

namespace kolvard {
namespace {

using testing::Bytes;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A Heretic map with the given marker, and lumps of any kind behind it.
Bytes pwad(const std::vector<std::string>& extra = {}, const std::string& id = "PWAD") {
  // One square room is enough for a map. Without "MAPINFO" among the extra lumps the source also
  // earns the no-mapinfo warning, so rows about something else usually add it.
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  for (const std::string& name : extra) wad.lump(name, text("lump data"));
  return wad.build(id);
}

// Lumps named as a Hexen map is: marker, 20-byte things, 16-byte lines,
// BEHAVIOR behind the BLOCKMAP.
Bytes hexenPwad() {
  testing::WadBuilder wad;
  // The 32 bytes are two 16-byte lines but no whole number of 14-byte ones, so the length points
  // to Hexen. The 20 bytes of THINGS could equally be two 10-byte things and prove nothing.
  wad.lump("MAP01").lump("THINGS", Bytes(20)).lump("LINEDEFS", Bytes(32));
  for (const char* name : {"SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"})
    wad.lump(name);
  wad.lump("BEHAVIOR", Bytes(16));
  return wad.build();
}

// Overwrites the first 12 bytes of its own copy and leaves the rest, so the lumps and the real
// directory are still there behind a false header. The WAD must hold at least a header.
Bytes withHeader(Bytes wad, std::int32_t count, std::int32_t offset) {
  WadHeader h;
  stringToId("PWAD", h.identification);
  h.lumpCount = count;
  h.directoryOffset = offset;
  encode(h, std::span<std::uint8_t, WadHeader::kSize>(wad.data(), WadHeader::kSize));
  return wad;
}

// A directory that claims one entry more than the file holds.
Bytes oneEntryMore() {
  Bytes wad = pwad();
  WadHeader h;
  // The real count and offset are read back, so only the count is wrong. The maps can still be
  // found, which is why this row expects no-mapinfo as well as not-a-wad.
  decode(std::span<const std::uint8_t, WadHeader::kSize>(wad.data(), WadHeader::kSize), h);
  return withHeader(wad, h.lumpCount + 1, h.directoryOffset);
}

// The first directory entry's size set past the end of the file.
Bytes cutShort() {
  Bytes wad = pwad({"MAPINFO"});
  // Bytes 8 to 11 of the header hold the directory's offset, lowest byte first.
  const auto offset = static_cast<std::size_t>(wad[8] | wad[9] << 8 | wad[10] << 16 | wad[11] << 24);
  LumpEntry e;
  // Entries are 16 bytes long, so offset + 16 is the second one: the THINGS behind the marker,
  // reported as "2 THINGS".
  decode(std::span<const std::uint8_t, LumpEntry::kSize>(wad.data() + offset + 16, LumpEntry::kSize), e);
  // 1048576 bytes, far more than this small file holds; the entry's position stays valid, so only
  // its end is out of reach.
  e.size = 1 << 20;
  encode(e, std::span<std::uint8_t, LumpEntry::kSize>(wad.data() + offset + 16, LumpEntry::kSize));
  return wad;
}

// The order is kept, so the tests fix the order of the warnings as well as their kinds.
std::vector<std::string> keys(const std::vector<Warning>& warnings) {
  std::vector<std::string> out;
  for (const Warning& w : warnings) out.emplace_back(warningKey(w.kind));
  return out;
}

// Writes an item as "entry section+name=hexen what". Empty parts leave their separators behind: a
// cut lump reads "2 THINGS= ", with the space at the end.
std::vector<std::string> items(const Warning& w) {
  std::vector<std::string> out;
  for (const WarningItem& i : w.items)
    out.push_back(std::to_string(i.entry) + " " + i.section + i.name + "=" + i.hexen + " " + i.what);
  return out;
}

TEST(SourceChecks, EachSourceGetsItsWarnings) {
  // 16 bytes, so the file is long enough for a header and is judged by its first four bytes. 0x89
  // is not printable and appears as "?" in the warning.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const struct {
    const char* what;
    Bytes source;
    std::vector<std::string> keys;
    std::string firstText;  // the first warning's text, when checked
  } cases[] = {
      {"an empty file", {}, {"not-a-wad"}, "IN.WAD is not a WAD file: it is empty."},
      {"a short text", text("hello"), {"not-a-wad"}, "IN.WAD is not a WAD file: it holds 5 bytes, fewer than a WAD header's 12."},
      {"a PNG picture", png, {"not-a-wad"}, "IN.WAD is not a WAD file: it starts with \"?PNG\", not \"PWAD\" or \"IWAD\"."},
      {"a text file", text("# notes on my maps\nE1M1 is the docks\n"), {"not-a-wad"}, ""},
      {"a directory past the end", withHeader(pwad(), 12, 1 << 20), {"not-a-wad"},
       "IN.WAD is damaged or not a WAD file: its directory of 12 entries at offset 1048576 does not fit the "
       "file of 462 bytes."},
      {"a negative lump count", withHeader(pwad(), -1, 12), {"not-a-wad"}, ""},
      {"one entry more than the file holds", oneEntryMore(), {"not-a-wad", "no-mapinfo"}, ""},
      {"a lump past the end", cutShort(), {"lumps-outside-file"}, ""},
      {"an IWAD", pwad({}, "IWAD"), {"iwad", "no-mapinfo"}, "IN.WAD is an IWAD, a game's main file, not a PWAD of maps."},
      {"a Hexen PWAD", hexenPwad(), {"hexen-maps", "no-map"}, "IN.WAD already holds maps in Hexen's format:"},
      {"no map", testing::WadBuilder().lump("DEMO1", text("demo")).lump("MAPINFO").build(), {"no-map"}, ""},
      {"a map without MAPINFO", pwad(), {"no-mapinfo"}, ""},
      {"a map with MAPINFO", pwad({"MAPINFO"}), {}, ""},
      {"a map with a lower-case mapinfo", pwad({"mapinfo"}), {}, ""},
      {"texture lists of its own", pwad({"MAPINFO", "PNAMES", "TEXTURE1"}), {"texture-lumps"},
       "IN.WAD holds texture lists of its own, which kolvard copies unchanged; in Hexen they take the place of "
       "Hexen's own, so the Hexen textures the conversion gives its maps are missing and Hexen stops loading them:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has its own conversion, so nothing found in one source carries over to the next.
    testing::Conversion conversion(c.source);
    const std::vector<Warning> warnings = checkSource(conversion.run, "IN.WAD");
    EXPECT_EQ(keys(warnings), c.keys);
    // EXPECT_EQ does not stop the test, so without the check for empty a missing warning would
    // lead to reading warnings[0] of an empty vector.
    if (!c.firstText.empty() && !warnings.empty()) {
      EXPECT_EQ(warnings[0].text, c.firstText);
    }
    for (const Warning& w : warnings) EXPECT_FALSE(w.fix.empty());
  }
}

TEST(SourceChecks, HexenMapsAndCutLumpsNameTheirEntries) {
  testing::Conversion hexen(hexenPwad());
  const auto warnings = checkSource(hexen.run, "IN.WAD");
  ASSERT_FALSE(warnings.empty());
  // Three signs of one Hexen map, in directory order: the marker is entry 1, THINGS 2, LINEDEFS 3,
  // the eight lumps from SIDEDEFS to BLOCKMAP 4 to 11, and BEHAVIOR 12.
  EXPECT_EQ(items(warnings[0]), (std::vector<std::string>{"1 MAP01= MAPxx map marker", "3 LINEDEFS= 16-byte LINEDEFS records",
                                                           "12 BEHAVIOR= BEHAVIOR behind a BLOCKMAP"}));
  EXPECT_EQ(warnings[0].fix,
            "Convert the Heretic original instead. kolvard reads ExMy maps of 10-byte things and 14-byte lines; "
            "it would garble these.");

  testing::Conversion cut(cutShort());
  const auto cutWarnings = checkSource(cut.run, "IN.WAD");
  // Exactly one warning: the MAPINFO that cutShort() adds keeps no-mapinfo away, and the indexing
  // below needs the entry.
  ASSERT_EQ(cutWarnings.size(), 1u);
  EXPECT_EQ(items(cutWarnings[0]), (std::vector<std::string>{"2 THINGS= "}));
  EXPECT_EQ(cutWarnings[0].text,
            "1 of IN.WAD's lumps lie partly or wholly past the end of the file; the conversion cuts them there:");
}

TEST(SourceChecks, LinesOfBothLengthsSayNothing) {
  // 112 bytes are 8 Heretic lines or 7 Hexen ones.
  testing::WadBuilder wad;
  // With no BEHAVIOR and an ExMy marker, the length of LINEDEFS is the one possible hint of
  // Hexen's format, and here it fits both.
  wad.lump("E1M1").lump("THINGS").lump("LINEDEFS", Bytes(112));
  for (const char* name : {"SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"})
    wad.lump(name);
  // Keeps no-mapinfo away, so an empty result means that the lines raised nothing.
  wad.lump("MAPINFO");
  testing::Conversion conversion(wad.build());
  EXPECT_TRUE(checkSource(conversion.run, "IN.WAD").empty());
}

// A missing [DEFAULTS] section gives one warning in place of one for each default, while a section
// that lacks just DEFAULTFLAT reports it with an empty value. For names given twice the first
// entry counts, whatever its case: "grstnpb=NOSUCHTX" goes unreported behind "GRSTNPB=CASTLE07",
// and "7=6666" is reported although "7=1" follows.
TEST(TableChecks, EachTableGetsItsWarnings) {
  const std::string good = "[DEFAULTS]\nDEFAULTTEXTURE=CASTLE07\nDEFAULTFLAT=F_012\nDEFAULTTHING=9001\n";
  const struct {
    const char* what;
    std::string table;
    std::vector<std::string> keys;
    std::vector<std::string> items;  // of the last warning
  } cases[] = {
      {"good defaults", good, {}, {}},
      {"no texture: fine", "[DEFAULTS]\nDEFAULTTEXTURE=-\nDEFAULTFLAT=F_012\nDEFAULTTHING=9001\n", {}, {}},
      {"no [DEFAULTS]", "DEFAULTTEXTURE=CASTLE07\n[TEXTURES]\nGRSTNPB=CASTLE07\n", {"no-defaults-section"}, {}},
      {"an empty file", "", {"no-defaults-section"}, {}},
      {"defaults Hexen lacks", "[DEFAULTS]\nDEFAULTTEXTURE=GRSTNPB\nDEFAULTTHING=2035\n",
       {"default-not-in-hexen"},
       {"0 [DEFAULTS]DEFAULTTEXTURE=GRSTNPB texture", "0 [DEFAULTS]DEFAULTFLAT= flat",
        "0 [DEFAULTS]DEFAULTTHING=2035 thing type"}},
      {"entries Hexen lacks", good + "[TEXTURES]\n-=-\nGRSTNPB=CASTLE07\ngrstnpb=NOSUCHTX\nSTNGLS1=STNGLS1\n"
                                     "[FLATS]\nFLOOR00=F_010\nFLAT504=FLAT504\n[THINGS]\n7=6666\n7=1\n2035=9001\n",
       {"entry-not-in-hexen"},
       {"0 [TEXTURES]STNGLS1=STNGLS1 texture", "0 [FLATS]FLAT504=FLAT504 flat", "0 [THINGS]7=6666 thing type"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Parsing fills the object it is given, so each row starts from a new one.
    ConversionTables tables;
    parseConversionTables(c.table, tables);
    const std::vector<Warning> warnings = checkTables(tables, referenceLists());
    EXPECT_EQ(keys(warnings), c.keys);
    if (!warnings.empty()) {
      EXPECT_EQ(items(warnings.back()), c.items);
    }
    for (const Warning& w : warnings) EXPECT_FALSE(w.fix.empty());
  }
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// A map's lumps as named, each with the given bytes (things of the types
// given, 14-byte lines).
testing::WadBuilder& mapLumps(testing::WadBuilder& wad, const std::string& marker,
                              const std::vector<std::string>& names = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                                                       "SEGS", "SSECTORS", "NODES", "SECTORS",
                                                                       "REJECT", "BLOCKMAP"},
                              const std::vector<std::int16_t>& thingTypes = {1}) {
  // Appends to the caller's WAD and returns it, so several maps can be put in one file and further
  // lumps chained on. With the default names a map takes 11 entries, the marker included.
  wad.lump(marker);
  for (const std::string& name : names) {
    if (name == "THINGS") {
      std::vector<HereticThing> things;
      for (const std::int16_t type : thingTypes) things.push_back({0, 0, 0, type, 7});
      wad.lump(name, testing::pack(things));
    } else {
      // 28 bytes are two 14-byte lines and no whole number of 16-byte ones, so these maps are not
      // taken for Hexen's. The other lumps get four zero bytes, since what they hold does not
      // matter here.
      wad.lump(name, Bytes(name == "LINEDEFS" ? 28 : 4, 0));
    }
  }
  return wad;
}

// The order matters: a map's lumps are found by their distance from one another, and
// map-lumps-out-of-order compares the names with this sequence.
const std::vector<std::string> kAllLumps = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                            "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP"};

// One map with things of the given types, and the lumps behind it.
Bytes oneMap(const std::string& marker, const std::vector<std::int16_t>& types,
             const std::vector<std::pair<std::string, Bytes>>& behind = {{"MAPINFO", {}}}) {
  // The map fills entries 1 to 11, so the first lump behind it is entry 12. By default that is an
  // empty MAPINFO, which keeps no-mapinfo out of the rows.
  testing::WadBuilder wad;
  mapLumps(wad, marker, kAllLumps, types);
  for (const auto& [name, bytes] : behind) wad.lump(name, bytes);
  return wad.build();
}

// The Doom row counts things but lists each type once, in ascending order: 3004 twice and 2011
// once make "3 things of types only Doom has (2011, 3004)". Types 9 and 2035 do not count, as the
// row of Heretic's things confirms. In the marker row, ENMITY is entry 13, behind the map's 11
// entries and MAPINFO.
TEST(SourceChecks, DoomMapsAndSourcesTheConversionDamages) {
  const struct {
    const char* what;
    Bytes source;
    std::vector<std::string> keys;
    std::vector<std::string> items;  // of the first warning
  } cases[] = {
      {"a Doom II map", oneMap("MAP01", {1}),
       {"doom-maps", "no-map"},
       {"1 MAP01= MAPxx map of Doom's format (14-byte lines, no BEHAVIOR)"}},
      {"a Doom map as ExMy", oneMap("E1M1", {1, 3004, 3004, 2011, 9, 2035}),
       {"doom-maps"},
       {"1 E1M1= ExMy map with 3 things of types only Doom has (2011, 3004)"}},
      {"a Heretic map with Heretic's things", oneMap("E1M1", {1, 9, 2035, 7, 2001}),
       {}, {}},
      {"a lump named like a marker", oneMap("E1M1", {1}, {{"MAPINFO", {}}, {"ENMITY", Bytes(19, 'x')}, {"E2M1", {}}}),
       {"marker-named-lump"},
       {"13 ENMITY= becomes the marker MAP09, its 19 bytes lost", "14 E2M1= becomes the marker MAP10 of no map"}},
      {"markers out of range", [] {
         testing::WadBuilder wad;
         // Each map takes 11 entries, so the markers stand at 1, 12, 23, 34, 45, 56 and 67; E1M1
         // at 34 and E5M9 at 45 are in range and go unlisted. The numbers fit (x - 1) * 9 + y for
         // ExMy: E9M9 gives 72 + 9 = 81, E6M1 gives 45 + 1 = 46, and E0M5 gives -4, shown as
         // MAP04.
         for (const char* marker : {"E1M0", "E0M5", "E9M9", "E1M1", "E5M9", "E6M1", "e1m10"}) mapLumps(wad, marker);
         return wad.lump("MAPINFO").build();
       }(),
       {"marker-out-of-range"},
       {"1 E1M0= becomes MAP00", "12 E0M5= becomes MAP04", "23 E9M9= becomes MAP81", "56 E6M1= becomes MAP46",
        "67 e1m10= becomes MAP01"}},
      {"a map built without nodes, a data lump behind it", [] {
         testing::WadBuilder wad;
         // SECTORS is sought six entries behind LINEDEFS. With SEGS, SSECTORS and NODES left out,
         // LINEDEFS at 3 leads to entry 9, which is DATA, while the real SECTORS stands at 6.
         mapLumps(wad, "E1M1", {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS", "REJECT", "BLOCKMAP"});
         return wad.lump("DATA", Bytes(32, 'd')).lump("MAPINFO").build();
       }(),
       {"map-lumps-out-of-order"},
       {"1 E1M1= map marker; entry 6 is \"SECTORS\" where Heretic has SEGS",
        "9 DATA= read as the SECTORS of the LINEDEFS at entry 3, and manual doors' sector tags written into it"}},
      {"a map cut short", [] {
         testing::WadBuilder wad;
         // MAPINFO goes first so that the directory ends right after LINEDEFS at entry 4. The
         // SIDEDEFS would be entry 5, the VERTEXES 6 and the SECTORS 10, all past the end.
         wad.lump("MAPINFO");
         return mapLumps(wad, "E1M1", {"THINGS", "LINEDEFS"}).build();
       }(),
       {"map-lumps-out-of-order"},
       {"2 E1M1= map marker; the directory ends where Heretic has SIDEDEFS",
        "3 THINGS= its SIDEDEFS would stand past the last entry: read as none",
        "3 THINGS= its VERTEXES would stand past the last entry: read as none",
        "4 LINEDEFS= its SIDEDEFS would stand past the last entry: read as none",
        "4 LINEDEFS= its SECTORS would stand past the last entry: read as none"}},
      {"map lumps swapped", [] {
         testing::WadBuilder wad;
         // Only entries 4 and 5 change places, so THINGS gets both wrong and LINEDEFS its
         // SIDEDEFS. SECTORS is still at entry 9, six behind LINEDEFS, and no item mentions it.
         mapLumps(wad, "E1M1", {"THINGS", "LINEDEFS", "VERTEXES", "SIDEDEFS", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"});
         return wad.lump("MAPINFO").build();
       }(),
       {"map-lumps-out-of-order"},
       {"1 E1M1= map marker; entry 4 is \"VERTEXES\" where Heretic has SIDEDEFS",
        "4 VERTEXES= read as the SIDEDEFS of the THINGS at entry 2", "5 SIDEDEFS= read as the VERTEXES of the THINGS at entry 2",
        "4 VERTEXES= read as the SIDEDEFS of the LINEDEFS at entry 3"}},
      {"a marker alone is no map", testing::WadBuilder().lump("E1M1").lump("MAPINFO").build(),
       {"marker-named-lump", "no-map"}, {"1 E1M1= becomes the marker MAP01 of no map"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Conversion conversion(c.source);
    const std::vector<Warning> warnings = checkSource(conversion.run, "IN.WAD");
    EXPECT_EQ(keys(warnings), c.keys);
    if (!c.items.empty() && !warnings.empty()) {
      // Only the first warning's items are compared; later ones, such as no-map behind doom-maps,
      // are checked by key alone.
      EXPECT_EQ(items(warnings[0]), c.items);
    }
    for (const Warning& w : warnings) EXPECT_FALSE(w.fix.empty());
  }
}

}  // namespace
}  // namespace kolvard
