// kolvard-finish's scripts, read back from the finished BEHAVIOR by a reader
// of the compiled ACS format of the tests' own: the directory at the offset
// in bytes 4-7, each script's number, code offset and argument count, and
// the p-codes with their operands.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "driver/run.h"
#include "finish/finish.h"
#include "finish/map_finish.h"
#include "finish/mapinfo.h"
#include "support/fake_files.h"
#include "support/scratch.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::MapBuilder;
using testing::ParsedWad;
using testing::parseWad;
using testing::unpack;
using Words = std::vector<std::int32_t>;

using testing::defaultTable;

std::int32_t word(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("read past the lump");
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct ScriptEntry {
  std::int32_t offset, arguments;
  friend bool operator==(const ScriptEntry&, const ScriptEntry&) = default;
};
struct Object {
  std::int32_t directory = 0;
  std::map<std::int32_t, ScriptEntry> scripts;  // by stored number (open ones 1000 up)
  std::vector<std::int32_t> strings;
};

Object readObject(const Bytes& b) {
  Object o;
  o.directory = word(b, 4);
  const auto d = static_cast<std::size_t>(o.directory);
  const std::int32_t n = word(b, d);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t at = d + 4 + 12 * static_cast<std::size_t>(i);
    o.scripts[word(b, at)] = {word(b, at + 4), word(b, at + 8)};
  }
  const std::size_t strings = d + 4 + 12 * static_cast<std::size_t>(n);
  for (std::int32_t i = 0; i < word(b, strings); ++i) o.strings.push_back(word(b, strings + 4 + 4 * static_cast<std::size_t>(i)));
  return o;
}

// Hexen's p-codes these scripts may use, with their operand counts.
const std::map<std::int32_t, int> kOperands = {{1, 0},  {3, 1},  {9, 2},  {10, 3}, {11, 4}, {12, 5}, {13, 6},
                                               {21, 0}, {26, 1}, {29, 1}, {47, 1}, {56, 1}, {60, 2}, {79, 1}};

// The script's words from its offset to the next script or the directory,
// each p-code checked to be one of the above with all its operands.
Words code(const Bytes& b, const Object& o, std::int32_t stored) {
  const std::int32_t start = o.scripts.at(stored).offset;
  std::int32_t end = o.directory;
  for (const auto& [n, e] : o.scripts)
    if (e.offset > start && e.offset < end) end = e.offset;
  Words out;
  for (std::int32_t at = start; at < end;) {
    const std::int32_t p = word(b, static_cast<std::size_t>(at));
    const auto it = kOperands.find(p);
    if (it == kOperands.end()) throw std::runtime_error("unexpected p-code " + std::to_string(p));
    for (int i = 0; i <= it->second; ++i) out.push_back(word(b, static_cast<std::size_t>(at + 4 * i)));
    at += 4 * (1 + it->second);
  }
  return out;
}

struct Finished {
  ParsedWad conv, fin;
  std::string console;
  // The map's lumps in the finished PWAD, marker at `marker`.
  Bytes behavior(std::size_t marker = 0) const { return fin.lump(marker + 11); }
  std::vector<Sector> sectors(std::size_t marker = 0) const { return unpack<Sector>(fin.lump(marker + 8)); }
  std::vector<HexenThing> things(std::size_t marker = 0) const { return unpack<HexenThing>(fin.lump(marker + 1)); }
};

Finished finishWad(const Bytes& source) {
  testing::FakeFileSystem fs;
  fs.files["SOURCE.WAD"] = source;
  fs.files["HEXEN.CS"] = defaultTable();
  testing::CapturedConsole kolvardConsole, console;
  if (runConversion(fs, kolvardConsole, {"SOURCE.WAD", "CONV.WAD"}) != 0) throw std::runtime_error("kolvard failed");
  if (runFinish(fs, console, {"SOURCE.WAD", "CONV.WAD", "FIN.WAD"}) != 0) throw std::runtime_error(console.text());
  return {parseWad(fs.files.at("CONV.WAD")), parseWad(fs.files.at("FIN.WAD")), console.text()};
}

// A dark room (light 120, sector 0) and beside it, across a two-sided line
// each, sectors with a Heretic special at light 200.
struct Lit {
  std::int16_t special;
  std::int16_t tag = 0;
  std::int16_t light = 200;
};
MapBuilder litMap(const std::vector<Lit>& lit) {
  MapBuilder m;
  m.room(0, 0, 4096, 4096);
  m.sectors[0].lightLevel = 120;
  for (std::size_t i = 0; i < lit.size(); ++i) {
    const std::int16_t s = m.sector("FLOOR00", "FLAT504", lit[i].tag, lit[i].special);
    m.sectors[static_cast<std::size_t>(s)].lightLevel = lit[i].light;
    const auto x = static_cast<std::int16_t>(100 + 16 * i);
    m.line(m.vertex(x, 100), m.vertex(x, 108), m.side(0), m.side(s));
  }
  m.thing(64, 64, 1);
  return m;
}

