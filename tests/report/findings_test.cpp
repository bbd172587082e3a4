// One small map per finding: the report locates each place and gives the fix
// in Hexen's terms, word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "driver/run.h"
#include "files/read_only_overlay.h"
#include "finish/finish.h"
#include "report/report.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::MapBuilder;

// Every name and type the maps below use has an entry, so only the finding
// a case builds stands.
const std::string kTable =
    "[DEFAULTS]\nDEFAULTTEXTURE=CASTLE07\nDEFAULTFLAT=F_012\nDEFAULTTHING=9001\n"
    "[TEXTURES]\n-=-\nGRSTNPB=CASTLE07\nSTNGLS1=CASTLE01\n"
    "[FLATS]\nFLOOR00=F_010\nFLAT504=F_009\nFLOOR03=F_011\n"
    "[THINGS]\n1=1\n2=2\n11=11\n14=14\n79=8030\n2001=10\n6=10102\n1200=9001\n7=6666\n";

// A room (sector 0, lines 0-3 from (0,0) round to (256,0)) and the two
// vertexes 4 (64,64) and 5 (64,128) for the lines a case adds.
struct Fixture {
  // The map is public to the cases: a build function adds rooms, lines and things to it or edits
  // its sectors and sidedefs directly. Each room adds four lines and one sector, so the expected
  // indexes follow from the order of the calls.
  MapBuilder map;
  std::int16_t a = 0, b = 0;
  Fixture() {
    map.room(0, 0, 256, 256);
    a = map.vertex(64, 64);
    b = map.vertex(64, 128);
  }
};

// Replaces the first occurrence only. If the text lacks it, find gives npos and replace throws
// std::out_of_range, so a case cannot run by mistake on an unchanged table.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// An aggregate filled by position, so a new field in the middle would shift the values in the
// table of cases below. ManyLights-style tests may leave the later fields at their defaults.
struct Case {
  const char* what;
  // Runs on a fresh Fixture, after the room and the two vertexes exist and before the map is
  // written to the WAD.
  std::function<void(Fixture&)> build;
  // The marker also chooses the Hexen map number and the episode rules: a case for a boss sector
  // needs E1M8 or E3M8, one for a secret exit a map such as E2M8.
  std::string marker = "E1M1";
  std::vector<std::string> otherMaps;  // markers of empty maps behind it
  // A whole HEXEN.CS of its own for a case whose finding comes from the table; replaced() derives
  // it from kTable by one entry.
  std::string table = kTable;
  std::string expected;                // the finding, as shown below
  // In the order of the report. A second finding of the expected kind is listed here too, since
  // only the first one is compared in full.
  std::vector<std::string> others = {};  // the kinds of the map's other findings
};

// A finding as lines: kind, by, title, fix, notes, then its places.
std::string shown(const Finding& f) {
  // The count stands beside the places because the two can differ: a finding that Hexen cannot
  // remedy may list places and still count 0.
  std::string out = std::string(findingKey(f.kind)) + " / " + std::string(fixByKey(f.by)) + " / " +
                    std::to_string(f.count) + "\n" + f.title + "\n" + f.fix + "\n";
  for (const std::string& n : f.notes) out += "note: " + n + "\n";
  // A place has a remedy of its own when the finding's text says "as shown", as for the steps of
  // stairs; the others end after their location and leave out the arrow.
  for (const FindingPlace& p : f.places) out += "  " + placeText(p) + (p.fix.empty() ? "" : " => " + p.fix) + "\n";
  return out;
}

// Builds the source in memory and reports on it without a finished PWAD, so the result holds what
// the conversion alone leaves. The case's map is written first and is therefore maps.front() of
// the report.
Report reportOf(const Case& c) {
  Fixture fixture;
  c.build(fixture);
  testing::WadBuilder wad;
  fixture.map.addTo(wad, c.marker);
  // Each further map is a plain Fixture under another marker. A source map takes 11 directory
  // entries, so with the first marker at entry 1 the second is at entry 12, as the MAP09 case
  // expects.
  for (const std::string& other : c.otherMaps) {
    Fixture empty;
    empty.map.addTo(wad, other);
  }
  wad.lump("MAPINFO");
  testing::FakeFileSystem fake;
  fake.files["SRC.WAD"] = wad.build();
  fake.files["HEXEN.CS"] = Bytes(c.table.begin(), c.table.end());
  // The report reads through the overlay, so what it does cannot write into the fake file system
  // beneath.
  ReadOnlyOverlay files(fake);
  return buildReport(files, "SRC.WAD");
}

