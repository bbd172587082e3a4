/*
 * Plants known findings in small WADs and checks how the report counts, words and grades them. The
 * fixture map and kTable belong together: the map supplies names and numbers that the table maps
 * well, maps badly or does not list, so changing either shifts the expected counts. Tests go
 * either through buildReport and then reportJson, reportText or findingLists, or through
 * runReport, which adds the command line, console and exit code. Several then run the real
 * conversion on the same source and read its target back, so that report and converter cannot
 * drift apart unnoticed.
 */
#include "report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <nlohmann/json.hpp>

#include "driver/run.h"
#include "files/host_files.h"
#include "files/read_only_overlay.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

using testing::readFile;
using testing::writeFile;

// A map with one of each thing the report tells about.
Bytes fixture() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);                                // sector 0
  map.room(512, 0, 768, 256, 5);                           // sector 1, tag 5
  map.room(1024, 0, 1280, 256, 5);                         // sector 2, tag 5 again
  map.sectors[0].special = 9;
  map.sectors[1].special = 7;
  map.sectors[2].floorFlat = makeName("NOTAFLAT");
  map.sidedefs[0].middleTexture = makeName("ODDTEX");
  // All the special lines run between these two vertices, inside the first room. The report text
  // prints them as (64,64)-(64,128).
  const std::int16_t a = map.vertex(64, 64), b = map.vertex(64, 128);
  map.line(a, b, 0, -1, 97, 9);     // no sector with tag 9
  map.line(a, b, 0, -1, 39, 5);     // the landing stands in the second sector with tag 5
  map.line(a, b, 0, -1, 1);         // a door without a back side
  map.line(a, b, 0, -1, 2, 8000);   // a tag past a byte
  map.line(a, b, 0, -1, 11);        // exit: no translation
  // This is sector 3, the only one made without a room. The tag sits on the sector and not on the
  // line, so the wide tag can be found only by following the door to its back side.
  const std::int16_t tagged = map.sector("FLOOR00", "FLAT504", 9000);
  map.line(a, b, 0, map.side(tagged), 31);  // a door whose back sector carries 9000
  // The point lies in the third room (x 1024 to 1280), so the landing belongs to sector 2. Sector
  // 1 comes first with tag 5 and holds none, which is what leaves the special 39 line inert.
  map.thing(1100, 100, 14);
  map.thing(100, 100, 2035);        // not in the table
  map.thing(100, 100, 7);           // maps to a type Hexen lacks
  testing::WadBuilder wad;
  map.addTo(wad, "E2M4");
  return wad.build();
}

// Each kind of miss has its entry or its gap here. NOSUCHTX and 6666 are targets that Hexen lacks,
// while ODDTEX, NOTAFLAT and thing 2035 have no row and fall to the defaults. The flats FLOOR00
// and FLAT504 are mapped to names that raise no finding, so they add nothing to the counts.
const std::string kTable =
    "[DEFAULTS]\r\nDEFAULTTEXTURE=CASTLE07\r\nDEFAULTFLAT=F_012\r\nDEFAULTTHING=9001\r\n"
    "[TEXTURES]\r\n-=-\r\nGRSTNPB=NOSUCHTX\r\n[FLATS]\r\nFLOOR00=F_010\r\nFLAT504=F_009\r\n"
    "[THINGS]\r\n14=14\r\n7=6666\r\n";

// Gives each test a fresh directory with just the source and the table. scratch_ is a member, so
// it is constructed before SetUp runs and the relative paths written there land inside it.
class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("SRC.WAD", fixture());
    testing::writeText("HEXEN.CS", kTable);
  }
  testing::ScratchDirectory scratch_{true};
};

