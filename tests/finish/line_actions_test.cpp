// kolvard-finish on every Heretic line special: the exact finished record,
// and a map for each fault kolvard's conversion leaves in them.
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
using testing::unpack;

using testing::defaultTable;

// The map converted by kolvard and finished in memory; the first map's
// LINEDEFS and THINGS of both results.
struct Finished {
  testing::FakeFileSystem fs;
  testing::CapturedConsole console;
  std::vector<HexenLinedef> converted, finished;
  std::vector<HexenThing> things;
  explicit Finished(const MapBuilder& m) {
    testing::WadBuilder wad;
    m.addTo(wad, "E1M1");
    fs.files["SOURCE.WAD"] = wad.build();
    fs.files["HEXEN.CS"] = defaultTable();
    testing::CapturedConsole quiet;
    if (runConversion(fs, quiet, {"SOURCE.WAD", "CONV.WAD"}) != 0) throw std::runtime_error("kolvard failed");
    if (runFinish(fs, console, {"SOURCE.WAD", "CONV.WAD", "FIN.WAD"}) != 0) throw std::runtime_error("finish failed");
    // E1M1 at 0: THINGS 1, LINEDEFS 2.
    converted = unpack<HexenLinedef>(parseWad(fs.files.at("CONV.WAD")).lump(2));
    finished = unpack<HexenLinedef>(parseWad(fs.files.at("FIN.WAD")).lump(2));
    things = unpack<HexenThing>(parseWad(fs.files.at("FIN.WAD")).lump(1));
  }
};

// A sector of 32 x 32 at (x, y) inside `room`, its lines facing it.
std::int16_t box(MapBuilder& m, std::int16_t room, std::int16_t x, std::int16_t y, std::int16_t tag,
                 std::int16_t floor = 0) {
  const std::int16_t s = m.sector("FLOOR00", "FLAT504", tag);
  m.sectors[static_cast<std::size_t>(s)].floorHeight = floor;
  const auto X = static_cast<std::int16_t>(x + 32), Y = static_cast<std::int16_t>(y + 32);
  const std::int16_t a = m.vertex(x, y), b = m.vertex(x, Y), c = m.vertex(X, Y), d = m.vertex(X, y);
  m.line(a, b, m.side(s), m.side(room));
  m.line(b, c, m.side(s), m.side(room));
  m.line(c, d, m.side(s), m.side(room));
  m.line(d, a, m.side(s), m.side(room));
  return s;
}

using Args = std::array<std::uint8_t, 5>;
constexpr std::uint8_t T = 0xFE;  // the line's own tag (no record here takes 254)

struct Row {
  std::int16_t special;
  std::uint8_t hexen;
  Args args;           // T stands for the tag
  std::uint16_t bits;  // activation and repeat
};