// Compares the first finding of the wanted kind word for word, and the kinds of the rest as a
// list. A finding that appears or vanishes beside the expected one fails the case just as a
// changed text does.
TEST(LocatedFindings, EachFixtureShowsItsFinding) {
  const Case cases[] = {
      {"a switch exit to the next map",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 11); }, "E1M1", {"E1M2"}, kTable,
       "exit / kolvard-finish / 1\n"
       "Exit special 11 (S1 exit level) has no Hexen translation: the map cannot be left.\n"
       "Give the line special 74 Teleport_NewMap(2, 0), use (to E1M2 (MAP02)).\n"
       "  line 4 (64,64)-(64,128) special 11 tag 0\n"},
      {"a two-sided walk-over exit from the last map of the PWAD",
       [](Fixture& f) {
         // This sector has no room of its own; it exists to give the line a back side. The
         // two-sided line is what brings the warning that Hexen exits only from the front.
         const auto other = f.map.sector();
         f.map.line(f.a, f.b, 0, f.map.side(other), 52);
       },
       "E1M1", {}, kTable,
       "exit / kolvard-finish / 1\n"
       "Exit special 52 (W1 exit level) has no Hexen translation: the map cannot be left.\n"
       "Give the line special 75 Teleport_EndGame, cross (ends the game: map not in this PWAD; two-sided: Hexen "
       "exits only when crossed from the front).\n"
       "  line 4 (64,64)-(64,128) special 52 tag 0\n"},
      {"a secret exit from E2M8",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 105); }, "E2M8", {"E2M9"}, kTable,
       "exit / kolvard-finish / 1\n"
       "Exit special 105 (W1 secret exit) has no Hexen translation: the map cannot be left.\n"
       "Give the line special 74 Teleport_NewMap(18, 0), cross (to E2M9 (MAP18)).\n"
       "  line 4 (64,64)-(64,128) special 105 tag 0\n"},
      {"a blue-key door",
       [](Fixture& f) {
         const auto door = f.map.room(512, 0, 640, 256);
         f.map.line(f.a, f.b, 0, f.map.side(door), 26);
       },
       "E1M1", {}, kTable,
       "key-door / kolvard-finish / 1\n"
       "Key door special 26 (DR blue-key door) becomes a door that opens without the blue key.\n"
       "Give the line special 13 Door_LockedRaise(0, 16, 150, 1), use, repeatable.\n"
       "  line 8 (64,64)-(64,128) special 26 tag 0\n",
       {"line-special"}},  // using the open door closes it in Heretic only
      // Each door its own sector behind it, by tag 0: one record for both.
      {"two blue-key doors that stay open, each its own sector",
       [](Fixture& f) {
         const auto one = f.map.room(512, 0, 640, 256), two = f.map.room(768, 0, 896, 256);
         f.map.line(f.a, f.b, 0, f.map.side(one), 32);
         f.map.line(f.b, f.a, 0, f.map.side(two), 32);
       },
       "E1M1", {}, kTable,
       "key-door / kolvard-finish / 2\n"
       "Key door special 32 (D1 blue-key door, stays open) becomes a door that opens without the blue key.\n"
       "Give the lines special 13 Door_LockedRaise(0, 16, 0, 1), use.\n"
       "  line 12 (64,64)-(64,128) special 32 tag 0\n"
       "  line 13 (64,128)-(64,64) special 32 tag 0\n"},
      {"a blue-key door without a back side",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 26); }, "E1M1", {}, kTable,
       "key-door / source / 1\n"
       "Key door special 26 (DR blue-key door) becomes a door that opens without the blue key.\n"
       "Give the line a back side on the door's sector, for kolvard-finish to lock the door.\n"
       "  line 4 (64,64)-(64,128) special 26 tag 0: the line has no back side on a sector: no door to open\n",
       {"inert-door"}},
      {"a yellow-key door the table has no key for",
       [](Fixture& f) {
         // The same map as for the blue door, but kTable has 79=8030 for the blue key and no entry
         // 80 for the yellow one. The finding therefore moves from kolvard-finish to the table.
         const auto door = f.map.room(512, 0, 640, 256);
         f.map.line(f.a, f.b, 0, f.map.side(door), 27);
       },
       "E1M1", {}, kTable,
       "key-door / table / 1\n"
       "Key door special 27 (DR yellow-key door) becomes a door that opens without the yellow key.\n"
       "Map the yellow key, Heretic thing 80, to a Hexen key (8030 to 8039, or 8200) under [THINGS] in HEXEN.CS; "
       "kolvard-finish then locks these doors.\n"
       "  line 8 (64,64)-(64,128) special 27 tag 0: HEXEN.CS maps no Hexen key for the yellow key\n"},
      {"a wall scroller",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 48); }, "E1M1", {}, kTable,
       "scroller / kolvard-finish / 1\n"
       "Wall scroller special 48 (scroll texture left) stands still in Hexen.\n"
       "Give the line special 100 Scroll_Texture_Left(64); its flags stay.\n"
       "  line 4 (64,64)-(64,128) special 48 tag 0\n"},
      {"stairs of two steps",
       [](Fixture& f) {
         // Only the first step carries tag 3, which the line names; the second is found by walking
         // from the first. It has tag 0 and appears in the finding as step 2.
         const auto first = f.map.room(512, 0, 640, 256, 3), second = f.map.room(640, 0, 768, 256);
         const auto c = f.map.vertex(640, 0), d = f.map.vertex(640, 256);
         f.map.line(c, d, f.map.side(first), f.map.side(second));
         f.map.line(f.a, f.b, 0, -1, 7, 3);
       },
       "E1M1", {}, kTable,
       "stairs / kolvard-finish / 1\n"
       "Stairs special 7 (S1 build stairs, 8-unit steps) have no Hexen translation: the steps do not rise.\n"
       "Give each line special 27 Stairs_BuildUp(tag, 8, 8, 0, 0) and its steps, after the first, sector specials "
       "26 and 27 in turn, as shown: Hexen builds stairs only through sectors that carry them.\n"
       "  line 13 (64,64)-(64,128) special 7 tag 3 => special 27 Stairs_BuildUp(3, 8, 8, 0, 0), use\n"
       "  sector 1 tag 3 at (528,128), box (512,0)-(640,256): step 1 of line 13, tagged\n"
       "  sector 2 tag 0 at (656,128), box (640,0)-(768,256): step 2 of line 13: sector special 26\n"},
      {"a Heretic special without a translation",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 17, 4); }, "E1M1", {}, kTable,
       "untranslated-special / hand / 1\n"
       "special 17 (W1 start light strobing) has no Hexen translation: the line does nothing.\n"
       "Give the line a Hexen special that does what Heretic's did; a near one: 116 Light_Strobe(tag, ...).\n"
       "  line 4 (64,64)-(64,128) special 17 tag 4\n"},
      {"a number that is no Heretic special",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 300); }, "E1M1", {}, kTable,
       "untranslated-special / source / 1\n"
       "Special 300 is not a Heretic special; the line does nothing in either game.\n"
       "Clear the special in the source, or give the line the Heretic special meant.\n"
       "  line 4 (64,64)-(64,128) special 300 tag 0\n"},
      {"a teleport whose landing is in the second sector with the tag",
       [](Fixture& f) {
         // Both rooms carry tag 5, but the landing at x 1100 lies in the second, which runs from
         // 1024 to 1280. Looking in the first tagged sector alone finds no landing.
         f.map.room(512, 0, 768, 256, 5);
         f.map.room(1024, 0, 1280, 256, 5);
         f.map.thing(1100, 100, 14);
         f.map.line(f.a, f.b, 0, -1, 39, 5);
       },
       "E1M1", {}, kTable,
       // Heretic's search finds the landing in the second sector: kolvard-finish aims the line at it.
       "line-special / kolvard-finish / 1\n"
       "Special 39 (W1 teleport to the landing thing (14) in the tagged sector (monsters too)) was made inert by the "
       "conversion: the line does nothing.\n"
       "Give the line special 70 Teleport(1), cross.\n"
       "  line 12 (64,64)-(64,128) special 39 tag 5\n",
       {"line-special", "line-special", "deathmatch-thing"}},
      {"a manual door without a back side",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 1); }, "E1M1", {}, kTable,
       "inert-door / source / 1\n"
       "Manual doors left inert: the door has no back side.\n"
       "Give the line a back side on the door's sector, or another special.\n"
       "  line 4 (64,64)-(64,128) special 1 tag 0\n"},
      {"a secret",
       [](Fixture& f) { f.map.sectors[0].special = 9; }, "E1M1", {}, kTable,
       "sector-special / kolvard-finish / 1\n"
       "Sector special 9 (secret) is cleared.\n"
       "Set sector special 9 (secret) on the sector.\n"
       "note: Hexen counts the secret but shows no total\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256)\n"},
      {"the fastest current east",
       [](Fixture& f) { f.map.sectors[0].special = 24; }, "E1M1", {}, kTable,
       "sector-special / kolvard-finish / 1\n"
       "Sector special 24 (current east, 35 x 2048) is cleared.\n"
       "Set sector special 206 (current east, fast) on the sector.\n"
       "note: Hexen pushes at 25 x 2048, Heretic at 35 x 2048\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256)\n"},
      {"sludge",
       [](Fixture& f) { f.map.sectors[0].special = 7; }, "E1M1", {}, kTable,
       "sector-special / none / 1\n"
       "Sector special 7 (sludge damage) is cleared.\n"
       "None: Hexen damages only on lava flat X_001, not by sector special.\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256)\n"},
      {"a strobe: started by script on a free tag",
       [](Fixture& f) { f.map.sectors[0].special = 2; }, "E1M1", {}, kTable,
       "sector-special / kolvard-finish / 1\n"
       "Sector special 2 (fast strobe light) is cleared.\n"
       "Start the light from an open script, on the sector's tag (a free one where it has none): the Hexen light "
       "special shown, with the levels Heretic computes when the map loads.\n"
       "note: Hexen's strobes start together, Heretic's unsynchronised ones each at a random tic\n"
       "note: the script starts it a second after the map starts, as Hexen runs open scripts\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256) => Light_Strobe(1, 160, 0, 5, 15) when the map starts, the "
       "sector tagged 1\n"},
      {"a flickering light whose tag another sector shares",
       [](Fixture& f) {
         // A script starts a light by tag, and tag 5 would start it in sector 1 as well, which has
         // no light special. That is why the remedy is left to the source and not to
         // kolvard-finish.
         f.map.sectors[0].special = 1;
         f.map.sectors[0].tag = 5;
         const auto other = f.map.room(512, 0, 768, 256, 5);
         f.map.sectors[static_cast<std::size_t>(other)].lightLevel = 100;
         // Makes the two sectors neighbours, so sector 1's light of 100 is the lower level of
         // sector 0's flicker.
         f.map.line(f.a, f.b, 0, f.map.side(other));
       },
       "E1M1", {}, kTable,
       "sector-special / source / 1\n"
       "Sector special 1 (flickering light) is cleared.\n"
       "Give the sector a tag that no sector without the same special and light carries (or none), in the source; "
       "kolvard-finish then starts it by script.\n"
       "  sector 0 tag 5 at (16,128), box (0,0)-(256,256): no script: its tag 5 is also sector 1's, which Heretic "
       "does not start the same way\n"},
      {"a boss sector in E1M8",
       [](Fixture& f) {
         // The room is sector 1, with the tag Heretic's boss deaths use. The boss is the map's
         // first thing, so it is thing 0; the fourth argument gives its options.
         f.map.room(512, 0, 768, 256, 666);
         f.map.thing(600, 100, 6, 7);
       },
       "E1M8", {}, kTable,
       "boss-sector / kolvard-finish / 1\n"
       "Sectors tagged 666 in E1M8: Heretic lowers their floors when the last Iron Lich dies; Hexen has no boss "
       "death.\n"
       "Give every boss a thing special that starts a script of its own when it dies (for Hexen's MT_SORCBOSS the "
       "special is the script's number): the script counts the bosses dead and at the last lowers the floors, given "
       "a free tag, with 22 Floor_LowerToNearest(tag, 8).\n"
       "  sector 1 tag 666 at (528,128), box (512,0)-(768,256)\n"
       "  thing 0 type 6 at (600,100): the Iron Lich\n",
       {"deathmatch-thing"}},
      // The table makes D'Sparil Hexen's sorcerer boss, whose special Hexen
      // takes for a script number (X/p_inter.c P_KillMobj): its death script
      // is started by that number.
      {"a boss sector in E3M8 whose boss becomes the sorcerer boss",
       [](Fixture& f) {
         // The layout of the E1M8 case with type 7 in place of 6. The changed table entry gives
         // the boss another Hexen type, while the report still names it by its Heretic type.
         f.map.room(512, 0, 768, 256, 666);
         f.map.thing(600, 100, 7, 7);
       },
       "E3M8", {}, replaced(kTable, "7=6666", "7=10080"),
       "boss-sector / kolvard-finish / 1\n"
       "Sectors tagged 666 in E3M8: Heretic lowers their floors when the last D'Sparil dies, after killing every other "
       "monster; Hexen has no boss death.\n"
       "Give every boss a thing special that starts a script of its own when it dies (for Hexen's MT_SORCBOSS the "
       "special is the script's number): the script counts the bosses dead and at the last destroys the other "
       "monsters, given a free thing id, then lowers the floors, given a free tag, with 22 "
       "Floor_LowerToNearest(tag, 8).\n"
       "  sector 1 tag 666 at (528,128), box (512,0)-(768,256)\n"
       "  thing 0 type 7 at (600,100): the D'Sparil\n",
       {"deathmatch-thing"}},
      {"two maps that become MAP09",
       [](Fixture&) {}, "E1M9", {"EXMY"}, kTable,
       "same-hexen-map / source / 2\n"
       "E1M9 and EXMY both become MAP09; Hexen loads only the last map of a name, so the others cannot be played.\n"
       "Give every map a marker of its own, E1M1 to E5M9, in the source.\n"
       "  entry 1 \"E1M9\": hidden by a later MAP09\n"
       "  entry 12 \"EXMY\": the one Hexen loads\n"},
      {"a tag past a byte",
       [](Fixture& f) { f.map.line(f.a, f.b, 0, -1, 2, 300); }, "E1M1", {}, kTable,
       "wide-tag / source / 1\n"
       "Tags a byte argument cannot carry: the Hexen line names the tag modulo 256, another sector's.\n"
       "Give these lines and their sectors tags from 1 to 255 in the source.\n"
       "  line 4 (64,64)-(64,128) special 2 tag 300: tag 300 becomes 44\n"},
      {"a multiplayer-only player start and monster",
       [](Fixture& f) {
         // Both things are multiplayer-only, yet only thing 1 is expected: the start of player 2
         // is not reported. For thing 1, 0x04F7 without dormant (0x0010) is 0x04E7, and with
         // cooperative (0x0200) it is 0x06E7.
         f.map.thing(32, 32, 2, 0x17);
         f.map.thing(96, 32, 2001, 0x17);
       },
       "E1M1", {}, kTable,
       "multiplayer-thing / kolvard-finish / 1\n"
       "Heretic's multiplayer-only things come out deathmatch-only and dormant: Hexen reads option 0x0010 as "
       "dormant.\n"
       "Give them Hexen's cooperative and deathmatch options (0x0200, 0x0400), without single player (0x0100) and "
       "dormant (0x0010), as shown.\n"
       "  thing 1 type 2001 at (96,32): options 0x04F7 become 0x06E7\n"},
      {"a thing left out of deathmatch, and a key that stays out",
       [](Fixture& f) {
         // Thing 0 is the blue key, which Heretic does not spawn in deathmatch either, so it is
         // not listed. Thing 1 gains one bit: 0x03E7 with 0x0400 is 0x07E7.
         f.map.thing(32, 32, 79);
         f.map.thing(96, 32, 2001);
       },
       "E1M1", {}, kTable,
       "deathmatch-thing / kolvard-finish / 1\n"
       "Things Heretic spawns in deathmatch are left out of Hexen's deathmatch.\n"
       "Give them Hexen's deathmatch option 0x0400, as shown.\n"
       "  thing 1 type 2001 at (96,32): options 0x03E7 become 0x07E7\n"},
      {"a texture the table lacks",
       [](Fixture& f) { f.map.sidedefs[2].upperTexture = makeName("ODDTEX"); }, "E1M1", {}, kTable,
       "default-texture / table / 1\n"
       "Texture \"ODDTEX\" is not in HEXEN.CS and becomes \"CASTLE07\".\n"
       "Add the line ODDTEX=NAME under [TEXTURES] in HEXEN.CS, NAME a Hexen texture that looks alike.\n"
       "  sidedef 2 (line 2, upper)\n"},
      {"a flat the table lacks",
       [](Fixture& f) { f.map.sectors[0].ceilingFlat = makeName("NOTAFLAT"); }, "E1M1", {}, kTable,
       "default-flat / table / 1\n"
       "Flat \"NOTAFLAT\" is not in HEXEN.CS and becomes \"F_012\".\n"
       "Add the line NOTAFLAT=NAME under [FLATS] in HEXEN.CS, NAME a Hexen flat that looks alike.\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256): ceiling\n"},
      {"a thing type the table lacks",
       [](Fixture& f) { f.map.thing(32, 32, 2035, 0x17); }, "E1M1", {}, kTable,
       "default-thing / table / 1\n"
       "Thing type 2035 (Pod) is not in HEXEN.CS and becomes type 9001 (Map spot).\n"
       "Add the line 2035=TYPE under [THINGS] in HEXEN.CS, TYPE the Hexen thing that does what it did.\n"
       "  thing 0 type 2035 at (32,32)\n",
       {"multiplayer-thing"}},
      {"a type the table makes the default thing",
       [](Fixture& f) { f.map.thing(32, 32, 1200, 0x17); }, "E1M1", {}, kTable,
       "thing-to-default / table / 1\n"
       "HEXEN.CS makes thing type 1200 (Ambient sound sequence \"Scream\") the default thing, type 9001 (Map spot); "
       "nothing of what it did remains.\n"
       "If a Hexen thing does what it did, give it on the line 1200= under [THINGS] in HEXEN.CS; Hexen may have none.\n"
       "  thing 0 type 1200 at (32,32)\n",
       {"multiplayer-thing"}},
      {"a type Hexen lacks",
       [](Fixture& f) { f.map.thing(32, 32, 7, 0x17); }, "E1M1", {}, kTable,
       "missing-thing / table / 1\n"
       "Thing type 6666, which HEXEN.CS gives, is not a Hexen thing; Hexen stops loading the map on it.\n"
       "Change [THINGS] 7=6666 in HEXEN.CS to a Hexen thing type.\n"
       "  thing 0 type 7 at (32,32): from type 7 (D'Sparil riding his serpent)\n",
       {"multiplayer-thing"}},
      {"a texture Hexen lacks",
       [](Fixture&) {}, "E1M1", {}, replaced(kTable, "GRSTNPB=CASTLE07", "GRSTNPB=NOSUCHTX"),
       "missing-texture / table / 4\n"
       "Texture \"NOSUCHTX\", which HEXEN.CS gives, is not in Hexen; Hexen stops loading the map on it.\n"
       "Change [TEXTURES] GRSTNPB=NOSUCHTX in HEXEN.CS to a Hexen texture.\n"
       "  sidedef 0 (line 0, middle): from \"GRSTNPB\"\n"
       "  sidedef 1 (line 1, middle): from \"GRSTNPB\"\n"
       "  sidedef 2 (line 2, middle): from \"GRSTNPB\"\n"
       "  sidedef 3 (line 3, middle): from \"GRSTNPB\"\n"},
      {"a default flat Hexen lacks",
       [](Fixture& f) { f.map.sectors[0].ceilingFlat = makeName("NOTAFLAT"); }, "E1M1", {},
       replaced(kTable, "DEFAULTFLAT=F_012", "DEFAULTFLAT=FLAT504"),
       "missing-flat / table / 1\n"
       "Flat \"FLAT504\", which HEXEN.CS gives, is not in Hexen; Hexen stops loading the map on it.\n"
       "Change DEFAULTFLAT in HEXEN.CS to a Hexen flat.\n"
       "  sector 0 tag 0 at (16,128), box (0,0)-(256,256): ceiling from \"NOTAFLAT\"\n",
       {"default-flat"}},
  };
  for (const Case& c : cases) {
    // The trace names the case in a failure, as all cases share the checks below.
    SCOPED_TRACE(c.what);
    const Report report = reportOf(c);
    // A failed ASSERT ends the whole test and not just this case; without a map, front() below
    // would be undefined.
    ASSERT_FALSE(report.maps.empty());
    // The expected text starts with the finding's key and a space, so the key need not be given
    // twice: "exit / kolvard-finish / 1" yields "exit".
    const std::string kind = c.expected.substr(0, c.expected.find(' '));
    std::vector<std::string> others;
    const Finding* found = nullptr;
    for (const Finding& f : report.maps.front().findings) {
      // The first finding of the kind is taken and any later one goes to the others. In the
      // teleport case this leaves two more "line-special" entries in that list.
      if (findingKey(f.kind) == kind && !found) found = &f;
      else others.emplace_back(findingKey(f.kind));
    }
    // The pointer is dereferenced next, so a missing finding has to stop the test here.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(shown(*found), c.expected);
    EXPECT_EQ(others, c.others);
  }
}

