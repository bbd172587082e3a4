/*
 * Checks the facts module from its small lookups up to mapFacts, which gathers line, sector and
 * thing facts for one map. A line test feeds a Heretic special in and compares the resulting
 * LineFix, field by field or by its text, or the reason given when there is no fix. Door tests
 * build a small map with MapBuilder, pack it to bytes and read it back through buildMapGeometry,
 * since a door depends on the sector behind the line. Flag changes are checked by applying a fix
 * to sample flags with fixedFlags, so the clear mask and the set bits are tested together.
 */
#include "facts/facts.h"

#include <gtest/gtest.h>

#include "convert/lumps.h"
#include "facts/map_facts.h"
#include "support/wad_builder.h"
#include "tables/tables.h"

namespace kolvard {
namespace {

// Builds the marker list that stands for the maps a PWAD holds; exitFacts looks in it to see
// whether an exit's destination exists.
std::vector<LumpName> names(std::initializer_list<const char*> list) {
  std::vector<LumpName> out;
  for (const char* n : list) out.push_back(makeName(n));
  return out;
}

// The default back side of -1 makes the line one-sided. Fields not set here, the tag among them,
// keep the defaults of HereticLinedef.
HereticLinedef lineWith(std::int16_t special, std::int16_t backSide = -1, std::int16_t flags = 1) {
  HereticLinedef l;
  l.special = special;
  l.backSide = backSide;
  l.flags = flags;
  return l;
}

// Ties two separate routes together: the number computed from the map, and the number in the
// marker name kolvard writes. If they drifted apart, an exit would lead to a different map from
// the one its number was meant for.
TEST(HexenMapNumber, IsTheNumberOfKolvardsMarker) {
  for (int e = 1; e <= 9; ++e)
    for (int m = 1; m <= 9; ++m) {
      const HereticMap map{e, m};
      const LumpName marker = makeName(hereticMapName(map));
      ASSERT_EQ(hereticMapOf(marker), map);
      const std::string hexen = nameToString(mapMarkerName(marker));
      // substr(3) drops the MAP prefix, and stoi reads the rest as decimal even with a leading
      // zero, so MAP02 gives 2. With nine maps to an episode, E2M5 gives 9 + 5 = 14.
      EXPECT_EQ(std::stoi(hexen.substr(3)), hexenMapNumber(map)) << hexen;
    }
  // Lower-case marker names are accepted as well.
  EXPECT_EQ(hereticMapOf(makeName("e2m3")), (HereticMap{2, 3}));
  // The rejected names cover a zero map, letters in place of digits, a zero episode, a map number
  // of two digits, a Hexen style name and a name cut short.
  for (const char* notAMap : {"E1M0", "EXMY", "E0M3", "E1M10", "MAP01", "E1"})
    EXPECT_FALSE(hereticMapOf(makeName(notAMap))) << notAMap;
}

// Specials 11 and 52 take the normal exit, 51 and 105 the secret one. The secret exit leads to map
// 9 of the same episode, even from map 9 itself. The normal exit from map 9 returns to the
// episode's own map: 7, 5, 5, 5 and 4 for episodes 1 to 5.
TEST(ExitFacts, HereticsMapOrder) {
  const auto full = names({"E1M1", "E1M2", "E1M6", "E1M7", "E1M8", "E1M9", "E2M5", "E2M9", "E3M5", "E3M9", "E4M5",
                           "E4M9", "E5M4", "E5M9", "E6M9"});
  // With E1M1 as the sole marker, the next map is absent, so the exit has to become
  // Teleport_EndGame instead of naming a map that the PWAD lacks.
  const auto alone = names({"E1M1"});
  const struct {
    const char* from;
    std::int16_t special;
    const std::vector<LumpName>* markers;
    const char* text;  // empty: no fix
    const char* note;  // the destination note, or the reason
  } cases[] = {
      {"E1M1", 11, &full, "special 74 Teleport_NewMap(2, 0)", "to E1M2 (MAP02)"},
      {"E1M1", 52, &alone, "special 75 Teleport_EndGame", "ends the game: map not in this PWAD"},
      {"E1M6", 51, &full, "special 74 Teleport_NewMap(9, 0)", "to E1M9 (MAP09)"},
      {"E1M8", 105, &full, "special 74 Teleport_NewMap(9, 0)", "to E1M9 (MAP09)"},
      {"E1M9", 51, &full, "special 74 Teleport_NewMap(9, 0)", "to E1M9 (MAP09)"},
      {"E1M8", 11, &full, "special 75 Teleport_EndGame", "ends the game, as Heretic does after E1M8"},
      {"E1M9", 52, &full, "special 74 Teleport_NewMap(7, 0)", "to E1M7 (MAP07)"},
      {"E2M9", 52, &full, "special 74 Teleport_NewMap(14, 0)", "to E2M5 (MAP14)"},
      {"E3M9", 52, &full, "special 74 Teleport_NewMap(23, 0)", "to E3M5 (MAP23)"},
      {"E4M9", 52, &full, "special 74 Teleport_NewMap(32, 0)", "to E4M5 (MAP32)"},
      {"E5M9", 11, &full, "special 74 Teleport_NewMap(40, 0)", "to E5M4 (MAP40)"},
      {"E5M9", 11, &alone, "special 75 Teleport_EndGame", "ends the game: map not in this PWAD"},
      {"E6M9", 11, &full, "", "Heretic knows no map after E6M9"},
      {"EXMY", 11, &full, "", "the map's marker EXMY names no Heretic map"},
  };
  for (const auto& c : cases) {
    const LineFacts facts = exitFacts(lineWith(c.special), makeName(c.from), *c.markers);
    const std::string what = std::string(c.from) + " " + std::to_string(c.special);
    EXPECT_EQ(facts.kind, FixKind::exit);
    // An empty text marks a row without a fix. Its note column then holds the expected reason, and
    // the loop moves on before the fix is dereferenced.
    if (*c.text == 0) {
      EXPECT_FALSE(facts.fix) << what;
      EXPECT_EQ(facts.reason, c.note) << what;
      continue;
    }
    // An ASSERT, not an EXPECT, because the next check dereferences the optional; the one on notes
    // guards the access to notes[0] in the same way.
    ASSERT_TRUE(facts.fix) << what;
    EXPECT_EQ(facts.fix->text, c.text) << what;
    ASSERT_FALSE(facts.notes.empty()) << what;
    EXPECT_EQ(facts.notes[0], c.note) << what;
  }
}

// A LineFix lists the special, its five arguments, the flag bits to clear, the bits to set, the
// text and the activation in words. The mask 0x1E00 covers the repeat bit 0x0200 and the
// activation field 0x1C00. In that field 0x0400 means use and zero means cross.
TEST(ExitFacts, RecordsAndActivation) {
  const auto markers = names({"E1M1", "E1M2", "E1M9"});
  const struct {
    std::int16_t special;
    std::int16_t backSide;
    LineFix fix;
    std::int16_t flagsIn, flagsOut;
    // True for the crossed exits with a back side. The used exit 11 gets no such note, although
    // its last row has a back side too.
    bool twoSidedNote;
  } cases[] = {
      {11, -1, {74, {2, 0, 0, 0, 0}, 0x1E00, 0x0400, "special 74 Teleport_NewMap(2, 0)", "use"}, 0x0001, 0x0401, false},
      {52, -1, {74, {2, 0, 0, 0, 0}, 0x1E00, 0x0000, "special 74 Teleport_NewMap(2, 0)", "cross"}, 0x1A01, 0x0001, false},
      {51, -1, {74, {9, 0, 0, 0, 0}, 0x1E00, 0x0400, "special 74 Teleport_NewMap(9, 0)", "use"}, 0x0221, 0x0421, false},
      {105, 4, {74, {9, 0, 0, 0, 0}, 0x1E00, 0x0000, "special 74 Teleport_NewMap(9, 0)", "cross"}, 0x0004, 0x0004, true},
      {52, 4, {74, {2, 0, 0, 0, 0}, 0x1E00, 0x0000, "special 74 Teleport_NewMap(2, 0)", "cross"}, 0x0004, 0x0004, true},
      {11, 4, {74, {2, 0, 0, 0, 0}, 0x1E00, 0x0400, "special 74 Teleport_NewMap(2, 0)", "use"}, 0x0004, 0x0404, false},
  };
  for (const auto& c : cases) {
    const LineFacts facts = exitFacts(lineWith(c.special, c.backSide), makeName("E1M1"), markers);
    ASSERT_TRUE(facts.fix) << c.special;
    EXPECT_EQ(*facts.fix, c.fix) << c.special;
    // Old activation and repeat bits must go before the new ones are set. For special 51, 0x0221
    // without 0x1E00 is 0x0021, and adding 0x0400 gives 0x0421. Without the clearing, the old
    // repeat bit 0x0200 would survive on an exit that fires once.
    EXPECT_EQ(fixedFlags(*facts.fix, c.flagsIn), c.flagsOut) << c.special;
    // The destination note comes first, so the two-sided note is looked for in second place.
    const bool noted = facts.notes.size() == 2 && facts.notes[1] == "two-sided: Hexen exits only when crossed from the front";
    EXPECT_EQ(noted, c.twoSidedNote) << c.special;
  }
  // Ending the game needs no arguments, so all five stay zero, while the flag mask is the same as
  // for an exit to a map.
  const LineFacts end = exitFacts(lineWith(52), makeName("E1M8"), markers);
  ASSERT_TRUE(end.fix);
  EXPECT_EQ(*end.fix, (LineFix{75, {}, 0x1E00, 0x0000, "special 75 Teleport_EndGame", "cross"}));
}

// Lets a test state just the table entries it depends on, as text in the form the real parser
// reads.
ConversionTables tablesFrom(const char* text) {
  ConversionTables t;
  parseConversionTables(text, t);
  return t;
}

// A room and a door sector behind line 4, which carries the special.
struct DoorMap {
  // Kept as a member beside the geometry because facts() reads the things from it after
  // construction.
  testing::MapBuilder m;
  MapGeometry g;
  explicit DoorMap(std::int16_t special, std::int16_t doorTag = 0, bool backSide = true) {
    const std::int16_t room = m.room(0, 0, 256, 256);
    const std::int16_t door = m.sector("FLOOR00", "FLAT504", doorTag);
    // C++ does not fix the order in which these arguments are evaluated, so vertex and side
    // numbers may differ between compilers. The map is the same either way, since the line uses
    // the numbers the calls return.
    m.line(m.vertex(64, 64), m.vertex(64, 128), m.side(room), backSide ? m.side(door) : -1, special);
    testing::Bytes v = testing::pack(m.vertexes), l = testing::pack(m.linedefs), sd = testing::pack(m.sidedefs),
                   se = testing::pack(m.sectors);
    g = buildMapGeometry({v, l, sd, se});
  }
  // The locks may be null for specials that need no key, as the manual door test does. The context
  // gets no converted things, which matter to teleports and not to doors.
  SpecialFacts facts(const KeyLocks* locks) const {
    const SpecialContext context(g, m.things, {});
    return lineSpecialFacts(4, context, locks);
  }
};

TEST(KeyDoorFacts, LockOfTheHexenKeyTheTableGives) {
  // Types 8030 to 8039 give the type less 8029, so 8030 is lock 1 and 8039 is lock 10. Type 8200
  // stands apart and takes lock 11. The rejected types below lie just outside both ranges, plus
  // zero and a negative value.
  EXPECT_EQ(hexenKeyLock(8030), 1);
  EXPECT_EQ(hexenKeyLock(8039), 10);
  EXPECT_EQ(hexenKeyLock(8200), 11);
  for (int none : {8029, 8040, 8199, 8201, 0, -1}) EXPECT_FALSE(hexenKeyLock(static_cast<std::int16_t>(none))) << none;

  // Things 79, 80 and 73 are the blue, yellow and green keys, so the locks here are 1, 4 and 11.
  // Three different values let a row show that the right colour was looked up. The specials do not
  // keep one colour order: 27 is yellow and 28 green, but 33 is green and 34 yellow.
  const KeyLocks locks = keyLocks(tablesFrom("[DEFAULTS]\nDEFAULTTHING=9001\n[THINGS]\n79=8030\n80=8033\n73=8200\n"));
  // Tag 0: Hexen's door behind the line, as Heretic's manual door; the
  // closing doors repeat, the ones that stay open fire once.
  const struct {
    std::int16_t special;
    LineFix fix;
  } cases[] = {
      {26, {13, {0, 16, 150, 1, 0}, 0x1E00, 0x0600, "special 13 Door_LockedRaise(0, 16, 150, 1)", "use, repeatable"}},
      {27, {13, {0, 16, 150, 4, 0}, 0x1E00, 0x0600, "special 13 Door_LockedRaise(0, 16, 150, 4)", "use, repeatable"}},
      {28, {13, {0, 16, 150, 11, 0}, 0x1E00, 0x0600, "special 13 Door_LockedRaise(0, 16, 150, 11)", "use, repeatable"}},
      {32, {13, {0, 16, 0, 1, 0}, 0x1E00, 0x0400, "special 13 Door_LockedRaise(0, 16, 0, 1)", "use"}},
      {33, {13, {0, 16, 0, 11, 0}, 0x1E00, 0x0400, "special 13 Door_LockedRaise(0, 16, 0, 11)", "use"}},
      {34, {13, {0, 16, 0, 4, 0}, 0x1E00, 0x0400, "special 13 Door_LockedRaise(0, 16, 0, 4)", "use"}},
  };
  for (const auto& c : cases) {
    // The door sector's own tag, shared or past a byte, takes no part.
    for (int tag : {0, 18, 300}) {
      // A tag of 300 would not fit a byte argument. The fix still succeeds because the tag
      // argument is 0, which makes Hexen act on the sector behind the line.
      const SpecialFacts facts = DoorMap(c.special, static_cast<std::int16_t>(tag)).facts(&locks);
      EXPECT_EQ(facts.facts.kind, FixKind::keyDoor);
      ASSERT_TRUE(facts.facts.fix) << c.special;
      EXPECT_EQ(*facts.facts.fix, c.fix) << c.special << " tag " << tag;
    }
  }
  // kolvard's push activation, repeatable, becomes use, repeatable.
  EXPECT_EQ(fixedFlags(*DoorMap(26).facts(&locks).facts.fix, 0x1201), 0x0601);
  // Special 32 fires once, so the repeat bit in 0x1201 is dropped and not carried over: clearing
  // 0x1E00 leaves 0x0001, and use adds 0x0400.
  EXPECT_EQ(fixedFlags(*DoorMap(32).facts(&locks).facts.fix, 0x1201), 0x0401);
  EXPECT_TRUE(keyLockClashes(locks).empty());
}

TEST(KeyDoorFacts, NoHexenKeyNoBackSideAndSharedLocks) {
  // 79 is missing and falls to the default thing, 80 maps to a non-key.
  const KeyLocks locks = keyLocks(tablesFrom("[DEFAULTS]\nDEFAULTTHING=9001\n[THINGS]\n80=10\n73=8031\n"));
  // A key without an entry takes the default thing. Type 9001 is then refused as a key, just as
  // the mapped type 10 is for yellow.
  EXPECT_EQ(locks.of(KeyColour::blue).hexenType, 9001);
  EXPECT_EQ(DoorMap(26).facts(&locks).facts.reason, "HEXEN.CS maps no Hexen key for the blue key");
  EXPECT_EQ(DoorMap(34).facts(&locks).facts.reason, "HEXEN.CS maps no Hexen key for the yellow key");
  EXPECT_FALSE(DoorMap(34).facts(&locks).facts.fix);
  // A colour without a usable key blocks just the doors of that colour; green still maps to 8031
  // and gets its fix.
  EXPECT_TRUE(DoorMap(33).facts(&locks).facts.fix);
  // The lock is valid here, so the missing back side alone is what prevents the fix.
  EXPECT_EQ(DoorMap(33, 0, false).facts(&locks).facts.reason, "the line has no back side on a sector: no door to open");

  // Blue and green both become type 8031, which is lock 2, while yellow has lock 3. Either key
  // would open the other's doors, and the clash is reported once for the pair.
  const KeyLocks shared = keyLocks(tablesFrom("[THINGS]\n79=8031\n80=8032\n73=8031\n"));
  EXPECT_EQ(keyLockClashes(shared), std::vector<std::string>{"blue and green keys share lock 2"});
}

TEST(ManualDoorFacts, TagZeroFormOfOneAndThirtyOne) {
  // Tags 18 and 300 must leave no trace in the records, as with the locked doors. Null locks show
  // that these two specials do not consult the key table.
  const SpecialFacts raise = DoorMap(1, 18).facts(nullptr), open = DoorMap(31, 300).facts(nullptr);
  ASSERT_TRUE(raise.facts.fix);
  ASSERT_TRUE(open.facts.fix);
  EXPECT_EQ(raise.facts.kind, FixKind::manualDoor);
  EXPECT_EQ(*raise.facts.fix, (LineFix{12, {0, 16, 150, 0, 0}, 0x1E00, 0x0600, "special 12 Door_Raise(0, 16, 150)",
                                       "use, repeatable"}));
  EXPECT_EQ(*open.facts.fix, (LineFix{11, {0, 16, 0, 0, 0}, 0x1E00, 0x0400, "special 11 Door_Open(0, 16)", "use"}));
  // The limits belong to the special and come along with a successful fix; they do not replace it.
  EXPECT_EQ(raise.limits, (std::vector<LimitKind>{LimitKind::closeOpenDoor, LimitKind::monsters}));
  EXPECT_TRUE(open.limits.empty());
  EXPECT_FALSE(DoorMap(1, 0, false).facts(nullptr).facts.fix);
}

// Both masks are zero, so a scroller's flags pass through unchanged, the repeat bit included. The
// argument 64 is one unit a tic, counted in 64ths.
TEST(ScrollerFacts, OneUnitATicFlagsKept) {
  const LineFacts left = scrollerFacts(48), right = scrollerFacts(99);
  ASSERT_TRUE(left.fix);
  ASSERT_TRUE(right.fix);
  EXPECT_EQ(*left.fix, (LineFix{100, {64, 0, 0, 0, 0}, 0, 0, "special 100 Scroll_Texture_Left(64)", ""}));
  EXPECT_EQ(*right.fix, (LineFix{101, {64, 0, 0, 0, 0}, 0, 0, "special 101 Scroll_Texture_Right(64)", ""}));
  EXPECT_EQ(fixedFlags(*left.fix, 0x0221), 0x0221);
  EXPECT_FALSE(scrollerFacts(47).fix);
}

// The line starts with a distinct value in each index field, so a stray write or a swap would
// show. Flags 0x1205 lose 0x1200 through the mask and gain 0x0600, giving 0x0605; the low bits
// 0x0005 survive.
TEST(ApplyLineFix, SpecialArgsAndFlagsOnly) {
  HexenLinedef line;
  line.v1 = 3;
  line.v2 = 4;
  line.flags = 0x1205;
  line.special = 12;
  line.args = {9, 35, 75, 0, 0};
  line.frontSide = 8;
  line.backSide = 9;
  applyLineFix(LineFix{13, {9, 35, 0, 1, 0}, 0x1E00, 0x0600, "", ""}, line);
  EXPECT_EQ(line.special, 13);
  EXPECT_EQ(line.args, (std::array<std::uint8_t, 5>{9, 35, 0, 1, 0}));
  EXPECT_EQ(line.flags, 0x0605);
  EXPECT_EQ(line.v1, 3);
  EXPECT_EQ(line.v2, 4);
  EXPECT_EQ(line.frontSide, 8);
  EXPECT_EQ(line.backSide, 9);
}

// Map 8 of episodes 1 to 5 has a boss death; maps 7 and 9 and episode 6 give an empty result.
// Episode 1 is the exception in that the other monsters are not killed.
TEST(BossDeath, MapEightOfEachEpisode) {
  const struct {
    HereticMap map;
    std::int16_t boss;  // 0: none
    bool killsOthers;
  } cases[] = {
      {{1, 8}, 6, false}, {{2, 8}, 9, true}, {{3, 8}, 7, true}, {{4, 8}, 6, true},
      {{5, 8}, 9, true},  {{1, 7}, 0, false}, {{1, 9}, 0, false}, {{6, 8}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hereticMapName(c.map));
    const auto death = bossDeath(c.map);
    // Whether there is a result is settled first, so that the fields below are read just when it
    // holds a value.
    ASSERT_EQ(death.has_value(), c.boss != 0);
    if (!death) continue;
    EXPECT_EQ(death->bossThing, c.boss);
    EXPECT_EQ(death->killsOthers, c.killsOthers);
  }
}

// The kind decides which rules a line goes through, so a special must land in one group. Specials
// without an action, zero and negative values give no kind at all.
TEST(LineFixKind, EachSpecialItsKind) {
  for (int s : {11, 51, 52, 105}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::exit) << s;
  for (int s : {26, 27, 28, 32, 33, 34}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::keyDoor) << s;
  for (int s : {48, 99}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::scroller) << s;
  for (int s : {7, 8, 106, 107}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::stairs) << s;
  for (int s : {1, 31}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::manualDoor) << s;
  for (int s : {39, 97}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::teleport) << s;
  // 16 kolvard translates and 9 it leaves untranslated; neither has a Hexen record.
  for (int s : {2, 10, 12, 16, 46, 100, 104}) EXPECT_EQ(lineFixKind(static_cast<std::int16_t>(s)), FixKind::lineSpecial) << s;
  for (int s : {0, 9, 17, 40, 108, -1}) EXPECT_FALSE(lineFixKind(static_cast<std::int16_t>(s))) << s;
}

// Secrets and winds keep their number. Currents are renumbered by direction and strength: 5
// becomes slow, 10 medium, and 25, 30 and 35 all become fast. Lights, damage, timed doors and ice
// get no Hexen special and carry a reason instead.
TEST(SectorFacts, RestoredMappedOrListed) {
  const struct {
    std::int16_t heretic;
    std::optional<std::int16_t> hexen;
    const char* what;  // what Heretic did
    const char* text;  // the Hexen special, or the reason there is none
  } cases[] = {
      {9, 9, "secret", "sector special 9 (secret)"},
      {40, 40, "wind east, weak", "sector special 40 (wind)"},
      {45, 45, "wind north, strong", "sector special 45 (wind)"},
      {51, 51, "wind west, strong", "sector special 51 (wind)"},
      {20, 204, "current east, 5 x 2048", "sector special 204 (current east, slow)"},
      {22, 206, "current east, 25 x 2048", "sector special 206 (current east, fast)"},
      {23, 206, "current east, 30 x 2048", "sector special 206 (current east, fast)"},
      {24, 206, "current east, 35 x 2048", "sector special 206 (current east, fast)"},
      {25, 201, "current north, 5 x 2048", "sector special 201 (current north, slow)"},
      {27, 203, "current north, 25 x 2048", "sector special 203 (current north, fast)"},
      {29, 203, "current north, 35 x 2048", "sector special 203 (current north, fast)"},
      {30, 207, "current south, 5 x 2048", "sector special 207 (current south, slow)"},
      {31, 208, "current south, 10 x 2048", "sector special 208 (current south, medium)"},
      {34, 209, "current south, 35 x 2048", "sector special 209 (current south, fast)"},
      {35, 210, "current west, 5 x 2048", "sector special 210 (current west, slow)"},
      {37, 212, "current west, 25 x 2048", "sector special 212 (current west, fast)"},
      {38, 212, "current west, 30 x 2048", "sector special 212 (current west, fast)"},
      {39, 212, "current west, 35 x 2048", "sector special 212 (current west, fast)"},
      {1, std::nullopt, "flickering light", "Hexen has no sector special for this light"},
      {4, std::nullopt, "fast strobe, scroll east, lava damage", "Hexen damages only on lava flat X_001, not by sector special"},
      {5, std::nullopt, "lava damage, weak", "Hexen damages only on lava flat X_001, not by sector special"},
      {7, std::nullopt, "sludge damage", "Hexen damages only on lava flat X_001, not by sector special"},
      {8, std::nullopt, "glowing light", "Hexen has no sector special for this light"},
      {10, std::nullopt, "door closes after 30 s", "Hexen has no timed door sector special"},
      {11, std::nullopt, "damage and exit", "Hexen has no damage-and-exit sector special"},
      {15, std::nullopt, "low friction (ice)", "Hexen's ice comes from flat F_033, not by sector special"},
      {16, std::nullopt, "lava damage, strong", "Hexen damages only on lava flat X_001, not by sector special"},
      {6, std::nullopt, "not a Heretic sector special", "Hexen stops the game on an unknown sector special"},
      {52, std::nullopt, "not a Heretic sector special", "Hexen stops the game on an unknown sector special"},
  };
  for (const auto& c : cases) {
    const SectorFacts facts = sectorFacts(c.heretic);
    EXPECT_EQ(facts.hexenSpecial, c.hexen) << c.heretic;
    EXPECT_EQ(facts.heretic, c.what) << c.heretic;
    // The last column is read in two ways: as the Hexen description when there is a special,
    // otherwise as the reason.
    EXPECT_EQ(c.hexen ? facts.hexen : facts.reason, c.text) << c.heretic;
  }
  // Hexen's fast current pushes at 25, so a Heretic current of 35 is weakened and the note says
  // so. At 25 both games agree and no note is added.
  EXPECT_EQ(sectorFacts(24).notes, std::vector<std::string>{"Hexen pushes at 25 x 2048, Heretic at 35 x 2048"});
  EXPECT_TRUE(sectorFacts(22).notes.empty());
}

// Bits 0x0100, 0x0200 and 0x0400 admit a thing to single player, cooperative and deathmatch games.
// Heretic's multiplayer bit 0x0010 means dormant in Hexen, so it has to be cleared: 0x04F7 loses
// 0x0010 and gains 0x0200, giving 0x06E7. For a key 0x0400 goes as well, giving 0x02E7. Starts
// keep kolvard's options.
TEST(ThingFacts, GameModesAsHereticSpawns) {
  const struct {
    const char* what;
    std::int16_t type, hereticOptions, kolvardOptions, fixed;
  } cases[] = {
      {"an ordinary thing joins deathmatch", 2001, 0x0007, 0x03E7, 0x07E7},
      {"an ambush monster", 66, 0x000F, 0x03EF, 0x07EF},
      {"multiplayer only: every multiplayer game, awake", 66, 0x0017, 0x04F7, 0x06E7},
      {"a key stays out of deathmatch", 79, 0x0007, 0x03E7, 0x03E7},
      {"a multiplayer-only key: cooperative only", 80, 0x0017, 0x04F7, 0x02E7},
      {"Heretic ignores bit 0x0400", 2001, 0x0407, 0x04E7, 0x07E7},
      {"a key with bit 0x0400", 73, 0x0407, 0x04E7, 0x03E7},
      {"a player start: options unread", 1, 0x0007, 0x03E7, 0x03E7},
      {"a multiplayer-only player start", 4, 0x0017, 0x04F7, 0x04F7},
      {"a deathmatch start", 11, 0x0007, 0x03E7, 0x03E7},
  };
  for (const auto& c : cases) {
    const ThingFacts facts = thingFacts(HereticThing{0, 0, 0, c.type, c.hereticOptions});
    EXPECT_EQ(fixedOptions(facts, c.kolvardOptions), c.fixed) << c.what;
  }
}

TEST(MapFacts, OneMapAllKinds) {
  testing::MapBuilder m;
  const std::int16_t room = m.room(0, 0, 256, 256);
  // The room is sector 0 and the one added next is sector 1, so the order of these calls fixes the
  // indices used below.
  m.sectors[static_cast<std::size_t>(room)].special = 9;
  m.sector("FLOOR00", "FLAT504", 0, 5);
  m.linedefs[0].special = 11;
  m.linedefs[1].special = 26;
  m.linedefs[1].backSide = m.side(1);  // the door: the second sector behind the wall
  m.linedefs[2].special = 48;
  m.linedefs[3].special = 8;  // tag 0: no fix
  m.thing(10, 10, 2001);
  m.thing(20, 20, 79);
  testing::Bytes v = testing::pack(m.vertexes), l = testing::pack(m.linedefs), sd = testing::pack(m.sidedefs),
                 se = testing::pack(m.sectors);
  const MapGeometry g = buildMapGeometry({v, l, sd, se});
  const auto markers = names({"E1M1", "E1M2"});
  // One converted record for each of the four Heretic lines, matched by index. The door's record
  // has tag 1, yet the expected fix has tag 0.
  std::vector<HexenLinedef> converted(4);
  converted[1].special = 12;  // kolvard's manual door
  converted[1].args = {1, 35, 75, 0, 0};
  const KeyLocks locks = keyLocks(tablesFrom("[THINGS]\n79=8030\n"));
  // The geometry and the locks go in as pointers, so both must outlive the call to mapFacts.
  MapFactsInput input;
  input.marker = makeName("E1M1");
  input.markers = markers;
  input.heretic = &g;
  input.things = m.things;
  input.converted = converted;
  input.locks = &locks;
  const MapFacts facts = mapFacts(input);
  ASSERT_EQ(facts.lines.size(), 4u);
  EXPECT_EQ(facts.lines[0].facts.fix->text, "special 74 Teleport_NewMap(2, 0)");
  EXPECT_EQ(facts.lines[1].facts.fix->text, "special 13 Door_LockedRaise(0, 16, 150, 1)");
  EXPECT_EQ(facts.lines[2].facts.fix->text, "special 100 Scroll_Texture_Left(64)");
  EXPECT_EQ(facts.lines[3].facts.reason, "tag 0 names every untagged sector");
  ASSERT_EQ(facts.sectors.size(), 2u);
  EXPECT_EQ(facts.sectors[0].hexenSpecial, 9);
  EXPECT_EQ(facts.sectors[1].reason, "Hexen damages only on lava flat X_001, not by sector special");
  // Things are listed when their options change. Thing 0 gains the deathmatch bit 0x0400, from
  // 0x03E7 to 0x07E7, while the key would end at the 0x03E7 it already has.
  ASSERT_EQ(facts.things.size(), 1u);  // the key keeps kolvard's options
  EXPECT_EQ(facts.things[0].thing, 0);
  EXPECT_EQ(facts.things[0].from, 0x03E7);
  EXPECT_EQ(facts.things[0].to, 0x07E7);
}

}  // namespace
}  // namespace kolvard
