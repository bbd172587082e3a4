/*
 * Runs kolvard's conversion and then kolvard-finish on small WADs built in memory, and compares
 * finished records, console text and exit codes with exact values. The usual test builds a map,
 * hands its WAD to a Pipeline, which converts it at once, alters the in-memory files if the case
 * calls for it, then calls finish() and reads FIN.WAD back. Expected values lean on positions: the
 * order in which a map is built decides its line, sector and thing numbers, and the lump numbers
 * follow from the order of the directory. The remaining tests call the comparing, locating and
 * naming functions directly.
 */
#include "finish/finish.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "driver/run.h"
#include "finish/map_finish.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"
#include "support/scratch.h"
#include "support/wad_builder.h"
#include "tables/tables.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::FakeFileSystem;
using testing::MapBuilder;
using testing::ParsedWad;
using testing::parseWad;
using testing::pack;
using testing::unpack;

using testing::defaultTable;

// The source converted by kolvard and finished, all in memory.
struct Pipeline {
  // Declared before faulty, which wraps it: members are initialised in declaration order, so fs
  // must already exist when faulty{fs} is evaluated.
  FakeFileSystem fs;
  testing::FaultyFileSystem faulty{fs};  // what kolvard-finish runs on
  testing::CapturedConsole console;
  // Result of the latest finish(); -1 until one has run.
  int code = -1;

  // The conversion runs on fs itself and prints to a console of its own. The call counts in faulty
  // and the text in console therefore begin with finish(), which the fault positions and the exact
  // console comparisons rely on. A failed conversion throws, so a test body never starts without
  // CONV.WAD.
  explicit Pipeline(const Bytes& source, const Bytes& table = defaultTable()) {
    fs.files["SOURCE.WAD"] = source;
    fs.files["HEXEN.CS"] = table;
    testing::CapturedConsole kolvardConsole;
    if (runConversion(fs, kolvardConsole, {"SOURCE.WAD", "CONV.WAD"}) != 0) throw std::runtime_error("kolvard failed");
  }
  // May be called repeatedly on one Pipeline: the files and the console text carry over from call
  // to call, and code holds the latest result.
  int finish(std::vector<std::string> args = {"SOURCE.WAD", "CONV.WAD", "FIN.WAD"}) {
    code = runFinish(faulty, console, args);
    return code;
  }
  // Parses CONV.WAD as it stands at the time of the call, including edits a test has made to it
  // since the conversion.
  ParsedWad converted() const { return parseWad(fs.files.at("CONV.WAD")); }
  // at() throws if no FIN.WAD was written, so call it after a finish() that returned 0.
  ParsedWad finished() const { return parseWad(fs.files.at("FIN.WAD")); }
};

// Each Heretic special and sector special kolvard-finish fixes, in one map.
struct Fixture {
  MapBuilder m;
  std::int16_t room = 0, door = 0;
  std::vector<std::int16_t> specialSectors;
  // Adds one short vertical line that carries the special, with its front side in room and, if
  // twoSided, its back side in door. The x position grows with the number of lines so that
  // carriers do not overlap: with the four room lines present, the first stands at x = 16 + 8 * 4
  // = 48, the next at 56. room and door must be set before the first call.
  std::int16_t carrier(std::int16_t special, std::int16_t tag = 0, bool twoSided = false) {
    const auto x = static_cast<std::int16_t>(16 + 8 * m.linedefs.size());
    return m.line(m.vertex(x, 100), m.vertex(x, 108), m.side(room), twoSided ? m.side(door) : -1, special, tag);
  }
};

// The order of the calls is part of the contract, since the tests address records by index. Sector
// 0 is the room, 1 the door, 2 to 4 the stairs and 5 to 17 the special sectors; lines run from 0
// to 20 and things from 0 to 4. Anything inserted in the middle shifts the expected tables, so add
// new records at the end.
Fixture fixture() {
  Fixture f;
  MapBuilder& m = f.m;
  f.room = m.room(0, 0, 2048, 2048);  // lines 0-3
  f.door = m.sector();
  for (int s : {11, 52, 51, 105, 26, 27, 28, 32, 33, 34, 48, 99, 1}) {
    // Exit 52, the key doors 26 to 34 and door 1 get a back side on the door sector. The others
    // stay one-sided, which is why their expected flags lack 0x0004.
    const bool back = s == 52 || (s >= 26 && s <= 34) || s == 1;
    f.carrier(static_cast<std::int16_t>(s), 0, back);  // lines 4-16
  }
  // A staircase tagged 5: steps 2 -> 3 -> 4 on one flat.
  const std::int16_t first = m.sector("FLOOR04", "FLAT504", 5);
  // Two declarators in one statement are evaluated left to right, so second is sector 3 and third
  // is sector 4, as the expected stair steps require.
  const std::int16_t second = m.sector("FLOOR04"), third = m.sector("FLOOR04");
  // The front side lies on the lower-numbered step and the back side on the next one; this
  // direction links 2 to 3, and the line after it links 3 to 4. Only the first step has the tag
  // that the stair lines name.
  m.line(m.vertex(500, 0), m.vertex(500, 64), m.side(first), m.side(second));   // line 17
  m.line(m.vertex(564, 0), m.vertex(564, 64), m.side(second), m.side(third));   // line 18
  f.carrier(8, 5);    // line 19
  f.carrier(107, 5);  // line 20
  // Thirteen sectors, 5 to 17, whose indices are kept in list order so that a test can pair them
  // with a parallel array of expected values.
  for (int s : {9, 40, 51, 20, 23, 25, 29, 30, 34, 35, 39, 5, 8})
    f.specialSectors.push_back(m.sector("FLOOR00", "FLAT504", 0, static_cast<std::int16_t>(s)));
  m.thing(64, 64, 1);            // player start
  m.thing(100, 100, 2001, 7);    // an ordinary thing
  m.thing(110, 100, 66, 0x17);   // multiplayer only
  m.thing(120, 100, 79, 7);      // blue key
  m.thing(130, 100, 80, 0x17);   // yellow key, multiplayer only
  return f;
}

// TITLE shifts the first map's marker to entry 1, so that a mix-up between lump numbers within a
// map and within the WAD shows. E1M2 is there as the target of E1M1's exits; it has nothing to
// finish and must come through unchanged.
Bytes fixtureWad(const Fixture& f) {
  testing::WadBuilder wad;
  wad.lump("TITLE", Bytes{1, 2, 3});
  f.m.addTo(wad, "E1M1");
  MapBuilder second;
  second.room(0, 0, 64, 64);
  second.addTo(wad, "E1M2");
  return wad.build();
}

