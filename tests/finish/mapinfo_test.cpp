/*
 * Builds PWADs of one-room maps in memory, converts and finishes them, and compares the resulting
 * MAPINFO byte for byte with the expected text. Most tests go through finishMaps, which runs both
 * programs on one fake file system, so the conversion's output is there for the finishing run to
 * read. The last two tests skip those runs and call mapInfoEntries and finishedMismatch directly
 * on hand-made tables and directories.
 */
#include "finish/mapinfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "driver/run.h"
#include "finish/finish.h"
#include "support/fake_files.h"
#include "support/scratch.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::MapBuilder;
using testing::ParsedWad;
using testing::parseWad;

using testing::defaultTable;

// Converts and finishes a PWAD of small maps under the markers; returns the
// finished PWAD's MAPINFO, or "(none)".
struct Finished {
  std::string mapInfo = "(none)";
  std::string console;
  // Counts every MAPINFO in the finished directory, while mapInfo keeps only the last one's text.
  std::size_t mapInfos = 0;
};

// An empty ownMapInfo means the source gets no such lump. A failing run throws, because gtest's
// ASSERT macros cannot be used in a function that returns a value; gtest reports the exception as
// a failed test.
Finished finishMaps(const std::vector<std::string>& markers, const std::string& ownMapInfo = "") {
  testing::WadBuilder wad;
  if (!ownMapInfo.empty()) wad.lump("MAPINFO", Bytes(ownMapInfo.begin(), ownMapInfo.end()));
  for (const std::string& marker : markers) {
    MapBuilder m;
    m.room(0, 0, 64, 64);
    m.addTo(wad, marker);
  }
  testing::FakeFileSystem fs;
  fs.files["SOURCE.WAD"] = wad.build();
  fs.files["HEXEN.CS"] = defaultTable();
  testing::CapturedConsole kolvardConsole, console;
  if (runConversion(fs, kolvardConsole, {"SOURCE.WAD", "CONV.WAD"}) != 0) throw std::runtime_error("kolvard failed");
  // The console text becomes the exception's message, so a refusal shows its reason in the test
  // output.
  if (runFinish(fs, console, {"SOURCE.WAD", "CONV.WAD", "FIN.WAD"}) != 0) throw std::runtime_error(console.text());
  Finished out;
  out.console = console.text();
  const ParsedWad fin = parseWad(fs.files.at("FIN.WAD"));
  for (std::size_t i = 0; i < fin.directory.size(); ++i)
    if (fin.name(i) == "MAPINFO") {
      const Bytes lump = fin.lump(i);
      out.mapInfo.assign(lump.begin(), lump.end());
      ++out.mapInfos;
    }
  return out;
}

constexpr const char* kHeader = "; Written by kolvard-finish: a cluster per map, as Heretic plays them\r\n";

