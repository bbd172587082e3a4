/*
 * Checks what decides the fate of a lump: its name picks a class, a map marker's name becomes a
 * MAPnn one, and the full pass rewrites or copies the lumps in source order. Two tests call the
 * name functions directly; the last reads back a finished WAD.
 */
#include "convert/lumps.h"

#include <gtest/gtest.h>

#include "support/conversion.h"

namespace kolvard {
namespace {

// The marker cases ask only for E first and M third, in either case, which is why ENMITY counts.
// The other classes need the full name, so THINGS2 falls to other.
TEST(ClassifyLump, ByNameAlone) {
  const struct {
    const char* name;
    LumpClass cls;
  } cases[] = {
      {"E1M1", LumpClass::mapMarker}, {"e1m1", LumpClass::mapMarker},     {"ENMITY", LumpClass::mapMarker},
      {"E2M", LumpClass::mapMarker},  {"EM", LumpClass::other},           {"E", LumpClass::other},
      {"THINGS", LumpClass::things},  {"things", LumpClass::things},      {"THINGS2", LumpClass::other},
      {"LINEDEFS", LumpClass::linedefs}, {"SIDEDEFS", LumpClass::sidedefs}, {"SECTORS", LumpClass::sectors},
      {"BLOCKMAP", LumpClass::blockmap}, {"blockmap", LumpClass::blockmap}, {"BEHAVIOR", LumpClass::other},
      {"MAP01", LumpClass::other},    {"", LumpClass::other},             {"VERTEXES", LumpClass::other},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyLump(makeName(c.name)), c.cls) << c.name;
}

// The expected number is 9 * (episode - 1) + map, with non-digits as 0 and the sign dropped: E3M5
// gives 18 + 5 = 23, and E0M3 gives -9 + 3 = -6, hence MAP06. Only the fourth character counts as
// the map, so E1M10 is MAP01.
TEST(MapMarkerName, EpisodeAndMapDigits) {
  const struct {
    const char* source;
    const char* target;
  } cases[] = {
      {"E1M1", "MAP01"}, {"E1M9", "MAP09"}, {"E2M1", "MAP10"}, {"E3M5", "MAP23"}, {"E5M9", "MAP45"},
      {"E9M9", "MAP81"}, {"E1M0", "MAP00"}, {"E0M3", "MAP06"}, {"EXMY", "MAP09"}, {"E2M", "MAP09"},
      {"ENMITY", "MAP09"}, {"e4m2", "MAP29"}, {"E1M10", "MAP01"},
  };
  for (const auto& c : cases) EXPECT_EQ(nameToString(mapMarkerName(makeName(c.source))), c.target) << c.source;
}

TEST(ConvertLumps, MarkersGetFixedContentAndOthersAreCopied) {
  const testing::Bytes source = testing::WadBuilder()
                                    .lump("e1m1", {1, 2, 3})
                                    .lump("DATA", {9, 8})
                                    .lump("E2M2")
                                    .build();
  testing::Conversion conv(source);
  convertLumps(conv.run);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(conv.console.text(),
            "Converting Lump \"e1m1\"... done!\r\nCopying Lump \"DATA\"... done!\r\n"
            "Converting Lump \"E2M2\"... done!\r\n");
  ASSERT_EQ(out.directory.size(), 3u);
  EXPECT_EQ(out.name(0), "MAP01");
  EXPECT_EQ(out.lump(0), testing::Bytes(kMapMarkerText.begin(), kMapMarkerText.end()));
  EXPECT_EQ(out.lump(1), (testing::Bytes{9, 8}));
  EXPECT_EQ(out.name(2), "MAP11");
  // Before it come the 12-byte header, the first marker's 12 bytes of fixed text and DATA's 2
  // bytes; that marker's 3 source bytes are dropped.
  EXPECT_EQ(out.directory[2].filePos, 12 + 12 + 2);
  EXPECT_EQ(out.directory[2].size, 12);
}

}  // namespace
}  // namespace kolvard