TEST_F(ReportRun, FindsWhatTheConversionLeavesAndWritesNothing) {
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  const Report report = buildReport(files, "SRC.WAD");
  EXPECT_EQ(readFile("SRC.WAD"), fixture());
  // Two entries are SRC.WAD and HEXEN.CS, so the report left no working copy or target behind.
  // This has to be counted before the conversion below, which creates OUT.WAD.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
  ASSERT_EQ(report.maps.size(), 1u);
  const MapFindings& found = report.maps[0];
  EXPECT_EQ(found.marker, "E2M4");
  // The numbers run on over the episodes at nine maps each: 9 * (2 - 1) + 4 = 13.
  EXPECT_EQ(found.hexenMarker, "MAP13");
  const FindingLists m = findingLists(found);
  // Things are told apart by where the lookup failed. 2035 has no row and is listed under its own
  // number, while 7 has a row and is listed under the row's target, 6666.
  EXPECT_EQ(m.defaultThings, (std::map<std::int16_t, std::int64_t>{{2035, 1}}));
  EXPECT_EQ(m.missingThings, (std::map<std::int16_t, std::int64_t>{{6666, 1}}));
  EXPECT_EQ(m.defaultTextures.at("ODDTEX"), 1);
  // The count is of uses and not of names: the single row GRSTNPB=NOSUCHTX is met 12 times in the
  // map.
  EXPECT_EQ(m.missingTextures.at("NOSUCHTX"), 12);
  EXPECT_EQ(m.defaultFlats.at("NOTAFLAT"), 1);
  EXPECT_EQ(m.unknownSpecials, (std::map<std::int16_t, std::int64_t>{{11, 1}}));
  ASSERT_EQ(m.inertTeleports.size(), 2u);
  EXPECT_STREQ(reasonKey(m.inertTeleports[0].reason), "no-sector");
  EXPECT_STREQ(reasonKey(m.inertTeleports[1].reason), "no-landing");
  ASSERT_EQ(m.inertDoors.size(), 1u);
  EXPECT_STREQ(reasonKey(m.inertDoors[0].reason), "no-back-side");
  EXPECT_EQ(m.clearedSectorSpecials, (std::map<std::int16_t, std::int64_t>{{7, 1}, {9, 1}}));
  ASSERT_EQ(m.wideTags.size(), 2u);
  // The door flag tells where the tag was found: 8000 is on the line itself, 9000 on the sector
  // behind a manual door.
  EXPECT_EQ(m.wideTags[0].tag, 8000);
  EXPECT_FALSE(m.wideTags[0].door);
  EXPECT_EQ(m.wideTags[1].tag, 9000);
  EXPECT_TRUE(m.wideTags[1].door);
  EXPECT_EQ(m.reusedLandingIds, 0);
  // The source holds the map's lumps and no MAPINFO, hence the first warning. The second is about
  // the table itself and lists its bad rows in table order, textures before things.
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_EQ(warningKey(report.warnings[0].kind), "no-mapinfo");
  EXPECT_EQ(warningKey(report.warnings[1].kind), "entry-not-in-hexen");
  ASSERT_EQ(report.warnings[1].items.size(), 2u);
  EXPECT_EQ(report.warnings[1].items[0].hexen, "NOSUCHTX");
  EXPECT_EQ(report.warnings[1].items[1].hexen, "6666");

  // The converted target shows the same inert lines.
  testing::CapturedConsole console;
  HostFileSystem real;
  ASSERT_EQ(runConversion(real, console, {"SRC.WAD", "OUT.WAD"}), 0);
  const testing::ParsedWad out = testing::parseWad(readFile("OUT.WAD"));
  // Lump 2 is LINEDEFS, counted from 0 after the marker and THINGS. This is the Hexen record,
  // which has args where Heretic's has a tag.
  const auto lines = testing::unpack<HexenLinedef>(out.lump(2));
  std::int64_t inert = 0;
  // Starting at 12 skips the room walls, which have no special to lose and would all count as
  // inert.
  for (std::size_t i = 12; i < lines.size(); ++i) inert += lines[i].special == 0;
  EXPECT_EQ(inert, 4);  // two teleports, the door, the exit
  // An argument is one byte, so only the low part of the tag survives: 9000 - 35 * 256 = 40. That
  // loss is why the report lists wide tags.
  EXPECT_EQ(lines.back().args[0], 9000 & 0xFF);

  // JSON carries the same findings.
  const std::string json = reportJson(report);
  const auto doc = nlohmann::json::parse(json);
  // Laid out map by map, the same as the document in one piece.
  EXPECT_EQ(nlohmann::ordered_json::parse(json).dump(2) + "\n", json);
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["warnings"][1]["kind"], "entry-not-in-hexen");
  EXPECT_EQ(doc["warnings"][1]["items"][0],
            nlohmann::json({{"section", "[TEXTURES]"}, {"name", "GRSTNPB"}, {"hexen", "NOSUCHTX"}, {"what", "texture"}}));
  EXPECT_EQ(doc["maps"][0]["summary"]["inertTeleports"], 2);
  EXPECT_EQ(doc["maps"][0]["inertTeleports"][1]["reason"], "no-landing");
  EXPECT_EQ(doc["total"]["wideTags"], 2);
  EXPECT_EQ(doc["defaults"]["thing"], 9001);
  // Matches a whole block, so the wrapping, the indents and the line's coordinates are pinned
  // along with the wording.
  EXPECT_NE(reportText(report).find("  - Exit special 11 (S1 exit level) has no Hexen translation: the map cannot be\r\n"
                                    "    left.\r\n"
                                    "      line 16 (64,64)-(64,128) special 11 tag 0\r\n"
                                    "    Fix: Give the line special 75 Teleport_EndGame, use (ends the game: map not\r\n"
                                    "      in this PWAD). kolvard-finish makes this fix.\r\n"),
            std::string::npos)
      << reportText(report);
}