// The expected map number is (episode - 1) * 9 + map, so E2M1 is 10 and E6M1 is 46. Clusters count
// up from 6 and warptrans from 1 in map order, whatever the order of the markers. A next holds the
// following map's warptrans, not its map number: E2M1 has next 2, though E2M2 is map 11. It does
// not cross episodes, so E3M1 has none before E4M1.
TEST(MapInfo, TheEntriesOfATableOfSources) {
  const struct {
    const char* what;
    std::vector<std::string> markers;
    std::string expected;
  } cases[] = {
      {"one map: nothing follows it here, so no next", {"E1M1"},
       std::string(kHeader) + "\r\nmap 1 \"E1M1:  THE DOCKS\"\r\ncluster 6\r\nwarptrans 1\r\nsky1 SKY1 0\r\n"},
      {"E2 only: SKY2, warptrans from 1",
       {"E2M2", "E2M1"},
       std::string(kHeader) +
           "\r\nmap 10 \"E2M1:  THE CRATER\"\r\ncluster 6\r\nwarptrans 1\r\nnext 2\r\nsky1 SKY2 0\r\n"
           "\r\nmap 11 \"E2M2:  THE LAVA PITS\"\r\ncluster 7\r\nwarptrans 2\r\nsky1 SKY2 0\r\n"},
      {"E3 and E5 share SKY3, E4 SKY1, E6 SKY1 and no Heretic name",
       {"E6M1", "E5M1", "E4M1", "E3M1"},
       std::string(kHeader) +
           "\r\nmap 19 \"E3M1:  THE STOREHOUSE\"\r\ncluster 6\r\nwarptrans 1\r\nsky1 SKY3 0\r\n"
           "\r\nmap 28 \"E4M1:  CATAFALQUE\"\r\ncluster 7\r\nwarptrans 2\r\nsky1 SKY1 0\r\n"
           "\r\nmap 37 \"E5M1:  OCHRE CLIFFS\"\r\ncluster 8\r\nwarptrans 3\r\nsky1 SKY3 0\r\n"
           "\r\nmap 46 \"E6M1\"\r\ncluster 9\r\nwarptrans 4\r\nsky1 SKY1 0\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(finishMaps(c.markers).mapInfo, c.expected) << c.what;
}

TEST(MapInfo, AWholeEpisodeInHereticsOrder) {
  // Directory order differs from Heretic's; the secret map's next is E1M7,
  // E1M8 ends the game (no next).
  const Finished f = finishMaps({"E1M9", "E1M1", "E1M2", "E1M3", "E1M4", "E1M5", "E1M6", "E1M7", "E1M8"});
  std::string expected = kHeader;
  const char* names[] = {"THE DOCKS",   "THE DUNGEONS", "THE GATEHOUSE", "THE GUARD TOWER", "THE CITADEL",
                         "THE CATHEDRAL", "THE CRYPTS", "HELL'S MAW",    "THE GRAVEYARD"};
  for (int m = 1; m <= 9; ++m) {
    const std::string n = std::to_string(m);
    expected += "\r\nmap " + n + " \"E1M" + n + ":  " + names[m - 1] + "\"\r\ncluster " + std::to_string(5 + m) +
                "\r\nwarptrans " + n + "\r\n";
    // Maps 1 to 7 lead to the following number, so no entry has next 9.
    if (m < 8) expected += "next " + std::to_string(m + 1) + "\r\n";
    if (m == 9) expected += "next 7\r\n";
    expected += "sky1 SKY1 0\r\n";
  }
  EXPECT_EQ(f.mapInfo, expected);
  EXPECT_NE(f.console.find("MAPINFO written: 9 maps, clusters 6 to 14"), std::string::npos) << f.console;
  EXPECT_NE(f.console.find("Music: Hexen's, as it is"), std::string::npos) << f.console;
}

TEST(MapInfo, ASourcesOwnIsKeptAsItIs) {
  const std::string own = "map 1 \"MINE\"\r\ncluster 1\r\n";
  const Finished f = finishMaps({"E1M1"}, own);
  EXPECT_EQ(f.mapInfo, own);
  // A generated lump placed before the source's own would pass the text comparison, as the last
  // one wins there; the count catches it.
  EXPECT_EQ(f.mapInfos, 1u);
  EXPECT_NE(f.console.find("MAPINFO: the source pwad's own, kept as it is."), std::string::npos) << f.console;
}

TEST(MapInfo, TheSkyGoesThroughTheTable) {
  ConversionTables tables;
  parseConversionTables("[TEXTURES]\nSKY2=SKYWALL2\n", tables);
  const std::vector<LumpName> markers = {makeName("E2M1")};
  const auto entries = mapInfoEntries(markers, tables);
  // Must stop the test on failure, since entries[0] is read next.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].sky, "SKYWALL2");
}

TEST(MapInfo, AFinishedDirectoryMayEndInTheAddedMapInfo) {
  const std::vector<LumpEntry> source = {{12, 0, makeName("TITLE")}};
  // TITLE is empty, so the added lump also starts at 12, right behind the WAD header.
  const std::vector<LumpEntry> finished = {{12, 0, makeName("TITLE")}, {12, 5, makeName("MAPINFO")}};
  EXPECT_EQ(finishedMismatch(source, finished), std::nullopt);
  const std::vector<LumpEntry> own = {{12, 0, makeName("MAPINFO")}};
  const std::vector<LumpEntry> twice = {{12, 0, makeName("MAPINFO")}, {12, 5, makeName("MAPINFO")}};
  // The added lump is accepted only where the directory had no MAPINFO before; a second one counts
  // as a mismatch.
  EXPECT_NE(finishedMismatch(own, twice), std::nullopt);
}

}  // namespace
}  // namespace kolvard
