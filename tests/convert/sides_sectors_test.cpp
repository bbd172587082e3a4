/*
 * Checks that sidedefs and sectors come through conversion with only their texture and flat names
 * replaced, apart from sector specials, which are cleared. Records are packed into a source WAD,
 * converted with a name table and read back from the finished WAD. The last test runs a large
 * generated input with and without an observer to show that watching changes no byte. The
 * conversion calls count lumps from 1, the finished WAD from 0.
 */
#include "convert/sides_sectors.h"

#include <gtest/gtest.h>

#include "convert/observer.h"
#include "support/conversion.h"

namespace kolvard {
namespace {

TEST(ConvertSidedefs, RenamesTexturesOnlyAndKeepsTrailingBytes) {
  std::vector<Sidedef> sides(3);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    sides[i].xOffset = static_cast<std::int16_t>(i + 1);
    sides[i].yOffset = -3;
    sides[i].sector = static_cast<std::int16_t>(i * 100);
    // The three names take different paths through the table: a dash, a lower-case spelling of the
    // GRSTNPB key, and a name without an entry.
    sides[i].upperTexture = makeName("-");
    sides[i].lowerTexture = makeName("grstnpb");
    sides[i].middleTexture = makeName("UNKNOWN");
  }
  testing::Bytes bytes = testing::pack(sides);
  bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE});
  const testing::Bytes source = testing::WadBuilder().lump("SIDEDEFS", bytes).lump("sidedefs").build();
  // A dash is no special case: it survives where the table maps it to itself and gets the default
  // texture where that entry is absent.
  const struct {
    const char* table;
    const char* upper;
    const char* lower;
    const char* middle;
  } cases[] = {
      {"[TEXTURES]\r\n-=-\r\nGRSTNPB=FOREST01\r\n[DEFAULTS]\r\nDEFAULTTEXTURE=BRICK\r\n", "-", "FOREST01", "BRICK"},
      {"[TEXTURES]\r\nGRSTNPB=FOREST01\r\n[DEFAULTS]\r\nDEFAULTTEXTURE=BRICK\r\n", "BRICK", "FOREST01", "BRICK"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    testing::Conversion conv(source, c.table);
    convertSidedefs(conv.run, 1);
    convertSidedefs(conv.run, 2);
    const testing::ParsedWad out = conv.finish();
    EXPECT_EQ(conv.console.text(), "Converting Lump \"SIDEDEFS\"... done!\r\nConverting Lump \"sidedefs\"... done!\r\n");
    // Three records of 30 bytes plus the 3 stray bytes.
    ASSERT_EQ(out.directory[0].size, 93);
    EXPECT_EQ(out.directory[1].size, 0);
    const testing::Bytes lump = out.lump(0);
    EXPECT_EQ(testing::Bytes(lump.end() - 3, lump.end()), (testing::Bytes{0xDE, 0xAD, 0xBE}));
    const auto converted = testing::unpack<Sidedef>(lump);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(converted[i].xOffset, sides[i].xOffset);
      EXPECT_EQ(converted[i].yOffset, sides[i].yOffset);
      EXPECT_EQ(converted[i].sector, sides[i].sector);
      EXPECT_EQ(nameToString(converted[i].upperTexture), c.upper);
      EXPECT_EQ(nameToString(converted[i].lowerTexture), c.lower);
      EXPECT_EQ(nameToString(converted[i].middleTexture), c.middle);
    }
  }
}

TEST(ConvertSectors, RenamesFlatsAndClearsSpecials) {
  std::vector<Sector> sectors(2);
  // The lower-case name must find the FLOOR00 key, while NONE has no entry and gets DEFAULTFLAT.
  // The specials 9 and -1 are cleared, but the tags 4 and -2 stay.
  sectors[0] = {-8, 128, makeName("floor00"), makeName("FLTWAWA1"), 200, 9, 4};
  sectors[1] = {0, 64, makeName("NONE"), makeName("FLOOR00"), 100, -1, -2};
  const testing::Bytes source = testing::WadBuilder().lump("SECTORS", testing::pack(sectors)).build();
  testing::Conversion conv(source, "[FLATS]\r\nFLOOR00=F_010\r\nFLTWAWA1=X_005\r\n[DEFAULTS]\r\nDEFAULTFLAT=F_001\r\n");
  convertSectors(conv.run, 1);
  const auto out = testing::unpack<Sector>(conv.finish().lump(0));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(nameToString(out[0].floorFlat), "F_010");
  EXPECT_EQ(nameToString(out[0].ceilingFlat), "X_005");
  EXPECT_EQ(nameToString(out[1].floorFlat), "F_001");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(out[i].special, 0);
    EXPECT_EQ(out[i].tag, sectors[i].tag);
    EXPECT_EQ(out[i].lightLevel, sectors[i].lightLevel);
    EXPECT_EQ(out[i].floorHeight, sectors[i].floorHeight);
    EXPECT_EQ(out[i].ceilingHeight, sectors[i].ceilingHeight);
  }
}