// A map with what kolvard-finish fixes and what it cannot, converted and
// finished for real, then reported against the finished PWAD.
struct FinishedRun {
  // Holds SRC.WAD, HEXEN.CS, CONV.WAD and FIN.WAD once the constructor is done. Tests change
  // FIN.WAD in it to see a finding come back, or copy the whole for each run.
  testing::FakeFileSystem fs;

  // The order of the calls fixes the line and sector indexes that the tests name, so a new line or
  // room belongs at the end. The finish runs after the conversion because it reads CONV.WAD.
  FinishedRun() {
    Fixture f;
    f.map.line(f.a, f.b, 0, -1, 11);                       // line 4: exit, fixed
    const auto door = f.map.room(512, 0, 640, 256);        // sector 1
    // Both door lines have a back side on sector 1 and run along x 64, so they count as part of
    // its outline: its box starts at x 64 and not at the room's 512.
    f.map.line(f.a, f.b, 0, f.map.side(door), 26);         // line 9: blue key, fixed
    f.map.line(f.b, f.a, 0, f.map.side(door), 27);         // line 10: yellow key, no Hexen key
    f.map.line(f.a, f.b, 0, -1, 48);                       // line 11: scroller, fixed
    f.map.sectors[0].special = 9;                          // secret, restored
    f.map.sectors[1].special = 7;                          // sludge: no Hexen special
    f.map.thing(32, 32, 2001, 0x17);                       // multiplayer only, fixed
    f.map.sidedefs[0].middleTexture = makeName("ODDTEX");  // not kolvard-finish's
    testing::WadBuilder wad;
    f.map.addTo(wad, "E1M1");
    wad.lump("MAPINFO");
    fs.files["SRC.WAD"] = wad.build();
    fs.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());
    testing::CapturedConsole console;
    // The ASSERT macros return from the function and cannot be used in a constructor. The
    // exception stops the test instead and carries the console text as the reason.
    if (runConversion(fs, console, {"SRC.WAD", "CONV.WAD"}) != 0) throw std::runtime_error(console.text());
    if (runFinish(fs, console, {"SRC.WAD", "CONV.WAD", "FIN.WAD"}) != 0) throw std::runtime_error(console.text());
  }

  // Gives one string for each place, made of the finding's key and the location. Titles and
  // remedies are left out, so the lists before and after the finish can be compared directly. An
  // empty path reports on the conversion alone.
  std::vector<std::string> standing(const std::string& finished) {
    ReadOnlyOverlay files(fs);
    std::string refusal;
    // The refusal is filled when the finished PWAD does not belong to the source. It has to be
    // checked, as the report would then say nothing about what stands.
    const Report report = buildReport(files, ReportRequest{"SRC.WAD", finished}, refusal);
    EXPECT_EQ(refusal, "");
    std::vector<std::string> out;
    for (const Finding& f : report.maps.at(0).findings)
      for (const FindingPlace& p : f.places) out.push_back(std::string(findingKey(f.kind)) + " " + placeLocationText(p));
    return out;
  }
};