// Compares the finished WAD with expected literals where something should change and with the
// converted WAD where nothing should. Records outside the expected tables are checked too, so a
// change that spills over to a neighbour fails here.
TEST(Finish, EachFixTheExactHexenRecord) {
  const Fixture f = fixture();
  Pipeline p(fixtureWad(f));
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  const ParsedWad conv = p.converted(), fin = p.finished();
  // The converted lumps, then the MAPINFO kolvard-finish adds.
  ASSERT_EQ(fin.directory.size(), conv.directory.size() + 1);
  EXPECT_EQ(fin.name(fin.directory.size() - 1), "MAPINFO");
  // TITLE, then E1M1 at 1: THINGS 2, LINEDEFS 3, SECTORS 9.
  const auto convLines = unpack<HexenLinedef>(conv.lump(3)), finLines = unpack<HexenLinedef>(fin.lump(3));
  ASSERT_EQ(finLines.size(), convLines.size());
  // kolvard tagged the door sector; the finished doors name no tag at all.
  EXPECT_EQ(convLines[8].args[0], 6);
  // Expected lines by index. Flag 0x0200 marks the repeatable ones: the doors from 26, 27, 28 and
  // 1 have 0x0604, while those from 32, 33 and 34 open once and have 0x0404. The two stair lines
  // share tag 5 and differ in the third argument, 8 against 16, and in being crossed or used.
  const struct {
    std::size_t line;
    std::uint8_t special;
    std::array<std::uint8_t, 5> args;
    std::uint16_t flags;
  } lines[] = {
      {4, 74, {2, 0, 0, 0, 0}, 0x0401},  // 11: to E1M2, use
      {5, 74, {2, 0, 0, 0, 0}, 0x0004},  // 52: to E1M2, cross
      {6, 75, {0, 0, 0, 0, 0}, 0x0401},  // 51: E1M9 is not in the PWAD
      {7, 75, {0, 0, 0, 0, 0}, 0x0001},  // 105
      {8, 13, {0, 16, 150, 1, 0}, 0x0604},   // 26 blue: 8030, lock 1
      {9, 13, {0, 16, 150, 4, 0}, 0x0604},   // 27 yellow: 8033, lock 4
      {10, 13, {0, 16, 150, 5, 0}, 0x0604},  // 28 green: 8034, lock 5
      {11, 13, {0, 16, 0, 1, 0}, 0x0404},    // 32 blue, stays open, once
      {12, 13, {0, 16, 0, 5, 0}, 0x0404},    // 33 green
      {13, 13, {0, 16, 0, 4, 0}, 0x0404},    // 34 yellow
      {14, 100, {64, 0, 0, 0, 0}, 0x0001},
      {15, 101, {64, 0, 0, 0, 0}, 0x0001},
      {16, 12, {0, 16, 150, 0, 0}, 0x0604},  // 1: the door behind the line
      {19, 27, {5, 8, 8, 0, 0}, 0x0001},   // 8: cross
      {20, 27, {5, 8, 16, 0, 0}, 0x0401},  // 107: use
  };
  std::vector<bool> fixedLine(finLines.size(), false);
  for (const auto& c : lines) {
    const HexenLinedef& l = finLines[c.line];
    EXPECT_EQ(l.special, c.special) << "line " << c.line;
    EXPECT_EQ(l.args, c.args) << "line " << c.line;
    EXPECT_EQ(static_cast<std::uint16_t>(l.flags), c.flags) << "line " << c.line;
    // Geometry and sides are compared with the converted line rather than with literals: the
    // vertex and side numbers depend on the order in which the compiler evaluates the arguments in
    // carrier().
    EXPECT_EQ(l.v1, convLines[c.line].v1);
    EXPECT_EQ(l.frontSide, convLines[c.line].frontSide);
    EXPECT_EQ(l.backSide, convLines[c.line].backSide);
    fixedLine[c.line] = true;
  }
  for (std::size_t i = 0; i < finLines.size(); ++i) {
    if (fixedLine[i]) continue;
    EXPECT_EQ(finLines[i].special, convLines[i].special) << "untouched line " << i;
    EXPECT_EQ(finLines[i].args, convLines[i].args) << "untouched line " << i;
    EXPECT_EQ(finLines[i].flags, convLines[i].flags) << "untouched line " << i;
  }

  const auto finSectors = unpack<Sector>(fin.lump(9)), convSectors = unpack<Sector>(conv.lump(9));
  // Sector 2, the tagged first step, is left out on purpose of the map and so has to keep special
  // 0; the two steps behind it get 26 and 27.
  std::map<std::size_t, std::int16_t> sectors = {{3, 26}, {4, 27}};  // the steps after the tagged sector
  // In the order of specialSectors: 9, 40 and 51 come back as they were, 20 becomes 204, 23
  // becomes 206, 25 becomes 201, 29 becomes 203, and so on to 39, which becomes 212. The last two,
  // 5 and 8, have no counterpart here and stay 0.
  const std::int16_t restored[] = {9, 40, 51, 204, 206, 201, 203, 207, 209, 210, 212, 0, 0};
  for (std::size_t i = 0; i < f.specialSectors.size(); ++i)
    sectors[static_cast<std::size_t>(f.specialSectors[i])] = restored[i];
  for (std::size_t i = 0; i < finSectors.size(); ++i) {
    const auto want = sectors.count(i) ? sectors[i] : std::int16_t{0};
    EXPECT_EQ(finSectors[i].special, want) << "sector " << i;
    Sector rest = finSectors[i];
    // With special set back to the converted value, the packed bytes must be equal, which covers
    // the remaining fields of the record without naming them.
    rest.special = convSectors[i].special;
    EXPECT_EQ(pack(std::vector<Sector>{rest}), pack(std::vector<Sector>{convSectors[i]})) << "sector " << i;
  }

  const auto finThings = unpack<HexenThing>(fin.lump(2)), convThings = unpack<HexenThing>(conv.lump(2));
  // The player start keeps its options: neither engine reads them.
  const std::int16_t options[] = {0x03E7, 0x07E7, 0x06E7, 0x03E7, 0x02E7};
  ASSERT_EQ(finThings.size(), 5u);
  for (std::size_t i = 0; i < finThings.size(); ++i) {
    EXPECT_EQ(finThings[i].options, options[i]) << "thing " << i;
    // Same method as for the sectors: options is set back, then the whole record is compared as
    // bytes.
    HexenThing rest = finThings[i];
    rest.options = convThings[i].options;
    EXPECT_EQ(pack(std::vector<HexenThing>{rest}), pack(std::vector<HexenThing>{convThings[i]}));
  }

  // Every other lump byte for byte, names and order as converted.
  for (std::size_t j = 0; j < conv.directory.size(); ++j) {
    EXPECT_EQ(fin.directory[j].name, conv.directory[j].name) << j;
    // The three lumps whose records were compared one by one above.
    if (j == 2 || j == 3 || j == 9) continue;
    if (j == 13) continue;  // E1M2's THINGS: no things there, still equal below
    EXPECT_EQ(fin.lump(j), conv.lump(j)) << "entry " << j << " " << conv.name(j);
  }
  EXPECT_EQ(fin.lump(13), conv.lump(13));
  // The temporary name must be gone after a successful run.
  EXPECT_FALSE(p.fs.files.count(".FIN.WAD.finishing"));
}