// Records the sidedefs and sectors it is shown.
struct RecordSeen : ConversionObserver {
  std::vector<Sidedef> sidedefs;
  std::vector<Sector> sectors;
  // Keeps only the converted record, in the order of the calls, so that entry i can be held
  // against record i of the target.
  void sidedef(std::int64_t, const Sidedef&, const Sidedef& out) override { sidedefs.push_back(out); }
  void sector(std::int64_t, const Sector&, const Sector& out) override { sectors.push_back(out); }
};

TEST(ConvertSidesAndSectors, WatchedOrNotTheSameBytes) {
  // Names of every kind: cased, cut short by a zero byte, repeated, unknown.
  const char* const names[] = {"-", "grstnpb", "GRSTNPB", "FLOOR00", "floor00", "UNKNOWN", "", "F_010"};
  std::vector<std::uint8_t> sideBytes, sectorBytes;
  // The fixed seed and wrapping unsigned arithmetic give the same data on every run, so a failure
  // can be repeated.
  std::uint32_t noise = 12345;
  auto next = [&] { return noise = noise * 1103515245u + 12345u; };
  for (int i = 0; i < 700; ++i) {
    // Values in braces are evaluated from left to right, which fixes the order of the calls to
    // next; plain function arguments would not.
    Sidedef side{static_cast<std::int16_t>(next()), static_cast<std::int16_t>(next()), makeName(names[next() % 8]),
                 makeName(names[next() % 8]), makeName(names[next() % 8]), static_cast<std::int16_t>(next())};
    // Index 6 lies behind the zero byte in names of up to five characters. In a seven-character
    // name it replaces the last character, which usually leaves a name without an entry.
    if (next() % 5 == 0) side.middleTexture[6] = static_cast<std::uint8_t>(next());  // a byte behind a zero byte
    const testing::Bytes one = testing::pack(std::vector<Sidedef>{side});
    sideBytes.insert(sideBytes.end(), one.begin(), one.end());
    Sector sector{static_cast<std::int16_t>(next()), 5, makeName(names[next() % 8]), makeName(names[next() % 8]),
                  160, static_cast<std::int16_t>(next()), static_cast<std::int16_t>(next())};
    const testing::Bytes two = testing::pack(std::vector<Sector>{sector});
    sectorBytes.insert(sectorBytes.end(), two.begin(), two.end());
  }
  sideBytes.push_back(0x77);  // a partial record
  // Lumps of 0xFF first, so that the target's buffer holds old bytes where
  // the records go: every byte of a record must be written.
  const testing::Bytes source = testing::WadBuilder()
                                    .lump("FILLER1", testing::Bytes(60000, 0xFF))
                                    .lump("FILLER2", testing::Bytes(60000, 0xFF))
                                    .lump("SIDEDEFS", sideBytes)
                                    .lump("SECTORS", sectorBytes)
                                    .build();
  const std::string table =
      "[TEXTURES]\r\n-=-\r\nGRSTNPB=FOREST01\r\n[FLATS]\r\nFLOOR00=F_010\r\n[DEFAULTS]\r\nDEFAULTTEXTURE=BRICK\r\n"
      "DEFAULTFLAT=F_001\r\n";
  testing::Conversion plain(source, table);
  // Declared before the conversion that reports to it, so it is destroyed after that conversion.
  RecordSeen seen;
  testing::Conversion watched(source, table, seen);
  for (testing::Conversion* conv : {&plain, &watched}) {
    copyLump(conv->run, 1);
    copyLump(conv->run, 2);
    convertSidedefs(conv->run, 3);
    convertSectors(conv->run, 4);
  }
  const testing::ParsedWad a = plain.finish(), b = watched.finish();
  // Whole lumps are compared, so the partial record at the end counts too.
  EXPECT_EQ(a.lump(2), b.lump(2));
  EXPECT_EQ(a.lump(3), b.lump(3));
  EXPECT_EQ(plain.console.text(), watched.console.text());
  const auto sides = testing::unpack<Sidedef>(a.lump(2));
  const auto sectors = testing::unpack<Sector>(a.lump(3));
  ASSERT_EQ(seen.sidedefs.size(), sides.size());
  ASSERT_EQ(seen.sectors.size(), sectors.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    // The middle name is the one that may carry the altered byte, so it shows whether the observer
    // saw exactly what was written.
    EXPECT_EQ(seen.sidedefs[i].middleTexture, sides[i].middleTexture) << i;
    const std::string upper = nameToString(sides[i].upperTexture);
    // Whatever the source name, three results are possible: the dash, the one mapped texture or
    // the default. FLOOR00 has an entry too, but under FLATS, so as a texture it becomes BRICK.
    EXPECT_TRUE(upper == "-" || upper == "FOREST01" || upper == "BRICK") << upper;
  }
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    EXPECT_EQ(seen.sectors[i].floorFlat, sectors[i].floorFlat) << i;
    // The specials went in as generated numbers, so zeros here mean they were cleared and not
    // copied.
    EXPECT_EQ(sectors[i].special, 0);
  }
}

}  // namespace
}  // namespace kolvard