TEST(LocatedFindings, EveryListedSectorOfAHugeMapCostsOnePointBudget) {
  // More light sectors than the map's listing has ray casts: the first are
  // located with a point inside, the rest by their box alone, so a crafted
  // map cannot make the listing grow with the square of its size.
  Case c;
  c.what = "many light sectors";
  c.build = [](Fixture& f) {
           // Two rooms more than there are rays, so the budget must have run out by the last one
           // as long as each located room takes at least one ray.
           const int rooms = static_cast<int>(kListingPointRays) + 2;
           for (int i = 0; i < rooms; ++i) {
             // Rows of 64 rooms, 128 units apart and 64 wide, so that no two touch: room 65 starts
             // at (1152,128). Coordinates are 16-bit, which leaves space for 256 rows or 16384
             // rooms; a larger budget would need wider rows.
             const auto x = static_cast<std::int16_t>(1024 + (i % 64) * 128), y = static_cast<std::int16_t>((i / 64) * 128);
             const std::int16_t s = f.map.room(x, y, static_cast<std::int16_t>(x + 64), static_cast<std::int16_t>(y + 64));
             // The special makes each room a place in a finding. Sector 0 keeps none and so does
             // not count below.
             f.map.sectors[static_cast<std::size_t>(s)].special = 1;
           }
         };
  const Report report = reportOf(c);
  // The pointers refer into the report, which must outlive them.
  std::vector<const FindingPlace*> sectors;
  for (const Finding& f : report.maps.at(0).findings)
    for (const FindingPlace& p : f.places)
      if (p.kind == PlaceKind::sector) sectors.push_back(&p);
  // Past the budget a sector is still listed, and none is listed twice: the number of places
  // equals the number of rooms.
  ASSERT_EQ(sectors.size(), kListingPointRays + 2);
  // Places come in the order the budget is spent, so the first sector has its inside point and the
  // last has none. The box needs no ray and is there in both.
  EXPECT_TRUE(sectors.front()->sector.inside);
  EXPECT_FALSE(sectors.back()->sector.inside);
  EXPECT_TRUE(sectors.back()->sector.box);
}