// Every Heretic special kolvard-finish gives a record of its own, tagged
// (each its own tag, a sector of floor 64 in a room of floor 0, ceiling 128
// for both, light 160), with its exact finished record.
constexpr std::uint16_t X = 0x0000, U = 0x0400, I = 0x0C00, R = 0x0200;
const Row kTagged[] = {
    {2, 11, {T, 16}, X},          {3, 10, {T, 16}, X},          {4, 12, {T, 16, 150}, X},
    {5, 24, {T, 8}, X},           {6, 42, {T, 16, 10}, X},      {10, 63, {T, 32, 105, 8}, X},
    {12, 112, {T, 160}, X},       {13, 112, {T, 255}, X},       {14, 23, {T, 4, 32}, U},
    {15, 23, {T, 4, 24}, U},      {18, 25, {T, 8}, U},          {19, 22, {T, 8}, X},
    {20, 25, {T, 4}, U},          {21, 63, {T, 32, 105, 8}, U}, {22, 25, {T, 4}, X},
    {23, 21, {T, 8}, U},          {24, 24, {T, 8}, I},          {25, 42, {T, 8, 10}, X},
    {29, 12, {T, 16, 150}, U},    {35, 112, {T, 35}, X},        {36, 20, {T, 32, 56}, X},
    {37, 21, {T, 8}, X},          {38, 21, {T, 8}, X},          {41, 40, {T, 8, 64}, U},
    {42, 10, {T, 16}, U | R},     {44, 43, {T, 8, 0}, X},       {45, 22, {T, 8}, U | R},
    {46, 11, {T, 16}, I | R},     {47, 25, {T, 4}, I},          {49, 43, {T, 8, 0}, U},
    {50, 10, {T, 16}, U},         {55, 28, {T, 8, 10}, U},      {56, 28, {T, 8, 10}, X},
    {57, 44, {T}, X},             {58, 23, {T, 8, 24}, X},      {59, 23, {T, 8, 24}, X},
    {60, 21, {T, 8}, U | R},      {61, 11, {T, 16}, U | R},     {62, 63, {T, 32, 105, 8}, U | R},
    {63, 12, {T, 16, 150}, U | R}, {64, 24, {T, 8}, U | R},     {65, 28, {T, 8, 10}, U | R},
    {66, 23, {T, 4, 24}, U | R},  {67, 23, {T, 4, 32}, U | R},  {68, 25, {T, 4}, U | R},
    {69, 25, {T, 8}, U | R},      {71, 20, {T, 32, 56}, U},     {72, 43, {T, 8, 0}, X | R},
    {73, 42, {T, 8, 10}, X | R},  {74, 44, {T}, X | R},         {75, 10, {T, 16}, X | R},
    {77, 42, {T, 16, 10}, X | R}, {79, 112, {T, 35}, X | R},    {80, 112, {T, 160}, X | R},
    {81, 112, {T, 255}, X | R},   {82, 21, {T, 8}, X | R},      {83, 22, {T, 8}, X | R},
    {84, 21, {T, 8}, X | R},      {86, 11, {T, 16}, X | R},     {88, 63, {T, 32, 105, 8}, X | R},
    {90, 12, {T, 16, 150}, X | R}, {91, 24, {T, 8}, X | R},     {92, 23, {T, 8, 24}, X | R},
    {93, 23, {T, 8, 24}, X | R},  {94, 28, {T, 8, 10}, X | R},  {95, 25, {T, 4}, X | R},
    {100, 12, {T, 48, 150}, X | R}, {101, 24, {T, 8}, U},       {102, 22, {T, 8}, U},
    {103, 11, {T, 16}, U},        {104, 112, {T, 160}, X},
};

// Specials no Hexen record does: the line stays as kolvard converted it.
const std::int16_t kAsConverted[] = {9, 16, 17, 30, 40, 43, 53, 54, 70, 76, 87, 89, 96, 98};