TEST_F(ReportRun, ReusedLandingIdsPastTwoHundredFiftyFive) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  // Landing ids go up to 255, so 300 landings leave 300 - 255 = 45 that have to share an id
  // already given.
  for (int i = 0; i < 300; ++i) map.thing(100, 100, 14);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  writeFile("SRC.WAD", wad.build());
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  const Report report = buildReport(files, "SRC.WAD");
  EXPECT_EQ(findingLists(report.maps.at(0)).reusedLandingIds, 45);
  EXPECT_EQ(report.maps.at(0).landings, 300);
}

TEST_F(ReportRun, FailuresEndAsInKolvard) {
  // The files are removed one after the other and not put back. The first round lacks only the
  // table; the second lacks both, and there the source is the new loss.
  for (const char* missing : {"HEXEN.CS", "SRC.WAD"}) {
    SCOPED_TRACE(missing);
    fs::remove(missing);
    testing::CapturedConsole reportConsole, convertConsole;
    HostFileSystem host;
    testing::FaultyFileSystem real(host);  // no fault: it closes what the failed runs leave open
    ReadOnlyOverlay files(real);
    const int reportCode = runReport(files, reportConsole, {"SRC.WAD"});
    const int convertCode = runConversion(real, convertConsole, {"SRC.WAD", "OUT.WAD"});
    real.closeLeftOpen();
    EXPECT_EQ(reportCode, convertCode);
    // Cuts out the converter's last line. The text ends in a line break, so the search starts at
    // size - 3 to pass over it and finds the break before: in "ab\r\ncd\r\n", 8 characters long,
    // it starts at 5, finds 2 and leaves "cd\r\n". Only this line is compared, as the two programs
    // print different things before they fail.
    const std::string last = convertConsole.text().substr(convertConsole.text().rfind("\r\n", convertConsole.text().size() - 3) + 2);
    EXPECT_TRUE(reportConsole.text().ends_with(last)) << reportConsole.text() << " / " << last;
  }
  testing::CapturedConsole console;
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  EXPECT_EQ(runReport(files, console, {}), 1);
  EXPECT_NE(console.text().find("Usage: kolvard-report [--json] [--all] [--strict] [--finished <finished_wad>]\r\n"),
            std::string::npos);
}

// Every line of the text within 80 columns, the summaries as aligned rows.
TEST_F(ReportRun, TextFitsEightyColumns) {
  // The path has 5 + 90 + 8 = 103 characters and no space, so it cannot fit on a line unless the
  // report breaks inside a word.
  const std::string longName = "maps/" + std::string(90, 'n') + "/SRC.WAD";
  fs::create_directories(fs::path(longName).parent_path());
  fs::copy_file("SRC.WAD", longName);
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  const std::string text = reportText(buildReport(files, longName), true);
  std::size_t lines = 0;
  // Each step moves past the two characters of the line break. A last line without one fails the
  // assertion, so the text must end in a line break too.
  for (std::size_t at = 0, end; at < text.size(); at = end + 2, ++lines) {
    end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 80u) << text.substr(at, end - at);
  }
  // Guards against an empty or cut report, which would pass the width check without showing
  // anything.
  EXPECT_GT(lines, 30u);
  // A row per kind of finding the text lists, worst grade first.
  EXPECT_NE(text.find("  Summary:\r\n"
                      "    things Hexen lacks         1\r\n"
                      "    textures Hexen lacks      12\r\n"
                      "    exits                      1\r\n"
                      "    inert teleports            1\r\n"
                      "    inert doors                1\r\n"
                      "    default things             1\r\n"
                      "    sector specials cleared    2\r\n"
                      "    wide tags                  1\r\n"
                      "    things out of deathmatch   3\r\n"
                      "    specials otherwise         3\r\n"
                      "    default textures           1\r\n"
                      "    default flats              1\r\n\r\n"
                      "Total over 1 map:\r\n"
                      "                            count  maps\r\n"
                      "  things Hexen lacks            1     1\r\n"),
            std::string::npos)
      << text;
}