// The report has to look for the light in the finished PWAD itself, in the script as well as in
// the sector's tag. The test breaks one of them at a time and expects the finding back.
TEST(FinishedReport, ALightTheScriptStartsStandsOnlyWithoutIt) {
  Fixture f;
  const auto dark = f.map.room(512, 0, 768, 256);  // sector 1
  f.map.sectors[static_cast<std::size_t>(dark)].lightLevel = 100;
  // Joins sector 1 to sector 0, so its light of 100 becomes the lower level of the flicker; 160 is
  // sector 0's own.
  f.map.line(f.a, f.b, 0, f.map.side(dark));
  f.map.sectors[0].special = 1;  // flickering: Light_Flicker(1, 160, 100)
  testing::WadBuilder wad;
  f.map.addTo(wad, "E1M1");
  testing::FakeFileSystem fs;
  fs.files["SRC.WAD"] = wad.build();
  fs.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());
  testing::CapturedConsole console;
  ASSERT_EQ(runConversion(fs, console, {"SRC.WAD", "CONV.WAD"}), 0);
  ASSERT_EQ(runFinish(fs, console, {"SRC.WAD", "CONV.WAD", "FIN.WAD"}), 0) << console.text();
  // Opens FIN.WAD anew for each call, so that every count reflects the bytes as they have just
  // been changed.
  auto lights = [&] {
    ReadOnlyOverlay files(fs);
    std::string refusal;
    const Report report = buildReport(files, ReportRequest{"SRC.WAD", "FIN.WAD"}, refusal);
    EXPECT_EQ(refusal, "");
    std::size_t n = 0;
    // Adds one for each finding, not for each place. With one special in the map the result is 0
    // or 1.
    for (const Finding& found : report.maps.at(0).findings) n += found.kind == FindingKind::sectorSpecial;
    return n;
  };
  EXPECT_EQ(lights(), 0u);
  // The directory is read once, before the changes. They overwrite single bytes and move no lump,
  // so its positions stay valid for all of them.
  const testing::ParsedWad fin = testing::parseWad(fs.files.at("FIN.WAD"));
  // The open script's last word (TERMINATE) made a NOP: the light stands.
  const LumpEntry behavior = fin.directory.at(11);
  // Entry 11 is BEHAVIOR, the last lump of a Hexen map whose marker is entry 0.
  const Bytes lump = fin.lump(11);
  // Bytes 4 to 7 of BEHAVIOR hold the offset of the script directory, low byte first: 34 12 00 00
  // is 0x1234. The top byte is widened before the shift, as shifting it by 24 in an int could
  // reach the sign bit.
  const std::size_t directory = lump[4] | lump[5] << 8 | lump[6] << 16 | static_cast<std::size_t>(lump[7]) << 24;
  // A reference into the fake file system, so that the changes below reach the next report.
  Bytes& bytes = fs.files["FIN.WAD"];
  // The script's code ends where the directory starts, so its last 4-byte word is at directory -
  // 4. TERMINATE is 1 and NOP is 0, and with the low byte first a single byte makes the
  // difference.
  bytes[static_cast<std::size_t>(behavior.filePos) + directory - 4] = 0;
  EXPECT_EQ(lights(), 1u);
  // Puts the script back, so that the tag is the only thing wrong in the last check.
  bytes[static_cast<std::size_t>(behavior.filePos) + directory - 4] = 1;
  EXPECT_EQ(lights(), 0u);
  // The sector's new tag taken away: the light stands.
  const LumpEntry sectors = fin.directory.at(8);
  // Sector 0 is the first record, so no record size is added. The tag is 1, and clearing its low
  // byte makes it 0.
  bytes[static_cast<std::size_t>(sectors.filePos) + Sector::kTagAt] = 0;
  EXPECT_EQ(lights(), 1u);
}