TEST(Finish, ConsoleListLocatesWhatIsNotFixed) {
  Fixture f = fixture();
  f.m.sectors[static_cast<std::size_t>(f.specialSectors.back())].tag = 0;
  Pipeline p(fixtureWad(f));
  ASSERT_EQ(p.finish(), 0);
  const std::string& text = p.console.text();
  // rfind with position 0 can match at the very start and nowhere else, so this tests for a
  // prefix. It pins the order: progress for both maps first, then a blank line, then the list.
  EXPECT_EQ(text.rfind("Finishing Map \"E1M1\"... done!\r\nFinishing Map \"E1M2\"... done!\r\n\r\nMap E1M1 (becomes MAP01):\r\n", 0), 0u) << text;
  // The push lines group sectors by Heretic's speed. Special 23 is the one sector at 30 x 2048,
  // and 29, 34 and 39 are the three at 35 x 2048; their Hexen replacements stop at 25 x 2048.
  for (const char* part : {
           "  Fixed:\r\n    exits           4\r\n    key doors       6\r\n    wall scrollers  2\r\n    stairs          2\r\n"
           "    sector specials 11\r\n    stair steps     2\r\n    thing options   3\r\n",
           "      Heretic: lava damage, weak\r\n      Hexen damages only on lava flat X_001, not by sector special\r\n",
           "      special 75 Teleport_EndGame, use\r\n      ends the game: map not in this PWAD\r\n",
           "      two-sided: Hexen exits only when crossed from the front\r\n",
           "    1 sector: Hexen pushes at 25 x 2048, Heretic at 30 x 2048\r\n",
           "    3 sectors: Hexen pushes at 25 x 2048, Heretic at 35 x 2048\r\n",
           "Map E1M2 (becomes MAP02):\r\n  Nothing to fix.\r\n",
       })
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  // Text that ends in a line break also means that the width loop below misses nothing, since it
  // measures what stands in front of each line break.
  EXPECT_TRUE(text.ends_with("\r\nWriting \"FIN.WAD\"... done!\r\n")) << text;
  // Every line fits 80 columns.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

TEST(Finish, ListLinesStayWithinEightyColumnsAtTheMapsEdges) {
  // A sector with a five-digit index, the longest tag, and a point and box
  // of six-character coordinates: its place wraps.
  MapBuilder m;
  // These take indices 0 to 9998, which gives the room index 9999, the number the expected text
  // contains.
  for (int i = 0; i < 9999; ++i) m.sector();
  // The expected point follows from the box: x is 16 units inside the left edge, -32768 + 16 =
  // -32752, and y is half way up, (-32768 - 10000) / 2 = -21384.
  const std::int16_t room = m.room(-32768, -32768, -10000, -10000, -32768);
  m.sectors[static_cast<std::size_t>(room)].special = 5;
  testing::WadBuilder wad;
  m.addTo(wad, "E1M1");
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish({"--dry-run", "SOURCE.WAD", "CONV.WAD", "FIN.WAD"}), 0);
  const std::string& text = p.console.text();
  // The place breaks after "box", and the coordinates continue on a line indented by eight
  // columns, deeper than the six of the remark that follows them.
  EXPECT_NE(text.find("\r\n    sector 9999 tag -32768 at (-32752,-21384), box\r\n"
                      "        (-32768,-32768)-(-10000,-10000)\r\n      Heretic: lava damage, weak\r\n"),
            std::string::npos)
      << text;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

// Comparing the files shows that the end state is the same; the count of create calls also catches
// a temporary file that was made and removed again.
TEST(Finish, DryRunWritesNothing) {
  Pipeline p(fixtureWad(fixture()));
  const auto before = p.fs.files;
  ASSERT_EQ(p.finish({"--dry-run", "SOURCE.WAD", "CONV.WAD", "FIN.WAD"}), 0);
  EXPECT_EQ(p.fs.files, before);
  EXPECT_EQ(p.faulty.calls[testing::Op::create], 0);
  EXPECT_TRUE(p.console.text().ends_with("\r\nDry run: nothing written.\r\n"));
}

// With no map in the source the finished file equals the converted one byte for byte, so no
// MAPINFO is added either, unlike in a run with maps.
TEST(Finish, ASourceWithoutMapsSaysSo) {
  testing::WadBuilder wad;
  wad.lump("DEMO1", Bytes{1, 2, 3});
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish(), 0);
  EXPECT_EQ(p.console.text(),
            "\r\nThe source pwad holds no Heretic map: nothing to finish.\r\n\r\nWriting \"FIN.WAD\"... done!\r\n");
  EXPECT_EQ(p.fs.files.at("FIN.WAD"), p.fs.files.at("CONV.WAD"));
}

TEST(Finish, AnExistingFinishedFileIsReplacedWhole) {
  Pipeline p(fixtureWad(fixture()));
  p.fs.files["FIN.WAD"] = {9, 9, 9};
  // With this name taken, the finishing name moves on to the one ending in 1. That one must be
  // gone after the run, while this file keeps its content.
  p.fs.files[".FIN.WAD.finishing"] = {7};  // someone else's: not touched
  ASSERT_EQ(p.finish(), 0);
  EXPECT_EQ(p.finished().directory.size(), p.converted().directory.size() + 1);  // MAPINFO added
  EXPECT_EQ(p.fs.files.at(".FIN.WAD.finishing"), Bytes{7});
  EXPECT_FALSE(p.fs.files.count(".FIN.WAD.finishing1"));
}

// A failure at any of the four stages must return the injected code, 101, leave the earlier
// FIN.WAD whole and remove the temporary file. This holds as long as the new content is built
// under the temporary name and the rename comes last.
TEST(Finish, FailedWriteLeavesTheFinishedPathAlone) {
  for (testing::Op op : {testing::Op::write, testing::Op::copy, testing::Op::close, testing::Op::rename}) {
    Pipeline p(fixtureWad(fixture()));
    p.fs.files["FIN.WAD"] = {9, 9, 9};
    // The first of that kind after the inputs are read; the tables' close
    // and the source's come first for close.
    p.faulty.fault = testing::Fault{op, op == testing::Op::close ? 3 : 1, 101};
    EXPECT_EQ(p.finish(), 101) << testing::opName(op);
    EXPECT_EQ(p.fs.files.at("FIN.WAD"), (Bytes{9, 9, 9})) << testing::opName(op);
    EXPECT_FALSE(p.fs.files.count(".FIN.WAD.finishing")) << testing::opName(op);
    EXPECT_TRUE(p.console.text().ends_with(".\r\n")) << p.console.text();
  }
}