Bytes wadOf(const MapBuilder& m, const std::string& marker = "E1M1") {
  testing::WadBuilder wad;
  m.addTo(wad, marker);
  return wad.build();
}

// kolvard's scripts reach the finished lump as they were: their code and
// strings at their offsets, their directory entries first.
void expectKolvardsScripts(const Finished& f, std::size_t marker = 0) {
  const Bytes conv = f.conv.lump(marker + 11), fin = f.behavior(marker);
  const Object c = readObject(conv), o = readObject(fin);
  ASSERT_GE(fin.size(), static_cast<std::size_t>(c.directory));
  EXPECT_TRUE(std::equal(conv.begin() + 8, conv.begin() + c.directory, fin.begin() + 8));
  for (const auto& [n, e] : c.scripts) EXPECT_EQ(o.scripts.at(n), e) << "script " << n;
  EXPECT_EQ(o.strings, c.strings);
  EXPECT_EQ(o.scripts.size(), c.scripts.size() + o.scripts.count(1201) + o.scripts.count(1202) +
                                  static_cast<std::size_t>(std::count_if(o.scripts.begin(), o.scripts.end(), [](const auto& s) {
                                    return s.first >= 220 && s.first < 249;
                                  })));
}

TEST(MapScripts, EachLightKindAndDoorTimer) {
  // Opcodes: 9-13 LSPEC1DIRECT-LSPEC5DIRECT, 56 DELAYDIRECT, 1 TERMINATE.
  const struct {
    std::int16_t special;
    Words open;  // script 201's words, the new tag 1 in every call
  } cases[] = {
      {1, {11, 115, 1, 200, 120, 1}},            // Light_Flicker(1, 200, 120)
      {2, {13, 116, 1, 200, 120, 5, 15, 1}},     // Light_Strobe, fast
      {3, {13, 116, 1, 200, 120, 5, 35, 1}},     // slow
      {12, {13, 116, 1, 200, 120, 5, 35, 1}},    // synchronised slow
      {13, {13, 116, 1, 200, 120, 5, 15, 1}},    // synchronised fast
      // Heretic's glow from 200 down by 8 turns at 128 and at 192; Hexen's
      // starts at the lower level: Light_ChangeToValue(1, 128), then
      // Light_Glow(1, 192, 128, 8), 8 a tic.
      {8, {10, 112, 1, 128, 12, 114, 1, 192, 128, 8, 1}},
      {10, {56, 1050 - 35, 10, 10, 1, 16, 1}},          // Door_Close(1, 16) after 30 s
      {14, {56, 10500 - 35, 11, 12, 1, 16, 150, 1}},    // Door_Raise(1, 16, 150) after 5 minutes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("special " + std::to_string(c.special));
    const Finished f = finishWad(wadOf(litMap({{c.special}})));
    expectKolvardsScripts(f);
    const Bytes b = f.behavior();
    const Object o = readObject(b);
    ASSERT_TRUE(o.scripts.count(1201));
    EXPECT_EQ(o.scripts.at(1201).arguments, 0);
    EXPECT_EQ(code(b, o, 1201), c.open);
    EXPECT_EQ(f.sectors()[1].tag, 1);
    EXPECT_EQ(f.sectors()[0].tag, 0);
  }
}

TEST(MapScripts, ALightWithNoDarkerNeighbourNeedsNoScript) {
  // Strobe goes to 0 then (H P_SpawnStrobeFlash); flicker and glow hold still.
  const Finished f = finishWad(wadOf(litMap({{1, 0, 120}, {8, 0, 120}, {2, 0, 120}})));
  const Bytes b = f.behavior();
  const Object o = readObject(b);
  EXPECT_EQ(code(b, o, 1201), (Words{13, 116, 1, 120, 0, 5, 15, 1}));
  EXPECT_EQ(f.sectors()[1].tag, 0);
  EXPECT_EQ(f.sectors()[2].tag, 0);
  EXPECT_EQ(f.sectors()[3].tag, 1);
  // Nothing at all to start: the converted BEHAVIOR stays.
  const Finished still = finishWad(wadOf(litMap({{1, 0, 120}})));
  EXPECT_EQ(still.behavior(), still.conv.lump(11));
}

TEST(MapScripts, LevelsAbove255AreDrawnAs255) {
  // Hexen draws every level from 240 up alike: 300 is given as 255.
  const Finished f = finishWad(wadOf(litMap({{1, 0, 300}})));
  const Bytes b = f.behavior();
  EXPECT_EQ(code(b, readObject(b), 1201), (Words{11, 115, 1, 255, 120, 1}));
}