// Runs the same report against nothing, against the finished PWAD and against a damaged copy of
// it, and compares the places that stand in each.
TEST(FinishedReport, OnlyWhatStillStands) {
  FinishedRun run;
  // The exit must stay first: the end of the test looks for entry 0.
  const std::vector<std::string> fixedByFinish = {
      "exit line 4 (64,64)-(64,128) special 11 tag 0",
      "key-door line 9 (64,64)-(64,128) special 26 tag 0",
      "scroller line 11 (64,64)-(64,128) special 48 tag 0",
      "sector-special sector 0 tag 0 at (16,128), box (0,0)-(256,256)",
      "multiplayer-thing thing 0 type 2001 at (32,32)",
  };
  const std::vector<std::string> standing = {
      "key-door line 10 (64,128)-(64,64) special 27 tag 0",
      "sector-special sector 1 tag 0 at (528,128), box (64,0)-(640,256)",  // the doors face it too
      "default-texture sidedef 0 (line 0, middle)",
      // What Hexen cannot do stands with the fix: using the open door closes it in Heretic.
      "line-special line 9 (64,64)-(64,128) special 26 tag 0",
  };
  std::vector<std::string> all = run.standing("");
  // Shows that these findings exist before the finish; otherwise their absence afterwards would
  // prove nothing.
  for (const auto& s : fixedByFinish) EXPECT_NE(std::find(all.begin(), all.end(), s), all.end()) << s;
  std::vector<std::string> expected = standing;
  // The order of the findings is not what is tested, so both lists are sorted. Comparing them
  // whole still catches an extra, a missing or a doubled place.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> finished = run.standing("FIN.WAD");
  std::sort(finished.begin(), finished.end());
  EXPECT_EQ(finished, expected);

  // A fix undone in the finished PWAD (the exit line's special cleared)
  // stands again.
  testing::ParsedWad fin = testing::parseWad(run.fs.files.at("FIN.WAD"));
  // Entry 2 is LINEDEFS, after the marker and THINGS.
  const LumpEntry lines = fin.directory.at(2);
  run.fs.files["FIN.WAD"][static_cast<std::size_t>(lines.filePos) + 4 * HexenLinedef::kSize + 6] = 0;
  finished = run.standing("FIN.WAD");
  EXPECT_NE(std::find(finished.begin(), finished.end(), fixedByFinish[0]), finished.end());
  // One more place than before: the cleared special brings back the exit and disturbs no other
  // line.
  EXPECT_EQ(finished.size(), standing.size() + 1);
}