TEST(FinishSpecials, EverySpecialItsExactRecord) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 4096, 2048);
  std::vector<std::pair<std::int16_t, const Row*>> carriers;  // line, row
  std::vector<std::pair<std::int16_t, std::int16_t>> unchanged;  // line, special
  std::int16_t tag = 1;
  auto carrier = [&](std::int16_t special, std::int16_t t) {
    const auto x = static_cast<std::int16_t>(16 + 8 * m.linedefs.size());
    return m.line(m.vertex(x, 100), m.vertex(x, 108), m.side(room), -1, special, t);
  };
  for (const Row& r : kTagged) {
    carriers.push_back({carrier(r.special, tag), &r});
    // The floors raised to the next floor lie below the room's, which Hexen's
    // search needs (with no higher floor it gives height 0).
    box(m, room, static_cast<std::int16_t>(40 * tag), 1000, tag, r.hexen == 25 ? -64 : 64);
    ++tag;
  }
  for (std::int16_t s : kAsConverted) {
    unchanged.push_back({carrier(s, tag), s});
    box(m, room, static_cast<std::int16_t>(40 * tag), 1000, tag, 64);
    ++tag;
  }
  // Tag 0 names every untagged sector, a door sector kolvard tagged no
  // more; a tag past 255 no byte names: both stay as converted.
  for (int special : {2, 18, 62, 73, 103}) {
    const auto s = static_cast<std::int16_t>(special);
    unchanged.push_back({carrier(s, 0), s});
    unchanged.push_back({carrier(s, 300), s});
  }
  box(m, room, 3900, 1000, 300, 64);
  // Manual doors: each on a sector of its own behind it.
  const struct {
    std::int16_t special;
    std::uint8_t hexen;
    Args args;
    std::uint16_t bits;
  } doors[] = {
      {1, 12, {0, 16, 150}, U | R},       {31, 11, {0, 16}, U},
      {26, 13, {0, 16, 150, 1}, U | R},   {27, 13, {0, 16, 150, 4}, U | R}, {28, 13, {0, 16, 150, 5}, U | R},
      {32, 13, {0, 16, 0, 1}, U},         {33, 13, {0, 16, 0, 5}, U},       {34, 13, {0, 16, 0, 4}, U},
  };
  std::vector<std::int16_t> doorLines;
  for (const auto& d : doors) {
    const std::int16_t door = box(m, room, static_cast<std::int16_t>(40 * tag++), 1500, 0);
    // The box's first line, turned: the room in front, the door behind.
    HereticLinedef& l = m.linedefs.back();
    std::swap(l.frontSide, l.backSide);
    std::swap(l.v1, l.v2);
    l.special = d.special;
    (void)door;
    doorLines.push_back(static_cast<std::int16_t>(m.linedefs.size() - 1));
  }
  // A teleport with its landing in the tagged sector: kolvard aims it.
  const std::int16_t teleport = carrier(97, tag);
  box(m, room, static_cast<std::int16_t>(40 * tag), 1000, tag);
  m.thing(static_cast<std::int16_t>(40 * tag + 16), 1016, 14);

  const Finished f(m);
  for (const auto& [line, row] : carriers) {
    const HexenLinedef& l = f.finished[static_cast<std::size_t>(line)];
    Args want = row->args;
    for (std::uint8_t& a : want)
      if (a == T) a = static_cast<std::uint8_t>(m.linedefs[static_cast<std::size_t>(line)].tag);
    EXPECT_EQ(l.special, row->hexen) << "special " << row->special;
    EXPECT_EQ(l.args, want) << "special " << row->special;
    EXPECT_EQ(static_cast<std::uint16_t>(l.flags), 0x0001 | row->bits) << "special " << row->special;
  }
  for (const auto& [line, special] : unchanged) {
    const auto i = static_cast<std::size_t>(line);
    EXPECT_EQ(f.finished[i].special, f.converted[i].special) << "special " << special;
    EXPECT_EQ(f.finished[i].args, f.converted[i].args) << "special " << special;
    EXPECT_EQ(f.finished[i].flags, f.converted[i].flags) << "special " << special;
  }
  for (std::size_t d = 0; d < std::size(doors); ++d) {
    const HexenLinedef& l = f.finished[static_cast<std::size_t>(doorLines[d])];
    EXPECT_EQ(l.special, doors[d].hexen) << "special " << doors[d].special;
    EXPECT_EQ(l.args, doors[d].args) << "special " << doors[d].special;
    EXPECT_EQ(static_cast<std::uint16_t>(l.flags), 0x0004 | doors[d].bits) << "special " << doors[d].special;
  }
  const HexenLinedef& t = f.finished[static_cast<std::size_t>(teleport)];
  EXPECT_EQ(t.special, 70);
  EXPECT_EQ(t.args[0], f.things[0].tid);
  EXPECT_EQ(static_cast<std::uint16_t>(t.flags), 0x0001 | R);
  EXPECT_EQ(t.special, f.converted[static_cast<std::size_t>(teleport)].special);  // kolvard's already

  const std::string& text = f.console.text();
  for (const char* part : {"    manual doors    2\r\n", "    key doors       6\r\n", "    line specials   67\r\n",
                           "  Hexen cannot do as Heretic:\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

// Two key doors whose sectors share tag 18 with a third sector: the green
// key must open the green door alone.
TEST(FinishSpecials, KeyDoorsOnASharedTagOpenTheirOwnSectorOnly) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 1024, 1024);
  const std::int16_t green = box(m, room, 100, 100, 18), yellow = box(m, room, 200, 100, 18);
  box(m, room, 300, 100, 18);
  for (std::int16_t door : {green, yellow}) {
    (void)door;
  }
  // The first line of each door box, turned to face the room: lines 7 and 11.
  for (std::size_t line : {4u, 8u}) {
    HereticLinedef& l = m.linedefs[line];
    std::swap(l.frontSide, l.backSide);
    std::swap(l.v1, l.v2);
    l.special = line == 4 ? 28 : 27;
  }
  m.line(m.vertex(500, 500), m.vertex(500, 564), m.side(room), -1, 103, 18);  // a switch that opens all three
  const Finished f(m);
  // The default table: green 8034 (lock 5), yellow 8033 (lock 4).
  EXPECT_EQ(f.finished[4].special, 13);
  EXPECT_EQ(f.finished[4].args, (Args{0, 16, 150, 5, 0}));
  EXPECT_EQ(f.finished[8].args, (Args{0, 16, 150, 4, 0}));
  // kolvard's tag names all three sectors; the finished doors name none.
  EXPECT_EQ(f.converted[4].args[0], 18);
  EXPECT_EQ(f.converted[8].args[0], 18);
  // The switch keeps its tag, as in Heretic.
  EXPECT_EQ(f.finished[16].special, 11);
  EXPECT_EQ(f.finished[16].args, (Args{18, 16, 0, 0, 0}));
}