// Each case must end with exit code 1 and with the one expected line as the entire console text,
// so nothing may be printed before these checks. The files must be unchanged and no handle may
// stay open, also where the refusal comes after the inputs were opened.
TEST(Finish, Refusals) {
  const Bytes source = fixtureWad(fixture());
  testing::WadBuilder otherWad;
  MapBuilder other;
  other.room(0, 0, 64, 64);
  other.addTo(otherWad, "E1M1");
  const struct {
    const char* what;
    std::vector<std::string> args;
    // Sets up files the case needs beyond the standard ones; nullptr where there are none. A plain
    // function pointer is enough because the lambdas capture nothing, which is why the other
    // source is passed in as an argument.
    void (*prepare)(FakeFileSystem&, const Bytes& otherSource);
    const char* line;
  } cases[] = {
      {"finished path is the source", {"SOURCE.WAD", "CONV.WAD", "SOURCE.WAD"}, nullptr,
       "The finished pwad cannot be the source or the converted pwad."},
      {"finished path is the converted", {"SOURCE.WAD", "CONV.WAD", "CONV.WAD"}, nullptr,
       "The finished pwad cannot be the source or the converted pwad."},
      {"converted is the source", {"SOURCE.WAD", "SOURCE.WAD", "FIN.WAD"}, nullptr,
       "The converted pwad cannot be the source pwad."},
      {"finished path is the table", {"SOURCE.WAD", "CONV.WAD", "HEXEN.CS"}, nullptr,
       "The conversion table HEXEN.CS cannot be the finished pwad."},
      {"finished path is the working copy", {"SOURCE.WAD", "CONV.WAD", "$TMPWAD$.WAD"}, nullptr,
       "The working copy $TMPWAD$.WAD cannot be the finished pwad."},
      {"finished path is a working copy left behind", {"SOURCE.WAD", "CONV.WAD", "$TMPWAD$.WAD"},
       [](FakeFileSystem& fs, const Bytes&) { fs.files["$TMPWAD$.WAD"] = Bytes{1, 2, 3}; },
       "The working copy $TMPWAD$.WAD cannot be the finished pwad."},
      {"no source", {"NONE.WAD", "CONV.WAD", "FIN.WAD"}, nullptr, "Your source pwad does not exist."},
      {"no converted", {"SOURCE.WAD", "NONE.WAD", "FIN.WAD"}, nullptr, "Your converted pwad does not exist."},
      {"a conversion of another source", {"SOURCE.WAD", "OTHER.WAD", "FIN.WAD"},
       [](FakeFileSystem& fs, const Bytes& o) {
         // Converts a WAD that starts directly with its map. Its first entry is therefore MAP01,
         // where the conversion of the real source has TITLE.
         fs.files["O.WAD"] = o;
         testing::CapturedConsole c;
         runConversion(fs, c, {"O.WAD", "OTHER.WAD"});
       },
       "The converted pwad is not kolvard's conversion of the source: entry 1 is \"MAP01\" where kolvard writes "
       "\"TITLE\"."},
      {"a text file as the converted pwad", {"SOURCE.WAD", "TEXT.WAD", "FIN.WAD"},
       [](FakeFileSystem& fs, const Bytes&) { fs.files["TEXT.WAD"] = Bytes(40, 'x'); },
       "The converted pwad is not a WAD file: it has no IWAD or PWAD header."},
      {"the source itself as the converted pwad's copy", {"SOURCE.WAD", "COPY.WAD", "FIN.WAD"},
       [](FakeFileSystem& fs, const Bytes&) { fs.files["COPY.WAD"] = fs.files["SOURCE.WAD"]; },
       "The converted pwad is not kolvard's conversion of the source: entry 2 is \"E1M1\" where kolvard writes "
       "\"MAP01\"."},
  };
  for (const auto& c : cases) {
    Pipeline p(source);
    if (c.prepare) c.prepare(p.fs, otherWad.build());
    // Taken after prepare, so that the files the case itself added do not count as changes.
    const auto before = p.fs.files;
    EXPECT_EQ(p.finish(c.args), 1) << c.what;
    EXPECT_EQ(p.console.text(), std::string(c.line) + "\r\n") << c.what;
    EXPECT_EQ(p.fs.files, before) << c.what;
    EXPECT_EQ(p.fs.openHandles(), 0) << c.what;
  }
}

// Uses no Pipeline, because the command line is settled before any file is needed. The first table
// checks how the output starts and the second how it ends, since a wrong command line prints the
// usage and then the reason.
TEST(Finish, HelpVersionUsage) {
  FakeFileSystem base;
  testing::FaultyFileSystem fs(base);
  const struct {
    std::vector<std::string> args;
    int code;
    const char* start;
  } cases[] = {
      {{"--help"}, 0, "KOLVARD-FINISH - makes converted maps play as in Heretic, version 1.00\r\n\r\nUsage: KOLVARD-FINISH"},
      {{"--version"}, 0, "KOLVARD-FINISH - makes converted maps play as in Heretic, version 1.00\r\n"},
      {{"a", "b"}, 1, "KOLVARD-FINISH - makes converted maps play as in Heretic, version 1.00\r\n\r\nUsage: KOLVARD-FINISH"},
      {{"--fast", "a", "b", "c"}, 1, "KOLVARD-FINISH - makes converted maps play as in Heretic, version 1.00\r\n\r\nUsage:"},
  };
  for (const auto& c : cases) {
    testing::CapturedConsole console;
    EXPECT_EQ(runFinish(fs, console, c.args), c.code);
    EXPECT_EQ(console.text().rfind(c.start, 0), 0u) << console.text();
  }
  // A wrong command line ends with why, its bytes shown as names are.
  const struct {
    std::vector<std::string> args;
    const char* end;
  } wrong[] = {
      {{"a", "b"}, "\r\nkolvard-finish: it takes three paths, not 2\r\n"},
      {{"--fast", "a", "b", "c"}, "\r\nkolvard-finish: unknown option --fast\r\n"},
      {{"--dry-run=yes", "a", "b", "c"}, "\r\nkolvard-finish: --dry-run takes no value\r\n"},
      {{"--\x1b[2J", "a", "b", "c"}, "\r\nkolvard-finish: unknown option --?[2J\r\n"},
  };
  for (const auto& c : wrong) {
    testing::CapturedConsole console;
    EXPECT_EQ(runFinish(fs, console, c.args), 1);
    EXPECT_TRUE(console.text().ends_with(c.end)) << console.text();
  }
  // No file system call may have been counted over all the command lines above.
  EXPECT_TRUE(fs.calls.empty());
}