TEST(FinishedReport, LineSpecialsTheFinishSettlesNoLongerStand) {
  testing::FakeFileSystem fs;
  Fixture f;
  const auto lift = f.map.room(512, 0, 640, 256, 6);      // sector 1, floor 64 below
  // Above sector 0's floor, so that the lift has a distance to travel.
  f.map.sectors[static_cast<std::size_t>(lift)].floorHeight = 64;
  f.map.room(768, 0, 896, 256, 9);                        // sector 2: tag 9, no landing
  f.map.room(1024, 0, 1152, 256, 9);                      // sector 3: tag 9, the landing
  // x 1100 lies in sector 3, the second with tag 9. The conversion makes the teleport inert, and
  // the finish can still aim it at this landing.
  f.map.thing(1100, 100, 14);
  const auto door = f.map.room(1280, 0, 1408, 256);       // sector 4
  f.map.line(f.a, f.b, 0, f.map.side(door), 1);           // line 20: manual door
  f.map.line(f.a, f.b, 0, -1, 46, 6);                     // line 21: shot door on a wall, inert as converted
  f.map.line(f.a, f.b, 0, -1, 39, 9);                     // line 22: teleport made inert
  f.map.line(f.a, f.b, 0, -1, 16, 6);                     // line 23: a door that opens again after 30 s
  // The lift's line faces sector 1 from sector 0: it drops to sector 0's floor.
  f.map.line(f.map.vertex(512, 64), f.map.vertex(512, 128), f.map.side(lift), f.map.side(0), 0);  // line 24
  f.map.line(f.a, f.b, 0, -1, 88, 6);                     // line 25: lift
  testing::WadBuilder wad;
  f.map.addTo(wad, "E1M1");
  wad.lump("MAPINFO");
  fs.files["SRC.WAD"] = wad.build();
  fs.files["HEXEN.CS"] = Bytes(kTable.begin(), kTable.end());
  testing::CapturedConsole console;
  ASSERT_EQ(runConversion(fs, console, {"SRC.WAD", "CONV.WAD"}), 0) << console.text();
  ASSERT_EQ(runFinish(fs, console, {"SRC.WAD", "CONV.WAD", "FIN.WAD"}), 0) << console.text();

  // Uses EXPECT because a lambda that returns a value cannot hold an ASSERT.
  auto report = [&](const std::string& finished) {
    ReadOnlyOverlay files(fs);
    std::string refusal;
    Report r = buildReport(files, ReportRequest{"SRC.WAD", finished}, refusal);
    EXPECT_EQ(refusal, "");
    return r;
  };
  // Collects the lines that kolvard-finish can put right. A set, so a line named by two findings
  // counts once and the order of the findings does not matter.
  auto fixes = [](const Report& r) {
    std::set<std::int64_t> lines;
    for (const Finding& x : r.maps.at(0).findings)
      if (x.kind == FindingKind::lineSpecial && x.by == FixBy::finish)
        for (const FindingPlace& p : x.places) lines.insert(p.line.index);
    return lines;
  };
  const Report converted = report("");
  EXPECT_EQ(fixes(converted), (std::set<std::int64_t>{20, 21, 22, 25}));
  EXPECT_EQ(summarise(converted.maps.at(0)).lineSpecials, 4);
  EXPECT_EQ(summarise(converted.maps.at(0)).inertTeleports, 1);
  EXPECT_EQ(summarise(converted.maps.at(0)).inertDoors, 1);  // 46 taken for a manual door without a back side

  const Report finished = report("FIN.WAD");
  // All four lines are settled, and the summary counts must fall to 0 with them, as they are
  // worked out apart from this set.
  EXPECT_TRUE(fixes(finished).empty());
  const Summary s = summarise(finished.maps.at(0));
  EXPECT_EQ(s.lineSpecials, 0);
  EXPECT_EQ(s.inertTeleports, 0);
  EXPECT_EQ(s.inertDoors, 0);
  // What Hexen cannot do stands, and counts for nothing.
  bool reopening = false;
  for (const Finding& x : finished.maps.at(0).findings)
    if (x.kind == FindingKind::lineSpecial) {
      // A finding without a remedy is still shown but has count 0, which keeps it out of the
      // summary.
      EXPECT_EQ(x.by, FixBy::none) << x.title;
      EXPECT_EQ(x.count, 0) << x.title;
      reopening = reopening || x.title.find("open again after 30 s") != std::string::npos;
    }
  // Without this check the loop above would also pass on a report that had lost its line-special
  // findings altogether.
  EXPECT_TRUE(reopening);
}