// The only way to the exit leads through a blue door whose sector carries
// tag 300: kolvard's byte names sector tag 44 (no sector), the finished
// door its own back sector.
TEST(FinishSpecials, DoorSectorTaggedPastAByteWithTheExitBehindIt) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 512, 512);
  const std::int16_t door = box(m, room, 100, 100, 300);
  (void)door;
  HereticLinedef& l = m.linedefs[4];
  std::swap(l.frontSide, l.backSide);
  std::swap(l.v1, l.v2);
  l.special = 26;
  // Behind the door (inside its box), the exit switch.
  m.linedefs[6].special = 11;
  const Finished f(m);
  EXPECT_EQ(f.converted[4].args[0], 300 & 0xFF);
  EXPECT_EQ(f.finished[4].special, 13);
  EXPECT_EQ(f.finished[4].args, (Args{0, 16, 150, 1, 0}));
  EXPECT_EQ(f.finished[6].special, 75);  // E1M2 is not in the PWAD: the exit ends the game
}

// Plain manual doors whose sector shares its tag with a switch's doors.
TEST(FinishSpecials, ManualDoorsOnASharedTagOpenTheirOwnSectorOnly) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 1024, 1024);
  box(m, room, 100, 100, 5);
  box(m, room, 200, 100, 5);
  for (std::size_t line : {4u, 8u}) {
    HereticLinedef& l = m.linedefs[line];
    std::swap(l.frontSide, l.backSide);
    std::swap(l.v1, l.v2);
    l.special = line == 4 ? 1 : 31;
  }
  const Finished f(m);
  EXPECT_EQ(f.converted[4].args[0], 5);
  EXPECT_EQ(f.finished[4].args, (Args{0, 16, 150, 0, 0}));
  EXPECT_EQ(f.finished[8].args, (Args{0, 16, 0, 0, 0}));
  EXPECT_EQ(static_cast<std::uint16_t>(f.finished[8].flags), 0x0404);  // once, as Heretic clears 31
}