// Without "--" the path -FIN.WAD is taken as an option and refused. After "--" everything is a
// path, even a second "--", which the last call uses as the name of the finished file; --dry-run
// has to stand in front of it to count as an option.
TEST(Finish, PathsThatBeginWithADashFollowTwoDashes) {
  testing::WadBuilder wad;
  fixture().m.addTo(wad, "E1M1");
  Pipeline p(wad.build());
  EXPECT_EQ(p.finish({"SOURCE.WAD", "CONV.WAD", "-FIN.WAD"}), 1);
  EXPECT_FALSE(p.fs.files.contains("-FIN.WAD"));
  EXPECT_EQ(p.finish({"--", "SOURCE.WAD", "CONV.WAD", "-FIN.WAD"}), 0);
  EXPECT_TRUE(p.fs.files.contains("-FIN.WAD"));
  EXPECT_EQ(p.finish({"--dry-run", "--", "SOURCE.WAD", "CONV.WAD", "--"}), 0);
  EXPECT_FALSE(p.fs.files.contains("--"));
}

TEST(ConversionMismatch, FirstDifferenceNamed) {
  // The position is 0 in these entries, so names and sizes alone decide the result.
  auto entry = [](const char* name, std::int32_t size) { return LumpEntry{0, size, makeName(name)}; };
  const std::vector<LumpEntry> source = {entry("E1M1", 0),     entry("THINGS", 25),  entry("LINEDEFS", 28),
                                         entry("SIDEDEFS", 30), entry("VERTEXES", 8), entry("SECTORS", 52),
                                         entry("BLOCKMAP", 9)};
  // Sizes follow from the record sizes. THINGS: 25 bytes hold 2 whole records of 10, which become
  // 2 of 20, so 40. LINEDEFS: 28 / 14 = 2 records, which become 2 of 16, so 32. The marker goes
  // from 0 to 12 bytes, BEHAVIOR is added at the end, and the other lumps keep their size.
  const std::vector<LumpEntry> good = {entry("MAP01", 12),    entry("THINGS", 40),   entry("LINEDEFS", 32),
                                       entry("SIDEDEFS", 30), entry("VERTEXES", 8),  entry("SECTORS", 52),
                                       entry("BLOCKMAP", 9),  entry("BEHAVIOR", 7424)};
  EXPECT_FALSE(conversionMismatch(source, good));
  // The texts count entries from 1, so index 0 is "entry 1". 60 bytes of THINGS are 3 records of
  // 20; 34 bytes of LINEDEFS are 2 of 16 with 2 left over, hence "and a part".
  const struct {
    const char* what;
    std::size_t index;
    LumpEntry replacement;
    const char* text;
  } cases[] = {
      {"marker name", 0, entry("MAP02", 12), "entry 1 is \"MAP02\" where kolvard writes \"MAP01\""},
      {"things count", 1, entry("THINGS", 60), "entry 2 (\"THINGS\" of E1M1) holds 3 things where kolvard writes 2"},
      {"lines count", 2, entry("LINEDEFS", 34), "entry 3 (\"LINEDEFS\" of E1M1) holds 2 lines and a part where kolvard writes 2"},
      {"copied lump size", 4, entry("VERTEXES", 4), "entry 5 (\"VERTEXES\" of E1M1) holds 4 bytes where kolvard writes 8"},
      {"no BEHAVIOR", 7, entry("REJECT", 0), "entry 8 is \"REJECT\" where kolvard writes \"BEHAVIOR\""},
      {"marker size", 0, entry("MAP01", 0), "entry 1 (\"MAP01\") holds 0 bytes where kolvard writes 12"},
  };
  for (const auto& c : cases) {
    std::vector<LumpEntry> converted = good;
    converted[c.index] = c.replacement;
    EXPECT_EQ(conversionMismatch(source, converted), std::optional<std::string>(c.text)) << c.what;
  }
  // shorter lacks BEHAVIOR, entry 8, and longer has a ninth entry. Both differ from good in length
  // alone, so the comparison has to look past the end of the shorter list.
  std::vector<LumpEntry> shorter(good.begin(), good.end() - 1), longer = good;
  longer.push_back(entry("EXTRA", 1));
  EXPECT_EQ(conversionMismatch(source, shorter), std::optional<std::string>("it ends before entry 8, where kolvard writes \"BEHAVIOR\""));
  EXPECT_EQ(conversionMismatch(source, longer), std::optional<std::string>("it has 1 more entries than kolvard writes"));
}

// A source map takes 11 entries, the marker and ten lumps, and a converted one 12 because of
// BEHAVIOR. The second map therefore starts at 11 in the source and at 12 in the conversion, and
// the third at 24 in the conversion. A marker followed by THINGS alone is still a place, but not
// in Heretic order.
TEST(MapPlaces, HereticOrderAndBehaviorOffsets) {
  testing::WadBuilder wad;
  MapBuilder m;
  m.room(0, 0, 64, 64);
  m.addTo(wad, "E1M1");
  m.addTo(wad, "E1M2");
  wad.lump("E1M3").lump("THINGS");
  const ParsedWad parsed = parseWad(wad.build());
  const std::vector<MapPlace> places = mapPlaces(parsed.directory);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].source, 0u);
  EXPECT_EQ(places[0].converted, 0u);
  EXPECT_TRUE(places[0].inHereticOrder);
  EXPECT_EQ(places[1].source, 11u);
  EXPECT_EQ(places[1].converted, 12u);
  EXPECT_TRUE(places[1].inHereticOrder);
  EXPECT_EQ(places[2].converted, 24u);
  EXPECT_FALSE(places[2].inHereticOrder);
}

// A map with an incomplete set of lumps is reported and left alone without making the run fail,
// and it still counts as present when another map's exit looks for its target.
TEST(Finish, MapOutOfHereticOrderIsListedNotChanged) {
  testing::WadBuilder wad;
  MapBuilder m;
  m.room(0, 0, 64, 64);
  m.linedefs[0].special = 11;
  m.addTo(wad, "E1M1");
  wad.lump("E1M2").lump("THINGS", testing::pack(m.things));
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  EXPECT_NE(p.console.text().find("Map E1M2 (becomes MAP02):\r\n  Left as converted: its lumps are not in Heretic's order\r\n"),
            std::string::npos);
  // E1M1's exit still goes to E1M2, which the PWAD holds.
  EXPECT_EQ(unpack<HexenLinedef>(p.finished().lump(2))[0].special, 74);
}