// Checks the command line's exit codes and first words, then the summary and the JSON for the same
// two reports.
TEST(FinishedReport, CountsAndCommandLine) {
  FinishedRun run;
  ReadOnlyOverlay files(run.fs);
  // Exit code 0 means a report was written, even one with warnings; --strict turns warnings into
  // 10. A finished file that is refused, absent or not named gives 1. The option takes its path
  // after a space or after "=".
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int code;
    std::string output;  // its start
  } cases[] = {
      {"finished", {"--finished", "FIN.WAD", "SRC.WAD"}, 0,
       "Conversion report for SRC.WAD, what still stands in FIN.WAD\r\n\r\nWarnings:\r\n"},
      {"finished, strict", {"--strict", "--finished=FIN.WAD", "SRC.WAD"}, 10, "Conversion report for SRC.WAD, what still"},
      {"the conversion as finished: nothing fixed", {"--finished", "CONV.WAD", "SRC.WAD"}, 0,
       "Conversion report for SRC.WAD, what still stands in CONV.WAD\r\n"},
      {"the source as finished", {"--finished", "SRC.WAD", "SRC.WAD"}, 1,
       "The finished pwad is not a finish of this source: entry 1 is \"E1M1\" where kolvard writes \"MAP01\".\r\n"},
      {"the table as finished", {"--finished", "HEXEN.CS", "SRC.WAD"}, 1,
       "The finished pwad is not a WAD file: it has no IWAD or PWAD header.\r\n"},
      {"no finished file", {"--finished", "NONE.WAD", "SRC.WAD"}, 1, "Your finished pwad does not exist.\r\n"},
      {"no finished path", {"SRC.WAD", "--finished"}, 1, "kolvard-report: --finished needs the finished_wad\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CapturedConsole console;
    EXPECT_EQ(runReport(files, console, c.arguments), c.code);
    // Only the start is compared, as the rest of the report is checked elsewhere; the message
    // shows at most 400 characters.
    EXPECT_TRUE(console.text().starts_with(c.output)) << console.text().substr(0, 400);
  }
  std::string refusal;
  const Report finished = buildReport(files, ReportRequest{"SRC.WAD", "FIN.WAD"}, refusal);
  const Report converted = buildReport(files, ReportRequest{"SRC.WAD", ""}, refusal);
  const Summary f = summarise(finished), c = summarise(converted);
  EXPECT_EQ(c.unknownSpecials, 2);  // the exit and the scroller
  EXPECT_EQ(f.unknownSpecials, 0);
  // The secret in sector 0 and the sludge in sector 1. The finish restores the first, so one is
  // left.
  EXPECT_EQ(c.clearedSectorSpecials, 2);
  EXPECT_EQ(f.clearedSectorSpecials, 1);  // the sludge
  // The yellow door: the table names no key to lock it with. The blue one is locked and no longer
  // counts.
  EXPECT_EQ(f.keyDoors, 1);
  EXPECT_EQ(f.exits + f.wallScrollers + f.multiplayerThings, 0);
  // Textures come from the table and the finish does not change them, so both reports must agree.
  EXPECT_EQ(f.defaultTextures, c.defaultTextures);
  const auto doc = nlohmann::json::parse(reportJson(finished));
  EXPECT_EQ(doc["finished"], "FIN.WAD");
  // Parsed before comparing, so neither the spacing nor the order of the keys matters.
  EXPECT_EQ(doc["maps"][0]["clearedSectorSpecials"], nlohmann::json::parse(R"([{"special": 7, "count": 1,
                                                        "heretic": "sludge damage"}])"));
  // Without a finished PWAD the key is still present, with null as its value, so a reader of the
  // JSON need not test for it.
  EXPECT_TRUE(nlohmann::json::parse(reportJson(converted))["finished"].is_null());
}

// Every file operation of a --finished report, the finished PWAD's own
// reads among them, ends it with the runtime-error line and changes nothing.
TEST(FinishedReport, EveryFileOperationEndsIt) {
  // Converted and finished once; each run below works on a copy of its files, so one run cannot
  // influence the next.
  const FinishedRun clean;
  std::set<std::string> places;
  // The function is called with a fault to raise, and without one for the undisturbed run. It
  // returns the number of file calls made, which tells the walk how far there is to go.
  const int walked = testing::walkFaults({kDeviceFault}, [&](const std::optional<testing::Fault>& fault) {
    testing::FakeFileSystem fake = clean.fs;
    testing::FaultyFileSystem faulty(fake, fault);
    // The overlay lies on top of the faulty file system, so that the report's reads pass through
    // the place where the fault is raised.
    ReadOnlyOverlay files(faulty);
    testing::CapturedConsole console;
    const int code = runReport(files, console, {"--finished", "FIN.WAD", "SRC.WAD"});
    if (fault) {
      EXPECT_EQ(code, kDeviceFault);
      EXPECT_TRUE(console.text().starts_with("Runtime error 162 at ")) << console.text();
      // "Runtime error 162 at " has 21 characters, and the 9 after it are the address, as in
      // "0009:0001".
      places.insert(console.text().substr(21, 9));
    } else {
      EXPECT_EQ(code, 0) << console.text();
    }
    // Holds for the undisturbed run too: a report leaves the files as they were whether it ends
    // early or not.
    EXPECT_EQ(fake.files, clean.fs.files);
    return faulty.calls;
  });
  // Guards against a walk that stops after a few calls and so proves little.
  EXPECT_GT(walked, 10);
  // These addresses belong to the reads of the finished PWAD. Finding all five shows that the walk
  // got past the source and the table and made each of those reads fail.
  for (const char* finished : {"0009:0001", "0009:0002", "0009:0003", "0009:0004", "0009:0005"})
    EXPECT_TRUE(places.contains(finished)) << finished;
}

}  // namespace
}  // namespace kolvard