// The shootable door 46 on a one-sided wall opens its tagged door, on impact.
TEST(FinishSpecials, ShootableDoorOnAOneSidedWall) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 512, 512);
  box(m, room, 100, 100, 7);
  m.linedefs[0].special = 46;
  m.linedefs[0].tag = 7;
  const Finished f(m);
  EXPECT_EQ(f.converted[0].args[0], 0);  // kolvard took it for a manual door: no back side, inert
  EXPECT_EQ(f.finished[0].special, 11);
  EXPECT_EQ(f.finished[0].args, (Args{7, 16, 0, 0, 0}));
  EXPECT_EQ(static_cast<std::uint16_t>(f.finished[0].flags), 0x0001 | I | R);
}

// A teleport whose landing stands in the second sector with its tag: kolvard
// made it inert, Heretic finds the landing.
TEST(FinishSpecials, TeleportWithItsLandingInTheSecondTaggedSector) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 1024, 1024);
  box(m, room, 100, 100, 9);
  box(m, room, 200, 100, 9);
  m.thing(50, 50, 1);
  m.thing(216, 116, 14);  // in the second box
  m.line(m.vertex(500, 500), m.vertex(500, 564), m.side(room), -1, 39, 9);  // line 12
  const Finished f(m);
  EXPECT_EQ(f.converted[12].special, 0);
  EXPECT_EQ(f.finished[12].special, 70);
  EXPECT_EQ(f.finished[12].args[0], f.things[1].tid);
  EXPECT_NE(f.things[1].tid, 0);
  EXPECT_EQ(static_cast<std::uint16_t>(f.finished[12].flags), 0x0001);
  EXPECT_NE(f.console.text().find("    teleports       1\r\n"), std::string::npos) << f.console.text();
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// What Hexen cannot do is listed once per kind, with its lines.
TEST(FinishSpecials, WhatHexenCannotDoListedOncePerKind) {
  MapBuilder m;
  const std::int16_t room = m.room(0, 0, 1024, 1024);
  box(m, room, 100, 100, 0);
  HereticLinedef& door = m.linedefs[4];  // the room in front, the box behind
  std::swap(door.frontSide, door.backSide);
  std::swap(door.v1, door.v2);
  door.special = 1;
  box(m, room, 300, 100, 5, -64);
  m.linedefs[0].special = 16;  // closes the door, which opens again after 30 s
  m.linedefs[0].tag = 5;
  m.linedefs[1].special = 76;
  m.linedefs[1].tag = 5;
  m.linedefs[2].special = 22;  // raises the floor and takes the front sector's flat
  m.linedefs[2].tag = 5;
  const Finished f(m);
  const std::string& text = f.console.text();
  const char* const expected =
      "  Hexen cannot do as Heretic:\r\n"
      "    monsters trigger these lines in Heretic (doors 1 and 4, teleports, a\r\n"
      "      monster's hitscan on 46); Hexen lets monsters trigger only monster-cross\r\n"
      "      lines:\r\n"
      "      line 4 (100,132)-(100,100) special 1 tag 0\r\n"
      "    using these doors while they are open closes them in Heretic; Hexen's door\r\n"
      "      goes on as it was:\r\n"
      "      line 4 (100,132)-(100,100) special 1 tag 0\r\n"
      "    these doors open again after 30 s in Heretic; Hexen has no such door:\r\n"
      "      line 0 (0,0)-(0,1024) special 16 tag 5\r\n"
      "      line 1 (0,1024)-(1024,1024) special 76 tag 5\r\n"
      "    Heretic uses these once-only lines up even when nothing moves; Hexen keeps\r\n"
      "      them until they work:\r\n"
      "      line 2 (1024,1024)-(1024,0) special 22 tag 5\r\n"
      "    these floors take another flat (and sector special) in Heretic; Hexen's keep\r\n"
      "      theirs:\r\n"
      "      line 2 (1024,1024)-(1024,0) special 22 tag 5\r\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // 16 and 76 stay as kolvard converted them, and are not listed again.
  EXPECT_EQ(f.finished[0].special, f.converted[0].special);
  EXPECT_EQ(text.find("Not fixed:"), std::string::npos) << text;
}

}  // namespace
}  // namespace kolvard