// The directory part is kept, so the temporary file lies beside its target and the final rename
// stays within one directory. Taken names are passed over by adding 1, then 2, and so on to the
// end of the name.
TEST(FinishingName, BesideTheFinishedFile) {
  FakeFileSystem fs;
  EXPECT_EQ(finishingName(fs, "FIN.WAD"), ".FIN.WAD.finishing");
  EXPECT_EQ(finishingName(fs, "out/dir/FIN.WAD"), "out/dir/.FIN.WAD.finishing");
  fs.files["out/.F.WAD.finishing"] = {};
  fs.files["out/.F.WAD.finishing1"] = {};
  EXPECT_EQ(finishingName(fs, "out/F.WAD"), "out/.F.WAD.finishing2");
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// Calls finishMap directly for the facts of E1M1, then asks which of them still hold for three
// states of the map: as finished, as converted, and as finished with two edits on top.
TEST(StandingFacts, OnlyWhatTheFinishedMapDoesNotCarry) {
  const Fixture f = fixture();
  Pipeline p(fixtureWad(f));
  ASSERT_EQ(p.finish(), 0);
  const ParsedWad conv = p.converted(), fin = p.finished();
  const Bytes source = p.fs.files.at("SOURCE.WAD");
  const ParsedWad src = parseWad(source);
  // Entries within the WAD, where E1M1's marker is 1: things, lines, sides, vertexes and sectors.
  const SourceMapLumps heretic{src.lump(2), src.lump(3), src.lump(4), src.lump(5), src.lump(9)};
  // Things, lines and sectors as before, then BEHAVIOR at 12, which the converted map has and the
  // source map lacks.
  const ConvertedMapLumps hexen{conv.lump(2), conv.lump(3), conv.lump(9), conv.lump(12)};
  const std::vector<LumpName> markers = {makeName("E1M1"), makeName("E1M2")};
  ConversionTables tables;
  const Bytes table = defaultTable();
  parseConversionTables(std::string(table.begin(), table.end()), tables);
  const MapResult result = finishMap(makeName("E1M1"), markers, keyLocks(tables), heretic, hexen);

  // These three are mutable copies because the last part of the test edits them; the finished file
  // itself is not touched.
  auto lines = unpack<HexenLinedef>(fin.lump(3));
  auto sectors = unpack<Sector>(fin.lump(9));
  auto things = unpack<HexenThing>(fin.lump(2));
  const Bytes behavior = fin.lump(12);
  MapFacts standing = standingFacts(result.facts, lines, sectors, things, behavior);
  EXPECT_TRUE(standing.lines.empty());
  // Lava: no fix. The glowing light has no darker neighbour: Heretic's glow
  // holds it still, nothing to start.
  ASSERT_EQ(standing.sectors.size(), 1u);
  EXPECT_FALSE(standing.sectors[0].hexenSpecial);
  EXPECT_TRUE(standing.things.empty());

  // The kolvard result itself: everything stands.
  standing = standingFacts(result.facts, unpack<HexenLinedef>(conv.lump(3)), unpack<Sector>(conv.lump(9)),
                           unpack<HexenThing>(conv.lump(2)));
  EXPECT_EQ(standing.lines.size(), result.facts.lines.size());
  // All but the glowing light with nothing to start.
  EXPECT_EQ(standing.sectors.size(), result.facts.sectors.size() - 1);
  EXPECT_EQ(standing.things.size(), result.facts.things.size());

  // An author's edit that undoes one fix brings it back.
  lines[4].flags = static_cast<std::int16_t>(lines[4].flags | 0x0200);  // the exit made repeatable
  sectors[static_cast<std::size_t>(f.specialSectors[0])].special = 0;   // the secret cleared
  standing = standingFacts(result.facts, lines, sectors, things, behavior);
  ASSERT_EQ(standing.lines.size(), 1u);
  EXPECT_EQ(standing.lines[0].line, 4);
  // The lava sector, which stood before the edits, and the secret sector that was just cleared.
  EXPECT_EQ(standing.sectors.size(), 2u);
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// The marker and the ten map lumps, with bytes behind the last whole record
// of SIDEDEFS and SECTORS.
void addMapWithTails(testing::WadBuilder& wad, const MapBuilder& m, const std::string& marker, const Bytes& tail) {
  // Takes the bytes by value, so appending works on a copy and the packed records stay as they
  // are. The tail has to be shorter than a record of 26 bytes to remain a partial one.
  auto withTail = [&](Bytes b) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  wad.lump(marker)
      .lump("THINGS", pack(m.things))
      .lump("LINEDEFS", pack(m.linedefs))
      .lump("SIDEDEFS", withTail(pack(m.sidedefs)))
      .lump("VERTEXES", pack(m.vertexes))
      .lump("SEGS")
      .lump("SSECTORS")
      .lump("NODES")
      .lump("SECTORS", withTail(pack(m.sectors)))
      .lump("REJECT")
      .lump("BLOCKMAP");
}

// Restoring a special rewrites a record inside SECTORS, and the bytes behind the last whole record
// must survive that. The lump is expected to be 26 + 3 = 29 bytes long, with special 9 back in the
// record and 1, 2, 3 at the end.
TEST(Finish, TrailingBytesOfSidedefsAndSectorsAsKolvardCopiesThem) {
  MapBuilder m;
  m.room(0, 0, 256, 256);
  m.sectors[0].special = 9;
  testing::WadBuilder wad;
  addMapWithTails(wad, m, "E1M1", Bytes{1, 2, 3});
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  const ParsedWad conv = p.converted(), fin = p.finished();
  // MAP01 at 0: SIDEDEFS 3, SECTORS 8.
  EXPECT_EQ(fin.lump(3), conv.lump(3));
  const Bytes sectors = fin.lump(8);
  ASSERT_EQ(sectors.size(), Sector::kSize + 3);
  EXPECT_EQ(unpack<Sector>(sectors)[0].special, 9);
  EXPECT_EQ(Bytes(sectors.end() - 3, sectors.end()), (Bytes{1, 2, 3}));
}

// The lumps stand here without a marker in front, so the size rule follows from the lump's name.
// THINGS of 25 bytes must become 40, and 45 is refused as it would hold a partial record. SIDEDEFS
// of 33 bytes, one record of 30 and 3 more, must stay 33.
TEST(ConversionMismatch, PartialRecordsAsKolvardWritesThem) {
  auto entry = [](const char* name, std::int32_t size) { return LumpEntry{0, size, makeName(name)}; };
  // kolvard drops a partial THINGS or LINEDEFS record and copies the bytes
  // behind the last whole SIDEDEFS or SECTORS record.
  const struct {
    const char* name;
    std::int32_t source, converted;
    bool matches;
  } cases[] = {
      {"THINGS", 25, 40, true},      {"THINGS", 25, 45, false},     {"LINEDEFS", 30, 32, true},
      {"SIDEDEFS", 33, 33, true},    {"SIDEDEFS", 33, 30, false},   {"SECTORS", 27, 27, true},
      {"SECTORS", 27, 26, false},    {"SECTORS", 52, 52, true},
  };
  for (const auto& c : cases) {
    const std::vector<LumpEntry> source = {entry(c.name, c.source)}, converted = {entry(c.name, c.converted)};
    EXPECT_EQ(!conversionMismatch(source, converted), c.matches) << c.name << " " << c.source << " " << c.converted;
  }
}

TEST(Finish, KeyDoorKolvardMadeNoDoorOfStaysAsConverted) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 256, 256);
  m.line(m.vertex(16, 100), m.vertex(16, 164), m.side(room), -1, 26);  // line 4: nothing behind it
  const std::int16_t past = m.side(room);
  m.sidedefs[static_cast<std::size_t>(past)].sector = 40;              // beyond SECTORS
  m.line(m.vertex(32, 100), m.vertex(32, 164), m.side(room), past, 32);  // line 5
  testing::WadBuilder wad;
  m.addTo(wad, "E1M1");
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  const auto conv = unpack<HexenLinedef>(p.converted().lump(2)), fin = unpack<HexenLinedef>(p.finished().lump(2));
  for (std::size_t line : {4u, 5u}) {
    EXPECT_EQ(conv[line].special, 0) << line;  // kolvard's default translation
    EXPECT_EQ(fin[line].special, conv[line].special) << line;
    EXPECT_EQ(fin[line].args, conv[line].args) << line;
    EXPECT_EQ(fin[line].flags, conv[line].flags) << line;
  }
  const std::string& text = p.console.text();
  for (const char* part : {"    line 4 (16,100)-(16,164) special 26 tag 0\r\n"
                           "      the line has no back side on a sector: no door to open\r\n",
                           "    line 5 (32,100)-(32,164) special 32 tag 0\r\n"
                           "      the line has no back side on a sector: no door to open\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  // A kind with nothing corrected gets no row in the counts, rather than a row with 0.
  EXPECT_EQ(text.find("key doors"), std::string::npos) << text;
}

TEST(Finish, MapNamesShowControlBytesAsQuestionMarks) {
  MapBuilder m;
  m.room(0, 0, 256, 256);
  // An exit forces the finisher to work out the next map from the marker, which it cannot do for
  // this name; that produces the third expected text.
  m.linedefs[0].special = 11;
  testing::WadBuilder wad;
  // The explicit length of 4 counts the control byte as one character. The hex escape ends at M,
  // which is not a hex digit.
  m.addTo(wad, std::string("E\x01M1", 4));  // a map marker: E first, M third
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  const std::string& text = p.console.text();
  for (const char* part : {"Finishing Map \"E?M1\"... done!\r\n", "Map E?M1 (becomes MAP08):\r\n",
                           "      the map's marker E?M1 names no Heretic map\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  EXPECT_EQ(text.find('\x01'), std::string::npos);
}

// Bytes of a WAD with the directory rewritten by `change`.
Bytes withDirectory(const Bytes& wad, void (*change)(std::vector<LumpEntry>&, WadHeader&, Bytes&)) {
  ParsedWad parsed = parseWad(wad);
  Bytes data(wad.begin(), wad.begin() + parsed.header.directoryOffset);
  change(parsed.directory, parsed.header, data);
  parsed.header.directoryOffset = static_cast<std::int32_t>(data.size());
  parsed.header.lumpCount = static_cast<std::int32_t>(parsed.directory.size());
  Bytes out = data;
  // The header lies in the first bytes of data, so it is written over the old one in place before
  // the directory is appended.
  encode(parsed.header, std::span<std::uint8_t, WadHeader::kSize>(out.data(), WadHeader::kSize));
  for (const LumpEntry& e : parsed.directory) {
    std::array<std::uint8_t, LumpEntry::kSize> bytes{};
    encode(e, bytes);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Names and sizes are right in these files, so the refusals rest on where the lumps and the
// directory lie and on the header. Finishing expects the lumps back to back, the directory right
// behind the last one, and nothing after it.
TEST(Finish, ConvertedFileLaidOutOtherwiseThanKolvardWritesIsRefused) {
  testing::WadBuilder wad;
  MapBuilder m;
  m.room(0, 0, 64, 64);
  m.thing(32, 32, 2001);
  m.addTo(wad, "E1M1");
  m.addTo(wad, "E1M2");
  const struct {
    const char* what;
    void (*change)(std::vector<LumpEntry>&, WadHeader&, Bytes&);
    // withDirectory() ends its result with the directory, so bytes behind it have to be added by
    // the loop afterwards.
    bool trailing;  // bytes behind the directory
    const char* line;
  } cases[] = {
      {"one lump's bytes named twice",  // MAP02's THINGS is MAP01's
       [](std::vector<LumpEntry>& d, WadHeader&, Bytes&) { d[13].filePos = d[1].filePos; }, false,
       "entry 14 (\"THINGS\") does not start right behind entry 13, where kolvard writes it"},
      {"a gap before a lump",
       [](std::vector<LumpEntry>& d, WadHeader&, Bytes& data) {
         // Insert first and shift the positions afterwards: the insertion point is read from the
         // entry that the loop then moves by 4. In the other order the zeros would land inside
         // LINEDEFS instead of in front of it.
         data.insert(data.begin() + d[2].filePos, 4, 0);
         for (std::size_t j = 2; j < d.size(); ++j) d[j].filePos += 4;
       },
       false, "entry 3 (\"LINEDEFS\") does not start right behind entry 2, where kolvard writes it"},
      {"the directory not behind the last lump",
       [](std::vector<LumpEntry>&, WadHeader&, Bytes& data) { data.push_back(0); }, false,
       "its directory does not start right behind its last lump"},
      {"bytes behind the directory", [](std::vector<LumpEntry>&, WadHeader&, Bytes&) {}, true,
       "it has bytes behind its directory"},
      {"an IWAD", [](std::vector<LumpEntry>&, WadHeader& h, Bytes&) { stringToId("IWAD", h.identification); }, false,
       "its header says IWAD where kolvard writes PWAD"},
  };
  for (const auto& c : cases) {
    Pipeline p(wad.build());
    Bytes& conv = p.fs.files["CONV.WAD"];
    conv = withDirectory(conv, c.change);
    if (c.trailing) conv.push_back(7);
    const auto before = p.fs.files;
    EXPECT_EQ(p.finish(), 1) << c.what;
    EXPECT_EQ(p.console.text(),
              std::string("The converted pwad is not kolvard's conversion of the source: ") + c.line + ".\r\n")
        << c.what;
    EXPECT_EQ(p.fs.files, before) << c.what;
    EXPECT_EQ(p.fs.openHandles(), 0) << c.what;
  }
}

TEST(Finish, EveryListedSectorOfAHugeMapCostsOnePointBudget) {
  // More light sectors than the listing's ray casts: the first are located
  // with a point inside, the rest by their box alone.
  MapBuilder m;
  // Two more than the ray budget, so at least the last sector has to be listed without a point.
  const int rooms = static_cast<int>(kListingPointRays) + 2;
  for (int i = 0; i < rooms; ++i) {
    // Separate rooms of 64 units on a grid of 128, 64 to a row: room 65 lies at (128,128). The row
    // number has to stay below 256 for y to fit 16 bits, which allows up to 16384 rooms.
    const auto x = static_cast<std::int16_t>((i % 64) * 128), y = static_cast<std::int16_t>((i / 64) * 128);
    m.sectors[static_cast<std::size_t>(m.room(x, y, static_cast<std::int16_t>(x + 64), static_cast<std::int16_t>(y + 64)))]
        .special = 1;
  }
  testing::WadBuilder wad;
  m.addTo(wad, "E1M1");
  Pipeline p(wad.build());
  ASSERT_EQ(p.finish({"--dry-run", "SOURCE.WAD", "CONV.WAD", "FIN.WAD"}), 0);
  const std::string& text = p.console.text();
  // The first sector still gets a point, 16 units from the left edge and half way up, as well as
  // its box.
  EXPECT_NE(text.find("    sector 0 tag 0 at (16,32), box (0,0)-(64,64)\r\n"), std::string::npos);
  // The comma directly after the tag shows that the last sector has no "at" part.
  const std::string last = "    sector " + std::to_string(rooms - 1) + " tag 0, box ";
  EXPECT_NE(text.find(last), std::string::npos) << last;
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// The converted PWAD's first lump of the name, as records, and back.
template <typename Record>
std::vector<Record> convertedRecords(const Pipeline& p, const char* name, std::size_t* entry = nullptr) {
  // Looks through the directory in order and stops at the first lump of that name, which in the
  // fixture belongs to E1M1. Without a match the result is empty and *entry keeps its value.
  const ParsedWad conv = p.converted();
  for (std::size_t i = 0; i < conv.directory.size(); ++i)
    if (conv.name(i) == name) {
      if (entry) *entry = i;
      return unpack<Record>(conv.lump(i));
    }
  return {};
}
template <typename Record>
void rewriteConverted(Pipeline& p, std::size_t entry, const std::vector<Record>& records) {
  const ParsedWad conv = p.converted();
  const Bytes bytes = pack(records);
  // Overwrites the lump where it lies, so positions and sizes stay the same and the file still
  // passes as kolvard's layout. records must have as many elements as the lump holds; more would
  // run into the next lump.
  std::copy(bytes.begin(), bytes.end(), p.fs.files["CONV.WAD"].begin() + conv.directory[entry].filePos);
}
template <typename Record>
std::vector<Record> finishedRecords(const Pipeline& p, std::size_t entry) {
  // An entry number from the converted WAD is valid here as well, since finishing appends MAPINFO
  // behind the converted lumps and moves none of them.
  return unpack<Record>(p.finished().lump(entry));
}

// A record that no longer matches what converting the source gives is treated as the author's own
// and left whole, even where a correction is known for it.
TEST(Finish, RecordsEditedAfterConversionAreKeptAndListed) {
  const Fixture f = fixture();
  Pipeline p(fixtureWad(f));
  std::size_t lineEntry = 0, sectorEntry = 0, thingEntry = 0;
  auto lines = convertedRecords<HexenLinedef>(p, "LINEDEFS", &lineEntry);
  auto sectors = convertedRecords<Sector>(p, "SECTORS", &sectorEntry);
  auto things = convertedRecords<HexenThing>(p, "THINGS", &thingEntry);
  // By hand in an editor: the first exit (line 4) leads to MAP07, the
  // secret sector flickers, the multiplayer-only thing is cooperative only.
  lines[4].special = 74;
  // Finishing would send this exit to map 2, so the 7 shows which of the two values won.
  lines[4].args = {7, 0, 0, 0, 0};
  const auto secret = static_cast<std::size_t>(f.specialSectors.front());
  sectors[secret].special = 1;
  things[2].options = 0x0207;
  rewriteConverted(p, lineEntry, lines);
  rewriteConverted(p, sectorEntry, sectors);
  rewriteConverted(p, thingEntry, things);
  ASSERT_EQ(p.finish(), 0) << p.console.text();

  const auto finishedLines = finishedRecords<HexenLinedef>(p, lineEntry);
  const auto finishedSectors = finishedRecords<Sector>(p, sectorEntry);
  const auto finishedThings = finishedRecords<HexenThing>(p, thingEntry);
  EXPECT_EQ(finishedLines[4].special, 74);
  EXPECT_EQ(finishedLines[4].args, (std::array<std::uint8_t, 5>{7, 0, 0, 0, 0}));
  // The edit did not touch the flags, and they too stay as converted: a kept record is not
  // corrected in part.
  EXPECT_EQ(finishedLines[4].flags, lines[4].flags);
  EXPECT_EQ(finishedSectors[secret].special, 1);
  EXPECT_EQ(finishedThings[2].options, 0x0207);
  // The others are fixed as ever.
  EXPECT_NE(finishedLines[5].special, 0);
  EXPECT_NE(finishedThings[1].options, things[1].options);
  const std::string& text = p.console.text();
  const std::string listed = "  Kept as they stand, edited after conversion:\r\n    line 4 (";
  EXPECT_NE(text.find(listed), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n    sector " + std::to_string(secret) + " tag 0, "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n    thing 2 type "), std::string::npos) << text;
  EXPECT_NE(text.find("    exits           3\r\n"), std::string::npos) << text;
}

// The opposite case: here the source changes after the conversion. The sizes still agree, so the
// pair is accepted, but thing 1 has x = 900 in the source and 100 in the conversion, and that one
// record is kept and listed.
TEST(Finish, AConversionOfAnOlderSourceKeepsWhatChanged) {
  Fixture f = fixture();
  Pipeline p(fixtureWad(f));
  // Read before finishing as the reference for the comparisons below; the converted file itself is
  // not edited in this test.
  const auto converted = convertedRecords<HexenThing>(p, "THINGS");
  // The source moves a thing after the conversion; every count stays.
  f.m.things[1].x = 900;
  p.fs.files["SOURCE.WAD"] = fixtureWad(f);
  std::size_t thingEntry = 0;
  // Called for the entry number alone; the records it returns are not needed.
  convertedRecords<HexenThing>(p, "THINGS", &thingEntry);
  ASSERT_EQ(p.finish(), 0) << p.console.text();
  const auto finished = finishedRecords<HexenThing>(p, thingEntry);
  EXPECT_EQ(finished[1].x, converted[1].x);              // as converted,
  EXPECT_EQ(finished[1].options, converted[1].options);  // not fixed over
  EXPECT_NE(finished[2].options, converted[2].options);  // the others are fixed
  // Listed as the converted PWAD holds it (Hexen's type).
  EXPECT_NE(p.console.text().find("edited after conversion:\r\n    thing 1 type 10 at (100,100)\r\n"), std::string::npos)
      << p.console.text();
}

}  // namespace
}  // namespace kolvard