TEST_F(ReportRun, CommandLine) {
  // Differs from kTable where it matters: GRSTNPB goes to a texture that raises no finding, and
  // thing 1 has a row. It also ends its lines in a bare line feed, so both line endings are read.
  const std::string cleanTable =
      "[DEFAULTS]\nDEFAULTTEXTURE=CASTLE07\nDEFAULTFLAT=F_012\nDEFAULTTHING=9001\n"
      "[TEXTURES]\n-=-\nGRSTNPB=CASTLE07\n[FLATS]\nFLOOR00=F_010\nFLAT504=F_009\n[THINGS]\n1=1\n";
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.thing(64, 64, 1);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  // Without this lump the missing MAPINFO would raise a warning of its own, and a strict run on
  // this source could not end with 0.
  wad.lump("MAPINFO", Bytes{'m', 'a', 'p', ' ', '1'});
  writeFile("CLEAN.WAD", wad.build());
  // The codes fall into three groups: 0 for a report made or a text asked for, 10 when --strict is
  // given and something stands, 1 for a wrong command line or a missing source. Findings alone do
  // not change the code, as the first two rows show. Options count wherever they stand, up to a
  // "--", after which even "--strict" is a path.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string table;
    int code;
    std::string starts;  // the start of the output
  } cases[] = {
      {"findings", {"SRC.WAD"}, kTable, 0, "Conversion report for SRC.WAD\r\n"},
      {"findings, strict", {"--strict", "SRC.WAD"}, kTable, 10, "Conversion report for SRC.WAD\r\n"},
      {"strict JSON", {"SRC.WAD", "--json", "--strict"}, kTable, 10, "{\n  \"version\": 1,\n"},
      {"a table warning alone, strict", {"--strict", "CLEAN.WAD"}, kTable, 10, "Conversion report"},
      {"nothing stands, strict", {"--strict", "CLEAN.WAD"}, cleanTable, 0, "Conversion report for CLEAN.WAD\r\n"},
      {"help", {"--help"}, kTable, 0,
       "Usage: kolvard-report [--json] [--all] [--strict] [--finished <finished_wad>]\r\n"
       "                      [--html <file>] <source_wad>\r\n\r\nTells"},
      {"help before a path", {"SRC.WAD", "--help"}, kTable, 0, "Usage: kolvard-report"},
      {"version", {"--version"}, kTable, 0, "kolvard-report (kolvard) 1.00\r\n"},
      {"an unknown option", {"--verbose", "SRC.WAD"}, kTable, 1, "kolvard-report: unknown option --verbose\r\n"},
      {"two sources", {"SRC.WAD", "CLEAN.WAD"}, kTable, 1, "kolvard-report: more than one source_wad given\r\n"},
      {"a path after --", {"--", "--strict"}, kTable, 1, "Your source pwad does not exist.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is written again for each row, since a row may need the other one from the row
    // before.
    testing::writeText("HEXEN.CS", c.table);
    testing::CapturedConsole console;
    HostFileSystem disk;
    ReadOnlyOverlay files(disk);
    EXPECT_EQ(runReport(files, console, c.arguments), c.code);
    EXPECT_TRUE(console.text().starts_with(c.starts)) << console.text().substr(0, 300);
  }
  // The strict run says why: nothing but the warnings of a clean source.
  testing::writeText("HEXEN.CS", cleanTable);
  testing::CapturedConsole console;
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  EXPECT_EQ(runReport(files, console, {"CLEAN.WAD"}), 0);
  EXPECT_TRUE(console.text().ends_with("  Summary: nothing to do.\r\n\r\nTotal over 1 map: nothing to do.\r\n"))
      << console.text();
}

// Holds the same two files as SetUp writes to disk, so reports from both can be compared as text.
// Each call builds a new system, which lets a test use a second one as the untouched state.
testing::FakeFileSystem fakeFiles() {
  testing::FakeFileSystem fake;
  fake.files["SRC.WAD"] = fixture();
  fake.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());
  return fake;
}