TEST(MapScripts, TagsSharedOrNot) {
  MapBuilder m = litMap({
      {1, 5},            // 1: tag 5 also on sector 2, which is no light: listed
      {0, 5},            // 2
      {1, 6}, {1, 6},    // 3, 4: both flicker alike: their own tag 6, one call
      {1, 7}, {1, 7, 180},  // 5, 6: tag 7, levels differ: both listed
      {1}, {1},          // 7, 8: untagged, alike: one new tag
      {1, 0, 190},       // 9: untagged, other levels: a tag of its own
  });
  // Lines tag 1 and 2: the new tags pass them by.
  m.line(m.vertex(900, 100), m.vertex(900, 108), m.side(0), -1, 0, 1);
  m.line(m.vertex(916, 100), m.vertex(916, 108), m.side(0), -1, 0, 2);
  const Finished f = finishWad(wadOf(m));
  const Bytes b = f.behavior();
  const Object o = readObject(b);
  EXPECT_EQ(code(b, o, 1201), (Words{11, 115, 6, 200, 120,  //
                                     11, 115, 3, 200, 120,  // 7 and 8: tag 3
                                     11, 115, 4, 190, 120,  // 9: tag 4
                                     1}));
  const std::vector<Sector> s = f.sectors();
  const std::vector<std::int16_t> tags = {0, 5, 5, 6, 6, 7, 7, 3, 3, 4};
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(s[i].tag, tags[i]) << "sector " << i;
  EXPECT_NE(f.console.find("no script: its tag 5 is also sector 2's, which Heretic does not start the"),
            std::string::npos)
      << f.console;
  EXPECT_NE(f.console.find("no script: its tag 7 is also sector 6's"), std::string::npos) << f.console;
  EXPECT_NE(f.console.find("no script: its tag 7 is also sector 5's"), std::string::npos) << f.console;
}

// ExM8 with its boss twice, a monster and floors tagged 666.
MapBuilder bossMap(std::int16_t boss) {
  MapBuilder m = litMap({{0, 666}, {0, 666}});
  m.thing(200, 200, boss);
  m.thing(300, 200, boss);
  m.thing(400, 200, 66);  // a gargoyle
  return m;
}

// Each boss's script: count the dead (map variable 6) against the bosses
// spawned (map variable 7) and, at the last, the massacre and the floors.
// Opcodes: 47 INCMAPVAR, 29 PUSHMAPVAR, 21 LT, 79 IFNOTGOTO, 1 TERMINATE.
Words bossScript(std::int32_t offset, const Words& last) {
  Words w = {47, 6, 29, 6, 29, 7, 21, 79, offset + 4 * 10, 1};  // the jump lands behind TERMINATE
  w.insert(w.end(), last.begin(), last.end());
  w.push_back(1);
  return w;
}

