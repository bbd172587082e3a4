#include "facts/line_actions.h"

#include <gtest/gtest.h>

#include <set>

#include "support/wad_builder.h"
#include "tables/tables.h"

namespace kolvard {
namespace {

// What a line does when it fires, in terms both games share: the action,
// the sectors it moves, where the plane or the light ends (on the map
// below), the first move's speed in eighths of a unit a tic, the wait at the
// top, the crush damage per 4 tics, the key, how it fires, whether it
// repeats.
struct Behaviour {
  std::string action;
  std::string sectors;  // "back" or "tag 7"
  int target = 0;
  int speed = 0;
  int wait = 0;
  int damage = 0;
  int lock = 0;
  std::string trigger;
  bool repeat = false;
  friend bool operator==(const Behaviour&, const Behaviour&) = default;
};

std::ostream& operator<<(std::ostream& out, const Behaviour& b) {
  return out << b.action << " " << b.sectors << " to " << b.target << " speed " << b.speed << " wait " << b.wait
             << " damage " << b.damage << " lock " << b.lock << " " << b.trigger << (b.repeat ? " repeat" : " once");
}

// The map: sector 1 (tag 7: floor 64, ceiling 192, light 100) between
// sector 0 (floor 0, ceiling 128, light 160) and sector 2 (floor 96,
// ceiling 256, light 200). Line 0 is a one-sided wall of sector 0; line 1
// leads from sector 0 into sector 1. A landing stands in sector 1.
constexpr int kOwnFloor = 64, kOwnCeiling = 192, kOwnLight = 100;
constexpr int kLowestNeighbourFloor = 0, kHighestNeighbourFloor = 96, kNextHigherFloor = 96;
constexpr int kLowestNeighbourCeiling = 128, kBrightestNeighbour = 200;
// The first tagged sector's brightest neighbour; the darkest of a sector
// and its neighbours (H/p_lights.c EV_LightTurnOn, EV_TurnTagLightsOff).
constexpr int kDarkest = 100;
constexpr int kDoorTop = kLowestNeighbourCeiling - 4;  // both games' doors

struct Fixture {
  testing::MapBuilder m;
  MapGeometry g;
  std::vector<HexenThing> converted;
  Fixture() {
    const auto v = [&](int x, int y) { return m.vertex(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); };
    const std::int16_t a = m.sector(), b = m.sector("FLOOR00", "FLAT504", 7), c = m.sector();
    m.sectors[0] = {0, 128, makeName("FLOOR00"), makeName("FLAT504"), 160, 0, 0};
    m.sectors[1] = {64, 192, makeName("FLOOR00"), makeName("FLAT504"), 100, 0, 7};
    m.sectors[2] = {96, 256, makeName("FLOOR00"), makeName("FLAT504"), 200, 0, 0};
    // Every front side on the right of its line, as the engines take it.
    m.line(v(0, 0), v(0, 64), m.side(a));                 // 0: the carrier, a wall of sector 0
    m.line(v(64, 64), v(64, 0), m.side(a), m.side(b));    // 1: into sector 1
    m.line(v(128, 64), v(128, 0), m.side(b), m.side(c));  // 2
    m.line(v(64, 0), v(0, 0), m.side(a));
    m.line(v(0, 64), v(64, 64), m.side(a));
    m.line(v(128, 0), v(64, 0), m.side(b));
    m.line(v(64, 64), v(128, 64), m.side(b));
    m.line(v(192, 0), v(128, 0), m.side(c));
    m.line(v(128, 64), v(192, 64), m.side(c));
    m.line(v(192, 64), v(192, 0), m.side(c));
    m.thing(96, 32, 14);
    HexenThing landing;
    landing.tid = 1;
    landing.type = 14;
    converted.push_back(landing);
  }
  void build() {
    testing::Bytes vx = testing::pack(m.vertexes), l = testing::pack(m.linedefs), sd = testing::pack(m.sidedefs),
                   se = testing::pack(m.sectors);
    g = buildMapGeometry({vx, l, sd, se});
  }
};

// ---- Heretic, from choco src/heretic -----------------------------------

enum class Target {
  none, doorTop, ownFloor, lowestFloor, highestFloor, nextHigherFloor, lowestCeilingCapped, plus24, plus32,
  floorPlus8, crushFloor, light255, light35, brightest, darkest, highestPlus8,
};

int evaluate(Target t) {
  switch (t) {
    case Target::none: return 0;
    case Target::doorTop: return kDoorTop;
    case Target::ownFloor: return kOwnFloor;
    case Target::lowestFloor: return std::min(kLowestNeighbourFloor, kOwnFloor);
    case Target::highestFloor: return kHighestNeighbourFloor;
    case Target::nextHigherFloor: return kNextHigherFloor;
    case Target::lowestCeilingCapped: return std::min(kLowestNeighbourCeiling, kOwnCeiling);
    case Target::plus24: return kOwnFloor + 24;
    case Target::plus32: return kOwnFloor + 32;
    case Target::floorPlus8: return kOwnFloor + 8;
    case Target::crushFloor: return std::min(kLowestNeighbourCeiling, kOwnCeiling) - 8;  // raiseFloorCrush
    case Target::light255: return 255;
    case Target::light35: return 35;
    case Target::brightest: return kBrightestNeighbour;
    case Target::darkest: return kDarkest;
    case Target::highestPlus8: return kHighestNeighbourFloor + 8;  // turboLower
  }
  return 0;
}

struct HereticRow {
  int special;
  const char* trigger;
  bool repeat;
  const char* action;
  bool back;  // the manual doors; the others act on the tag
  Target target;
  int speed;  // eighths: VDOORSPEED 16, FLOORSPEED 8, PLATSPEED * 4 32, PLATSPEED / 2 4
  int wait;
  int damage;
  int key;  // 0 none, 1 blue, 2 yellow, 3 green
};

// Heretic's P_CrossSpecialLine (cross), P_UseSpecialLine (use),
// P_ShootSpecialLine (shoot) and the EV_ functions they call.
const HereticRow kHeretic[] = {
    {1, "use", true, "door raise", true, Target::doorTop, 16, 150, 0, 0},
    {2, "cross", false, "door open", false, Target::doorTop, 16, 0, 0, 0},
    {3, "cross", false, "door close", false, Target::ownFloor, 16, 0, 0, 0},
    {4, "cross", false, "door raise", false, Target::doorTop, 16, 150, 0, 0},
    {5, "cross", false, "floor", false, Target::lowestCeilingCapped, 8, 0, 0, 0},
    {6, "cross", false, "crusher", false, Target::floorPlus8, 16, 0, 10, 0},
    {10, "cross", false, "lift", false, Target::lowestFloor, 32, 105, 0, 0},
    {12, "cross", false, "light", false, Target::brightest, 0, 0, 0, 0},
    {13, "cross", false, "light", false, Target::light255, 0, 0, 0, 0},
    {14, "use", false, "floor", false, Target::plus32, 4, 0, 0, 0},
    {15, "use", false, "floor", false, Target::plus24, 4, 0, 0, 0},
    {18, "use", false, "floor", false, Target::nextHigherFloor, 8, 0, 0, 0},
    {19, "cross", false, "floor", false, Target::highestFloor, 8, 0, 0, 0},
    {20, "use", false, "floor", false, Target::nextHigherFloor, 4, 0, 0, 0},
    {21, "use", false, "lift", false, Target::lowestFloor, 32, 105, 0, 0},
    {22, "cross", false, "floor", false, Target::nextHigherFloor, 4, 0, 0, 0},
    {23, "use", false, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {24, "shoot", false, "floor", false, Target::lowestCeilingCapped, 8, 0, 0, 0},
    {25, "cross", false, "crusher", false, Target::floorPlus8, 8, 0, 10, 0},
    {26, "use", true, "door raise", true, Target::doorTop, 16, 150, 0, 1},
    {27, "use", true, "door raise", true, Target::doorTop, 16, 150, 0, 2},
    {28, "use", true, "door raise", true, Target::doorTop, 16, 150, 0, 3},
    {29, "use", false, "door raise", false, Target::doorTop, 16, 150, 0, 0},
    {31, "use", false, "door open", true, Target::doorTop, 16, 0, 0, 0},
    {32, "use", false, "door open", true, Target::doorTop, 16, 0, 0, 1},
    {33, "use", false, "door open", true, Target::doorTop, 16, 0, 0, 3},
    {34, "use", false, "door open", true, Target::doorTop, 16, 0, 0, 2},
    {35, "cross", false, "light", false, Target::light35, 0, 0, 0, 0},
    {36, "cross", false, "floor", false, Target::highestPlus8, 32, 0, 0, 0},
    {37, "cross", false, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {38, "cross", false, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {39, "cross", false, "teleport", false, Target::none, 0, 0, 0, 0},
    {41, "use", false, "ceiling", false, Target::ownFloor, 8, 0, 0, 0},
    {42, "use", true, "door close", false, Target::ownFloor, 16, 0, 0, 0},
    {44, "cross", false, "ceiling", false, Target::floorPlus8, 8, 0, 0, 0},  // lowerAndCrush: crush false
    {45, "use", true, "floor", false, Target::highestFloor, 8, 0, 0, 0},
    {46, "shoot", true, "door open", false, Target::doorTop, 16, 0, 0, 0},
    {47, "shoot", false, "floor", false, Target::nextHigherFloor, 4, 0, 0, 0},
    {49, "use", false, "ceiling", false, Target::floorPlus8, 8, 0, 0, 0},
    {50, "use", false, "door close", false, Target::ownFloor, 16, 0, 0, 0},
    {55, "use", false, "floor crusher", false, Target::crushFloor, 8, 0, 10, 0},
    {56, "cross", false, "floor crusher", false, Target::crushFloor, 8, 0, 10, 0},
    {57, "cross", false, "crush stop", false, Target::none, 0, 0, 0, 0},
    {58, "cross", false, "floor", false, Target::plus24, 8, 0, 0, 0},
    {59, "cross", false, "floor", false, Target::plus24, 8, 0, 0, 0},
    {60, "use", true, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {61, "use", true, "door open", false, Target::doorTop, 16, 0, 0, 0},
    {62, "use", true, "lift", false, Target::lowestFloor, 32, 105, 0, 0},
    {63, "use", true, "door raise", false, Target::doorTop, 16, 150, 0, 0},
    {64, "use", true, "floor", false, Target::lowestCeilingCapped, 8, 0, 0, 0},
    {65, "use", true, "floor crusher", false, Target::crushFloor, 8, 0, 10, 0},
    {66, "use", true, "floor", false, Target::plus24, 4, 0, 0, 0},
    {67, "use", true, "floor", false, Target::plus32, 4, 0, 0, 0},
    {68, "use", true, "floor", false, Target::nextHigherFloor, 4, 0, 0, 0},
    {69, "use", true, "floor", false, Target::nextHigherFloor, 8, 0, 0, 0},
    {71, "use", false, "floor", false, Target::highestPlus8, 32, 0, 0, 0},
    {72, "cross", true, "ceiling", false, Target::floorPlus8, 8, 0, 0, 0},
    {73, "cross", true, "crusher", false, Target::floorPlus8, 8, 0, 10, 0},
    {74, "cross", true, "crush stop", false, Target::none, 0, 0, 0, 0},
    {75, "cross", true, "door close", false, Target::ownFloor, 16, 0, 0, 0},
    {77, "cross", true, "crusher", false, Target::floorPlus8, 16, 0, 10, 0},
    {79, "cross", true, "light", false, Target::light35, 0, 0, 0, 0},
    {80, "cross", true, "light", false, Target::brightest, 0, 0, 0, 0},
    {81, "cross", true, "light", false, Target::light255, 0, 0, 0, 0},
    {82, "cross", true, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {83, "cross", true, "floor", false, Target::highestFloor, 8, 0, 0, 0},
    {84, "cross", true, "floor", false, Target::lowestFloor, 8, 0, 0, 0},
    {86, "cross", true, "door open", false, Target::doorTop, 16, 0, 0, 0},
    {88, "cross", true, "lift", false, Target::lowestFloor, 32, 105, 0, 0},
    {90, "cross", true, "door raise", false, Target::doorTop, 16, 150, 0, 0},
    {91, "cross", true, "floor", false, Target::lowestCeilingCapped, 8, 0, 0, 0},
    {92, "cross", true, "floor", false, Target::plus24, 8, 0, 0, 0},
    {93, "cross", true, "floor", false, Target::plus24, 8, 0, 0, 0},
    {94, "cross", true, "floor crusher", false, Target::crushFloor, 8, 0, 10, 0},
    {95, "cross", true, "floor", false, Target::nextHigherFloor, 4, 0, 0, 0},
    {97, "cross", true, "teleport", false, Target::none, 0, 0, 0, 0},
    {100, "cross", true, "door raise", false, Target::doorTop, 48, 150, 0, 0},  // VDOORSPEED * 3
    {101, "use", false, "floor", false, Target::lowestCeilingCapped, 8, 0, 0, 0},
    {102, "use", false, "floor", false, Target::highestFloor, 8, 0, 0, 0},
    {103, "use", false, "door open", false, Target::doorTop, 16, 0, 0, 0},
    {104, "cross", false, "light", false, Target::darkest, 0, 0, 0, 0},
};

Behaviour heretic(const HereticRow& r, const KeyLocks& locks) {
  int lock = 0;
  if (r.key) lock = *locks.byColour[static_cast<std::size_t>(r.key - 1)].lock;
  return {r.action, r.back ? "back" : "tag 7", evaluate(r.target), r.speed, r.wait, r.damage, lock, r.trigger, r.repeat};
}

// ---- Hexen, from choco src/hexen: what a record does ------------------

Behaviour hexen(const HexenLinedef& l) {
  Behaviour b;
  const auto& a = l.args;
  const std::uint16_t flags = static_cast<std::uint16_t>(l.flags);
  // X/p_spec.c P_ActivateLine: the activation in bits 10-12, the repeat bit.
  const int activation = (flags & 0x1C00) >> 10;
  b.trigger = activation == 0 ? "cross" : activation == 1 ? "use" : activation == 3 ? "shoot" : "other";
  b.repeat = (flags & 0x0200) != 0;
  b.sectors = "tag " + std::to_string(a[0]);
  auto door = [&](const char* action, int target) {
    // Door_Open, Door_Raise, Door_LockedRaise with tag 0 act on the back
    // sector (X/p_doors.c EV_VerticalDoor); speed arg2 / 8.
    b.action = action;
    if (a[0] == 0) b.sectors = "back";
    b.target = target;
    b.speed = a[1];
  };
  switch (l.special) {
    case 10: b.action = "door close"; b.target = kOwnFloor; b.speed = a[1]; break;
    case 11: door("door open", kDoorTop); break;
    case 12: door("door raise", kDoorTop); b.wait = a[2]; break;
    case 13:
      // With delay 0 the wait count passes 0 and the door never closes
      // (X/p_doors.c T_VerticalDoor).
      door(a[2] == 0 ? "door open" : "door raise", kDoorTop);
      b.wait = a[2];
      b.lock = a[3];
      break;
    // X/p_floor.c EV_DoFloor.
    case 20: b.action = "floor"; b.target = kOwnFloor - a[2]; b.speed = a[1]; break;
    case 21: b.action = "floor"; b.target = std::min(kLowestNeighbourFloor, kOwnFloor); b.speed = a[1]; break;
    case 22: b.action = "floor"; b.target = kHighestNeighbourFloor; b.speed = a[1]; break;
    case 23: b.action = "floor"; b.target = kOwnFloor + a[2]; b.speed = a[1]; break;
    case 24: b.action = "floor"; b.target = std::min(kLowestNeighbourCeiling, kOwnCeiling); b.speed = a[1]; break;
    case 25: b.action = "floor"; b.target = kNextHigherFloor; b.speed = a[1]; break;
    case 28: b.action = "floor crusher"; b.target = kOwnCeiling - 8; b.speed = a[1]; b.damage = a[2]; break;
    // X/p_ceilng.c EV_DoCeiling.
    case 40: b.action = "ceiling"; b.target = kOwnCeiling - a[2]; b.speed = a[1]; break;
    case 42: b.action = "crusher"; b.target = kOwnFloor + 8; b.speed = a[1]; b.damage = a[2]; break;
    case 43: b.action = "ceiling"; b.target = kOwnFloor + 8; b.speed = a[1]; b.damage = a[2]; break;
    case 44: b.action = "crush stop"; break;
    // X/p_plats.c EV_DoPlat: 63 goes down by arg4 x 8.
    case 63: b.action = "lift"; b.target = kOwnFloor - a[3] * 8; b.speed = a[1]; b.wait = a[2]; break;
    // X/p_telept.c EV_Teleport: the thing with the id.
    case 70: b.action = "teleport"; b.sectors = "tid " + std::to_string(a[0]); break;
    // X/p_lights.c EV_SpawnLight LITE_CHANGETOVALUE.
    case 112: b.action = "light"; b.target = a[1]; break;
    default: b.action = "special " + std::to_string(l.special); break;
  }
  return b;
}

TEST(LineSpecialBehaviour, EachFinishedRecordDoesWhatHereticDoes) {
  ConversionTables tables;
  parseConversionTables("[THINGS]\n79=8030\n80=8031\n73=8032\n", tables);
  const KeyLocks locks = keyLocks(tables);
  // What this map cannot give a record: the floor crushers stop below their
  // own ceiling, the turbo floors lie below their highest neighbour + 8.
  const std::set<int> none = {36, 55, 56, 65, 71, 94};
  for (const HereticRow& row : kHeretic) {
    SCOPED_TRACE("special " + std::to_string(row.special));
    Fixture f;
    f.m.linedefs[row.back ? 1 : 0].special = static_cast<std::int16_t>(row.special);
    if (!row.back) f.m.linedefs[0].tag = 7;
    f.build();
    const SpecialContext context(f.g, f.m.things, f.converted);
    const SpecialFacts facts = lineSpecialFacts(row.back ? 1 : 0, context, &locks);
    ASSERT_EQ(!facts.facts.fix, none.contains(row.special)) << facts.facts.reason;
    if (!facts.facts.fix) continue;
    HexenLinedef line;
    line.flags = f.m.linedefs[row.back ? 1 : 0].flags;
    applyLineFix(*facts.facts.fix, line);
    Behaviour want = heretic(row, locks);
    if (row.action == std::string("teleport")) want.sectors = "tid 1";  // the landing in sector 1
    EXPECT_EQ(hexen(line), want);
  }
}

TEST(LineSpecialBehaviour, FloorCrushersAndTurboFloorsWhereTheMapAllows) {
  // Sector 1's ceiling no higher than its neighbours', its floor above its
  // highest neighbour + 8: 28 and 20 then do what Heretic does.
  for (int special : {36, 55, 56, 65, 71, 94}) {
    SCOPED_TRACE("special " + std::to_string(special));
    Fixture f;
    f.m.sectors[1].ceilingHeight = 128;
    f.m.sectors[1].floorHeight = 120;
    f.m.linedefs[0].special = static_cast<std::int16_t>(special);
    f.m.linedefs[0].tag = 7;
    f.build();
    const SpecialContext context(f.g, f.m.things, f.converted);
    const SpecialFacts facts = lineSpecialFacts(0, context, nullptr);
    ASSERT_TRUE(facts.facts.fix) << facts.facts.reason;
    if (special == 36 || special == 71) {
      EXPECT_EQ(facts.facts.fix->special, 20);
      EXPECT_EQ(facts.facts.fix->args[2], 120 - (96 + 8));
      EXPECT_EQ(facts.facts.fix->args[1], 32);
    } else {
      EXPECT_EQ(facts.facts.fix->special, 28);
      EXPECT_EQ(facts.facts.fix->args, (std::array<std::uint8_t, 5>{7, 8, 10, 0, 0}));
    }
  }
}

TEST(LineSpecialBehaviour, RaiseToTheNextFloorNeedsAHigherNeighbour) {
  // Sector 1 as high as its highest neighbour: Heretic's floor stays, Hexen's
  // P_FindNextHighestFloor gives height 0.
  for (int special : {18, 20, 22, 47, 68, 69, 95}) {
    Fixture f;
    f.m.sectors[1].floorHeight = 96;
    f.m.linedefs[0].special = static_cast<std::int16_t>(special);
    f.m.linedefs[0].tag = 7;
    f.build();
    const SpecialContext context(f.g, f.m.things, f.converted);
    EXPECT_EQ(lineSpecialFacts(0, context, nullptr).facts.reason,
              "sector 1 has no higher neighbouring floor: Hexen's floor would drop to height 0, Heretic's stays")
        << special;
  }
  // The repeatable ones, used again at the top, differ so: listed.
  Fixture f;
  f.m.linedefs[0].special = 69;
  f.m.linedefs[0].tag = 7;
  f.build();
  const SpecialContext context(f.g, f.m.things, f.converted);
  EXPECT_EQ(lineSpecialFacts(0, context, nullptr).limits, std::vector<LimitKind>{LimitKind::nearestFloorTop});
}

TEST(LineSpecialBehaviour, ValuesTheTaggedSectorsMustShare) {
  // A second sector with tag 7 that drops otherwise: no one value fits.
  Fixture f;
  const std::int16_t other = f.m.sector();
  f.m.sectors[static_cast<std::size_t>(other)] = {32, 128, makeName("FLOOR00"), makeName("FLAT504"), 50, 0, 7};
  f.m.line(f.m.vertex(300, 64), f.m.vertex(300, 0), f.m.side(other), f.m.side(0));
  f.m.linedefs[0].tag = 7;
  for (int special : {10, 41, 104}) {
    f.m.linedefs[0].special = static_cast<std::int16_t>(special);
    f.build();
    const SpecialContext context(f.g, f.m.things, f.converted);
    const SpecialFacts facts = lineSpecialFacts(0, context, nullptr);
    EXPECT_FALSE(facts.facts.fix) << special;
    EXPECT_EQ(facts.facts.reason.rfind("the tagged sectors differ in", 0), 0u) << facts.facts.reason;
  }
  // 12 takes the first tagged sector's brightest neighbour for both.
  f.m.linedefs[0].special = 12;
  f.build();
  const SpecialContext context(f.g, f.m.things, f.converted);
  const SpecialFacts light = lineSpecialFacts(0, context, nullptr);
  ASSERT_TRUE(light.facts.fix);
  EXPECT_EQ(light.facts.fix->args[1], 200);
  // 57 stops one crusher in Hexen, every one of the tag in Heretic.
  f.m.linedefs[0].special = 57;
  f.build();
  const SpecialContext two(f.g, f.m.things, f.converted);
  EXPECT_EQ(lineSpecialFacts(0, two, nullptr).facts.reason, "tag 7 names 2 sectors; Hexen's Ceiling_CrushStop stops one");
}

TEST(LineSpecialBehaviour, TagsAByteCannotNameAndSpecialsWithoutARecord) {
  Fixture f;
  f.m.linedefs[0].special = 2;
  f.m.linedefs[0].tag = 300;
  f.build();
  const SpecialContext context(f.g, f.m.things, f.converted);
  EXPECT_EQ(lineSpecialFacts(0, context, nullptr).facts.reason, "tag 300 does not fit Hexen's byte argument");
  for (int special : {16, 30, 43, 53, 54, 70, 76, 87, 89, 96, 98}) {
    f.m.linedefs[0].special = static_cast<std::int16_t>(special);
    f.m.linedefs[0].tag = 7;
    f.build();
    const SpecialContext c(f.g, f.m.things, f.converted);
    const SpecialFacts facts = lineSpecialFacts(0, c, nullptr);
    EXPECT_FALSE(facts.facts.fix) << special;
    EXPECT_FALSE(facts.facts.reason.empty()) << special;
    const bool reopens = special == 16 || special == 76;
    EXPECT_EQ(facts.limits == std::vector<LimitKind>{LimitKind::reopeningDoor}, reopens) << special;
  }
}

TEST(LineSpecialBehaviour, WhatHexenCannotDoIsNamedPerLine) {
  const struct {
    int special;
    std::vector<LimitKind> limits;
  } cases[] = {
      {1, {LimitKind::closeOpenDoor, LimitKind::monsters}},
      {4, {LimitKind::monsters, LimitKind::usedUpOnFailure}},
      {46, {LimitKind::monsters}},
      {39, {LimitKind::monsters, LimitKind::usedUpOnFailure}},
      {97, {LimitKind::monsters}},
      {14, {LimitKind::flatChange}},  // a switch: Heretic clears it on success only
      {22, {LimitKind::flatChange, LimitKind::usedUpOnFailure}},
      {24, {LimitKind::usedUpOnFailure}},
      {73, {LimitKind::crushers}},
      {44, {LimitKind::slowOnThings, LimitKind::usedUpOnFailure}},
      {74, {LimitKind::crusherRestart}},
      {62, {LimitKind::valueAtStart}},
      {29, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.m.linedefs[c.special == 1 ? 1 : 0].special = static_cast<std::int16_t>(c.special);
    f.m.linedefs[0].tag = 7;
    f.build();
    const SpecialContext context(f.g, f.m.things, f.converted);
    const SpecialFacts facts = lineSpecialFacts(c.special == 1 ? 1 : 0, context, nullptr);
    ASSERT_TRUE(facts.facts.fix) << c.special << ": " << facts.facts.reason;
    EXPECT_EQ(facts.limits, c.limits) << c.special;
  }
}

TEST(TeleportFacts, TheLandingHereticsSearchFinds) {
  // Two sectors with tag 7; the landing stands in the second: Heretic looks
  // through every sector with the tag and finds it.
  Fixture f;
  f.m.sectors[1].tag = 0;
  f.m.sectors[0].tag = 7;
  f.m.sectors[2].tag = 7;
  f.m.things[0].x = 160;  // in sector 2
  f.m.thing(150, 40, 14);  // a second landing in sector 2, later in THINGS
  HexenThing second;
  second.tid = 2;
  second.type = 14;
  f.converted.push_back(second);
  f.m.linedefs[0].special = 97;
  f.m.linedefs[0].tag = 7;
  f.build();
  const SpecialContext context(f.g, f.m.things, f.converted);
  const SpecialFacts facts = lineSpecialFacts(0, context, nullptr);
  ASSERT_TRUE(facts.facts.fix) << facts.facts.reason;
  EXPECT_EQ(*facts.facts.fix, (LineFix{70, {1, 0, 0, 0, 0}, 0x1E00, 0x0200, "special 70 Teleport(1)", "cross, repeatable"}));

  // A landing whose id another thing shares is not aimed at.
  f.converted[1].tid = 1;
  const SpecialContext shared(f.g, f.m.things, f.converted);
  EXPECT_EQ(lineSpecialFacts(0, shared, nullptr).facts.reason, "the landing, thing 0, has no thing id of its own");
  // No landing in any sector of the tag.
  f.m.things[0].x = 32;
  f.m.things[1].x = 32;
  f.m.sectors[0].tag = 0;
  f.build();
  const SpecialContext none(f.g, f.m.things, f.converted);
  EXPECT_EQ(lineSpecialFacts(0, none, nullptr).facts.reason, "no landing stands in a sector with tag 7");
}

}  // namespace
}  // namespace kolvard