TEST_F(ReportRun, OverTheFakeFileSystemAsOnDiskWritingNothing) {
  HostFileSystem disk;
  ReadOnlyOverlay onDisk(disk);
  const std::string expected = reportJson(buildReport(onDisk, "SRC.WAD"));
  testing::FakeFileSystem fake = fakeFiles();
  const auto before = fake.files;
  // The counter sits beneath the overlay, so it sees just the calls that the overlay passes on. A
  // write that the overlay keeps to itself is not counted; one that leaks through is.
  testing::FaultyFileSystem counting(fake);
  ReadOnlyOverlay files(counting);
  EXPECT_EQ(reportJson(buildReport(files, "SRC.WAD")), expected);
  EXPECT_EQ(fake.files, before);
  EXPECT_EQ(counting.calls[testing::Op::write], 0);
  EXPECT_EQ(counting.calls[testing::Op::create], 0);
  // A forgotten close would show neither in the report nor in the files, so it is checked by
  // itself.
  EXPECT_EQ(fake.openHandles(), 0);
}

// Both rounds leave the same teleport inert and differ only in the reason. The stray landing at
// (5000,5000) is far outside the one room, so it belongs to no sector, and the report must point
// to it instead of saying that there is none.
TEST(ReportReasons, ALandingInNoSectorIsNamedWhenATeleportFindsNone) {
  for (const bool strayLanding : {false, true}) {
    SCOPED_TRACE(strayLanding);
    testing::MapBuilder map;
    map.room(0, 0, 256, 256, 5);
    const std::int16_t a = map.vertex(64, 64), b = map.vertex(64, 128);
    map.line(a, b, 0, -1, 39, 5);  // sector 0 has the tag but no landing
    if (strayLanding) map.thing(5000, 5000, 14);
    testing::WadBuilder wad;
    map.addTo(wad, "E1M1");
    testing::FakeFileSystem fake;
    fake.files["SRC.WAD"] = wad.build();
    fake.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());
    ReadOnlyOverlay files(fake);
    const Report report = buildReport(files, "SRC.WAD");
    ASSERT_EQ(findingLists(report.maps.at(0)).inertTeleports.size(), 1u);
    const InertReason reason = findingLists(report.maps[0]).inertTeleports[0].reason;
    EXPECT_STREQ(reasonKey(reason), strayLanding ? "landing-unresolved" : "no-landing");
    EXPECT_EQ(report.maps[0].unresolvedLandings, strayLanding ? 1 : 0);
  }
}

TEST(ReportFailure, EveryFileOperationEndsTheReport) {
  // The walk calls this function again and again, once without a fault and otherwise with one
  // placed at some file operation, and takes the returned calls to know how far to go. Everything
  // is therefore built anew inside, so that no run inherits files or handles from another.
  const int walked = testing::walkFaults({kDeviceFault}, [](const std::optional<testing::Fault>& fault) {
    testing::FakeFileSystem fake = fakeFiles();
    testing::FaultyFileSystem faulty(fake, fault);
    ReadOnlyOverlay files(faulty);
    testing::CapturedConsole console;
    const int code = runReport(files, console, {"SRC.WAD"});
    if (fault) {
      EXPECT_EQ(code, kDeviceFault);
      EXPECT_TRUE(console.text().starts_with("Runtime error 162 at ")) << console.text();
    } else {
      EXPECT_EQ(code, 0);
    }
    // Holds for failed runs as well: a fault halfway must not leave the source or the table
    // changed, nor a new file behind.
    EXPECT_EQ(fake.files, fakeFiles().files);
    return faulty.calls;
  });
  EXPECT_GT(walked, 5);
}