TEST(MapScripts, EachBossKind) {
  const struct {
    const char* marker;
    std::int16_t boss;
    bool sorcerer;  // the table makes it Hexen's MT_SORCBOSS: the special is the script
    Words last;
  } cases[] = {
      // E1: no massacre; Floor_LowerToNearest(1, 8) on the floors, tagged 1 now.
      {"E1M8", 6, false, {10, 22, 1, 8}},
      // E2-E5: Thing_Destroy(2) on the monsters given thing id 2 first (the
      // bosses have 1).
      {"E2M8", 9, false, {9, 133, 2, 10, 22, 1, 8}},
      {"E3M8", 7, true, {9, 133, 2, 10, 22, 1, 8}},
      {"E4M8", 6, false, {9, 133, 2, 10, 22, 1, 8}},
      {"E5M8", 9, false, {9, 133, 2, 10, 22, 1, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    const Finished f = finishWad(wadOf(bossMap(c.boss), c.marker));
    expectKolvardsScripts(f);
    const Bytes b = f.behavior();
    const Object o = readObject(b);
    EXPECT_FALSE(o.scripts.count(1201));
    // Open script 202: ThingCount(0, 1) of the bosses spawned into map
    // variable 7 (60 THINGCOUNTDIRECT, 26 ASSIGNMAPVAR).
    ASSERT_TRUE(o.scripts.count(1202));
    EXPECT_EQ(code(b, o, 1202), (Words{60, 0, 1, 26, 7, 1}));
    for (std::int32_t n : {220, 221}) {
      ASSERT_TRUE(o.scripts.count(n)) << n;
      EXPECT_EQ(code(b, o, n), bossScript(o.scripts.at(n).offset, c.last)) << n;
    }
    const std::vector<Sector> s = f.sectors();
    EXPECT_EQ(s[1].tag, 1);
    EXPECT_EQ(s[2].tag, 1);
    const std::vector<HexenThing> t = f.things();
    ASSERT_EQ(t.size(), 4u);
    for (std::size_t i : {1u, 2u}) {
      const auto script = static_cast<std::uint8_t>(219 + i);
      if (c.sorcerer) {
        EXPECT_EQ(t[i].special, script);
        EXPECT_EQ(t[i].args, (std::array<std::uint8_t, 5>{}));
      } else {
        EXPECT_EQ(t[i].special, 80);  // ACS_Execute(script, this map)
        EXPECT_EQ(t[i].args, (std::array<std::uint8_t, 5>{script, 0, 0, 0, 0}));
      }
      EXPECT_EQ(t[i].tid, 1);
    }
    EXPECT_EQ(t[3].tid, std::string(c.marker) == "E1M8" ? 0 : 2);
    EXPECT_NE(f.console.find("Boss floors: Heretic lowers the 2 sectors tagged 666"), std::string::npos) << f.console;
  }
}

TEST(MapScripts, TheFinishedLayoutPassesTheChecks) {
  // A larger BEHAVIOR in E1M1, none in E1M2, the MAPINFO at the end: the
  // lumps back to back, the directory behind them, the source's entries.
  testing::WadBuilder wad;
  litMap({{1}, {8}, {10}}).addTo(wad, "E1M1");
  litMap({}).addTo(wad, "E1M2");
  const Bytes source = wad.build();
  const Finished f = finishWad(source);
  EXPECT_GT(f.behavior().size(), f.conv.lump(11).size());
  EXPECT_EQ(f.behavior(12), f.conv.lump(23));
  EXPECT_EQ(layoutMismatch(f.fin.header, f.fin.directory, static_cast<std::int64_t>(f.fin.bytes.size())), std::nullopt);
  EXPECT_EQ(finishedMismatch(parseWad(source).directory, f.fin.directory), std::nullopt);
  // A second MAPINFO makes it no finish of the source.
  std::vector<LumpEntry> twice = f.fin.directory;
  twice.push_back(twice.back());
  EXPECT_NE(finishedMismatch(parseWad(source).directory, twice), std::nullopt);
}

TEST(MapScripts, AConvertedBehaviorThatTakesNoScriptIsListed) {
  testing::FakeFileSystem fs;
  fs.files["SOURCE.WAD"] = wadOf(litMap({{1}}));
  fs.files["HEXEN.CS"] = defaultTable();
  testing::CapturedConsole kolvardConsole, console;
  ASSERT_EQ(runConversion(fs, kolvardConsole, {"SOURCE.WAD", "CONV.WAD"}), 0);
  // The converted PWAD again, its BEHAVIOR's directory offset out of the lump.
  const ParsedWad conv = parseWad(fs.files.at("CONV.WAD"));
  testing::WadBuilder edited;
  for (std::size_t i = 0; i < conv.directory.size(); ++i) {
    Bytes lump = conv.lump(i);
    if (conv.name(i) == "BEHAVIOR") lump[5] = 0x7F;
    edited.lump(conv.directory[i].name, lump);
  }
  fs.files["CONV.WAD"] = edited.build();
  ASSERT_EQ(runFinish(fs, console, {"SOURCE.WAD", "CONV.WAD", "FIN.WAD"}), 0) << console.text();
  const ParsedWad fin = parseWad(fs.files.at("FIN.WAD"));
  EXPECT_EQ(fin.lump(11), parseWad(fs.files.at("CONV.WAD")).lump(11));
  EXPECT_EQ(unpack<Sector>(fin.lump(8))[1].tag, 0);
  EXPECT_NE(console.text().find("no script: the converted BEHAVIOR takes none"), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("the converted BEHAVIOR is not kolvard's script lump"), std::string::npos);
}

TEST(MapScripts, BossesAloneOnAMapWithoutFloorsLeaveTheLastDeathNothingToDo) {
  // Heretic's A_BossDeath kills no one and lowers nothing there; the listing
  // says so in a whole sentence.
  MapBuilder m = litMap({});
  m.thing(512, 512, 9);
  m.thing(640, 512, 9);
  const Finished f = finishWad(wadOf(m, "E2M8"));
  EXPECT_NE(f.console.find("when it dies; the last does nothing more, as in Heretic."), std::string::npos)
      << f.console;
}

TEST(MapScripts, ABossMapWithoutItsBossIsListed) {
  const Finished f = finishWad(wadOf(litMap({{0, 666}}), "E1M8"));
  EXPECT_EQ(f.behavior(), f.conv.lump(11));
  EXPECT_NE(f.console.find("no script: the map holds no Iron Lich, so Heretic never lowers them."), std::string::npos)
      << f.console;
}

}  // namespace
}  // namespace kolvard