// The bundled sample's located findings, checked against the target the
// conversion writes, read back record by record, map by map.
TEST(SampleReport, PlacesAreWhereTheTargetHasThem) {
  testing::ScratchDirectory scratch(true);
  fs::copy_file(std::string(KOLVARD_DATA_DIR) + "/sample/SAMPLE.WAD", "SAMPLE.WAD");
  fs::copy_file(std::string(KOLVARD_DATA_DIR) + "/HEXEN.CS", "HEXEN.CS");
  HostFileSystem disk;
  ReadOnlyOverlay files(disk);
  const Report report = buildReport(files, "SAMPLE.WAD");
  testing::CapturedConsole console;
  ASSERT_EQ(runConversion(disk, console, {"SAMPLE.WAD", "HEXSAMPL.WAD"}), 0);
  const testing::ParsedWad target = testing::parseWad(readFile("HEXSAMPL.WAD"));
  const testing::ParsedWad source = testing::parseWad(readFile("SAMPLE.WAD"));
  auto entryOf = [](const testing::ParsedWad& wad, const std::string& name) {
    for (std::size_t i = 0; i < wad.directory.size(); ++i)
      if (wad.name(i) == name) return i;
    // A fatal assertion cannot be used in a function that returns a value, so a missing name is
    // recorded as a failure and entry 0 is returned. The size_t{0} keeps both returns of one type,
    // as the deduced return type demands.
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  std::set<std::string> markers;
  for (const MapFindings& m : report.maps) {
    SCOPED_TRACE(m.marker);
    markers.insert(m.marker);
    // The marker, THINGS 1, LINEDEFS 2, VERTEXES 4, SECTORS 8 after it.
    const std::size_t t = entryOf(target, m.hexenMarker), s = entryOf(source, m.marker);
    const auto lines = testing::unpack<HexenLinedef>(target.lump(t + 2));
    const auto vertexes = testing::unpack<Vertex>(target.lump(t + 4));
    const auto sectors = testing::unpack<Sector>(target.lump(t + 8));
    // The source's sectors are needed beside the target's, because the conversion clears specials
    // and can write a manual door's tag into a sector. What the report tells of a sector is its
    // state before that.
    const auto sourceSectors = testing::unpack<Sector>(source.lump(s + 8));
    const auto things = testing::unpack<HexenThing>(target.lump(t + 1));
    auto point = [&](std::int16_t v) {
      // A negative vertex number turns into a huge index here, so at() throws instead of reading
      // outside the list.
      const Vertex& x = vertexes.at(static_cast<std::size_t>(v));
      return MapPoint{x.x, x.y};
    };
    for (const Finding& f : m.findings) {
      SCOPED_TRACE(f.title);
      EXPECT_FALSE(f.fix.empty());
      for (const FindingPlace& p : f.places) {
        if (p.kind == PlaceKind::line) {
          // The place's index is used directly on the target's records, so this also checks that
          // the conversion keeps lines in their source order. The same goes for sectors and things
          // below.
          const HexenLinedef& l = lines.at(static_cast<std::size_t>(p.line.index));
          EXPECT_EQ(*p.line.v1, point(l.v1));
          EXPECT_EQ(*p.line.v2, point(l.v2));
          if (f.kind == FindingKind::keyDoor) {
            EXPECT_TRUE(l.special == 11 || l.special == 12);
          } else if (f.kind == FindingKind::lineSpecial) {
            // kolvard's own record, which acts otherwise than Heretic's.
          } else {
            EXPECT_EQ(l.special, 0) << "a line the conversion left inert";
          }
        }
        if (p.kind == PlaceKind::sector) {
          const auto index = static_cast<std::size_t>(p.sector.index);
          EXPECT_EQ(*p.sector.tag, sourceSectors.at(index).tag);
          // Checked for each sector place, whatever the finding. That the source had a special is
          // asked only of sectorSpecial, as other kinds may name a sector that never had one.
          EXPECT_EQ(sectors.at(index).special, 0);
          if (f.kind == FindingKind::sectorSpecial) {
            EXPECT_NE(sourceSectors.at(index).special, 0);
          }
          // Both are optional, so this must come before they are dereferenced. The point may lie
          // on the edge of the box, hence the inclusive comparisons.
          ASSERT_TRUE(p.sector.box && p.sector.inside);
          EXPECT_GE(p.sector.inside->x, p.sector.box->min.x);
          EXPECT_LE(p.sector.inside->x, p.sector.box->max.x);
          EXPECT_GE(p.sector.inside->y, p.sector.box->min.y);
          EXPECT_LE(p.sector.inside->y, p.sector.box->max.y);
        }
        if (p.kind == PlaceKind::thing) {
          const HexenThing& th = things.at(static_cast<std::size_t>(p.thing.index));
          EXPECT_EQ(p.thing.at, (MapPoint{th.x, th.y}));
          if (f.kind == FindingKind::multiplayerThing) {
            // The mask joins two bits, 0x0400 for deathmatch and 0x0010 for dormant. Comparing
            // with the whole mask demands both, where a test for nonzero would pass with either.
            EXPECT_EQ(th.options & 0x0410, 0x0410) << "deathmatch only, dormant";
          }
          if (f.kind == FindingKind::deathmatchThing) {
            EXPECT_EQ(th.options & 0x0400, 0);
          }
        }
      }
    }
  }
  // E1M1's exit switch leads to E1M2 when the PWAD holds it.
  const MapFindings& first = report.maps.at(0);
  ASSERT_EQ(first.marker, "E1M1");
  const auto exit = std::find_if(first.findings.begin(), first.findings.end(),
                                 [](const Finding& f) { return f.kind == FindingKind::exit; });
  ASSERT_NE(exit, first.findings.end());
  // markers is complete only after the loop above. The 2 in Teleport_NewMap is the number of
  // MAP02, so the advice depends on whether the target map came along in the same PWAD.
  EXPECT_EQ(exit->fix, markers.contains("E1M2")
                           ? "Give the line special 74 Teleport_NewMap(2, 0), use (to E1M2 (MAP02))."
                           : "Give the line special 75 Teleport_EndGame, use (ends the game: map not in this PWAD).");
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// The warning about a map whose lumps are out of order names the very lump
// the conversion then writes a door's sector tag into.
TEST(ReportWarnings, TheLumpOfAnUnbuiltMapThatTheConversionWritesIsNamed) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  // This sector becomes number 1, behind the room's sector 0. It has no tag yet, which is why the
  // conversion has to write one for the door.
  const std::int16_t behind = map.sector();
  map.line(map.vertex(0, 64), map.vertex(0, 128), map.side(0), map.side(behind), 1);  // a manual door
  testing::WadBuilder wad;
  // No nodes built: SEGS, SSECTORS and NODES are missing, so the lump kolvard
  // takes for SECTORS (six behind LINEDEFS) is the data lump.
  wad.lump("E1M1")
      .lump("THINGS", testing::pack(map.things))
      .lump("LINEDEFS", testing::pack(map.linedefs))
      .lump("SIDEDEFS", testing::pack(map.sidedefs))
      .lump("VERTEXES", testing::pack(map.vertexes))
      .lump("SECTORS", testing::pack(map.sectors))
      .lump("REJECT")
      .lump("BLOCKMAP")
      .lump("DATA", Bytes(64, 0))
      .lump("MAPINFO");
  testing::FakeFileSystem fake;
  fake.files["SRC.WAD"] = wad.build();
  fake.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());

  ReadOnlyOverlay files(fake);
  const nlohmann::json report = nlohmann::json::parse(reportJson(buildReport(files, "SRC.WAD")));
  const auto warning = std::find_if(report["warnings"].begin(), report["warnings"].end(),
                                    [](const nlohmann::json& w) { return w["kind"] == "map-lumps-out-of-order"; });
  ASSERT_NE(warning, report["warnings"].end());
  const auto data = std::find_if((*warning)["items"].begin(), (*warning)["items"].end(),
                                 [](const nlohmann::json& i) { return i["name"] == "DATA"; });
  ASSERT_NE(data, (*warning)["items"].end());
  // The report counts entries from 1: the marker is 1, LINEDEFS 3 and DATA, six further on, 9.
  EXPECT_EQ((*data)["entry"], 9);
  EXPECT_EQ((*data)["what"], "read as the SECTORS of the LINEDEFS at entry 3, and manual doors' sector tags written into it");

  // And kolvard does so: the door's back sector, sector 1, is record 1 of
  // DATA, whose tag lies at byte 26 + 24.
  testing::CapturedConsole console;
  // Runs on the fake itself and not on the overlay, since OUT.WAD has to be written to be read
  // back.
  ASSERT_EQ(runConversion(fake, console, {"SRC.WAD", "OUT.WAD"}), 0);
  const testing::ParsedWad out = testing::parseWad(fake.files["OUT.WAD"]);
  // This index counts from 0, unlike the entry in the report. DATA was at 8 in the source, so the
  // target has one lump more in front of it.
  ASSERT_EQ(out.name(9), "DATA");
  const Bytes converted = out.lump(9);
  EXPECT_NE(converted, Bytes(64, 0));
  // DATA went in as 64 zero bytes, room for two whole sector records (52 bytes), so a nonzero byte
  // at 50 can only be the tag that the conversion wrote.
  EXPECT_NE(converted[Sector::kSize + Sector::kTagAt], 0);
}

}  // namespace
}  // namespace kolvard
