/*
 * Checks planStairs on small maps built in memory: which lines with Heretic specials 7, 8, 106 and
 * 107 become Hexen's special 27, which sectors become steps with sector specials 26 and 27, and
 * what reason is given when a line gets no fix. Each test adds sectors first, then links, then
 * stair lines, because links name sectors by number and a line's own number is its place in that
 * order. The lists are packed into map lumps, turned into geometry and planned. A refused line
 * must also leave no steps of its own behind.
 */
#include "facts/stairs.h"

#include <gtest/gtest.h>

#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::MapBuilder;
using testing::pack;

// Sectors 0..n-1 with the given floor flats and tags; links are two-sided
// lines front -> back.
struct Stairs {
  MapBuilder m;
  Stairs(std::initializer_list<std::pair<const char*, std::int16_t>> sectors) {
    for (const auto& [flat, tag] : sectors) m.sector(flat, "FLAT504", tag);
  }
  Stairs& link(std::int16_t front, std::int16_t back) {
    const auto x = static_cast<std::int16_t>(64 * m.linedefs.size());
    m.line(m.vertex(x, 0), m.vertex(x, 64), m.side(front), m.side(back));
    return *this;
  }
  Stairs& stairLine(std::int16_t special, std::int16_t tag) {
    const auto x = static_cast<std::int16_t>(64 * m.linedefs.size());
    // The front is sector 0 whatever the tag, and -1 leaves out the back side, so a stair line
    // never links two sectors itself.
    m.line(m.vertex(x, 0), m.vertex(x, 64), m.side(0), -1, special, tag);
    return *this;
  }
  // With no floors given, the flats stored in the map's own sectors are compared. Otherwise the
  // converted names passed here decide what Hexen would do.
  StairPlan plan(std::span<const LumpName> floors = {}) const {
    const auto v = pack(m.vertexes), l = pack(m.linedefs), sd = pack(m.sidedefs), se = pack(m.sectors);
    return planStairs(buildMapGeometry({v, l, sd, se}), floors);
  }
};

TEST(PlanStairs, HereticsChainBecomesAlternatingSteps) {
  const struct {
    std::int16_t special;
    // The tag is the first argument. Specials 7 and 8 expect 8 as the third argument, 106 and 107
    // expect 16; the "use" pair, 7 and 107, also differs from the "cross" pair in the 0x0400
    // value.
    LineFix fix;
  } cases[] = {
      {7, {27, {5, 8, 8, 0, 0}, 0x1E00, 0x0400, "special 27 Stairs_BuildUp(5, 8, 8, 0, 0)", "use"}},
      {8, {27, {5, 8, 8, 0, 0}, 0x1E00, 0x0000, "special 27 Stairs_BuildUp(5, 8, 8, 0, 0)", "cross"}},
      {106, {27, {5, 8, 16, 0, 0}, 0x1E00, 0x0000, "special 27 Stairs_BuildUp(5, 8, 16, 0, 0)", "cross"}},
      {107, {27, {5, 8, 16, 0, 0}, 0x1E00, 0x0400, "special 27 Stairs_BuildUp(5, 8, 16, 0, 0)", "use"}},
  };
  for (const auto& c : cases) {
    Stairs s{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 0}, {"FLOOR01", 0}, {"FLOOR03", 0}};
    s.link(0, 1).link(1, 2).link(2, 3).link(3, 4).stairLine(c.special, 5);
    const StairPlan plan = s.plan();
    ASSERT_EQ(plan.lines.size(), 1u);
    const StairLine& line = plan.lines[0];
    EXPECT_EQ(line.line, 4);
    ASSERT_TRUE(line.facts.fix) << line.facts.reason;
    EXPECT_EQ(*line.facts.fix, c.fix) << c.special;
    ASSERT_TRUE(line.chains);
    // Sector 4 is linked from sector 3 but has FLOOR03, so the chain stops before it.
    EXPECT_EQ(*line.chains, (std::vector<std::vector<std::int64_t>>{{0, 1, 2, 3}}));
    // The first step, sector 0, is in the chain but gets no entry here. The sectors after it
    // alternate, starting with 26.
    EXPECT_EQ(plan.steps, (std::vector<StairStep>{{1, 26}, {2, 27}, {3, 26}}));
  }
}

TEST(PlanStairs, WhatEndsOrBreaksAChain) {
  const struct {
    const char* what;
    // Held by value: link and stairLine return a reference to the temporary they are chained on,
    // which is copied into the row before it dies.
    Stairs stairs;
    std::vector<StairStep> steps;
    const char* reason;  // of the first stair line; empty: fixed
  } cases[] = {
      {"a back sector with another flat ends the chain",
       Stairs{{"FLOOR01", 5}, {"FLOOR02", 0}}.link(0, 1).stairLine(8, 5), {}, ""},
      {"a line whose back is the current step leads nowhere",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}}.link(1, 0).stairLine(8, 5), {}, ""},
      {"a chain that runs back into itself stops there",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}}.link(0, 1).link(1, 0).stairLine(8, 5), {{1, 26}}, ""},
      {"two lines to one next step are one step",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}}.link(0, 1).link(0, 1).stairLine(8, 5), {{1, 26}}, ""},
      {"a step with two next steps",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 0}}.link(0, 1).link(0, 2).stairLine(8, 5), {},
       "sector 0 has two next steps: sector 1 and sector 2"},
      {"a tagged sector that is a step of another tagged sector",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 5}}.link(0, 1).stairLine(8, 5), {},
       "sector 1 is a step of the stairs from sector 0 and a first step itself"},
      {"one step in the stairs of two tags",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 6}}.link(0, 1).link(2, 1).stairLine(8, 5).stairLine(8, 6),
       {}, "sector 1 is a step of the stairs tagged 5 and 6"},
      {"a step whose own special Hexen keeps",
       [] {
         Stairs s{{"FLOOR01", 5}, {"FLOOR01", 0}};
         s.m.sectors[1].special = 9;
         // The lambda's deduced return type drops the reference, so the local map is copied out
         // rather than left dangling.
         return s.link(0, 1).stairLine(8, 5);
       }(),
       {}, "step sector 1 keeps its own sector special 9 (secret)"},
      {"tag 0", Stairs{{"FLOOR01", 0}, {"FLOOR01", 0}}.link(0, 1).stairLine(8, 0), {},
       "tag 0 names every untagged sector"},
      {"a tag above 255", Stairs{{"FLOOR01", 300}, {"FLOOR01", 0}}.link(0, 1).stairLine(8, 300), {},
       "tag 300 does not fit Hexen's byte argument"},
      {"Hexen compares every step with the last tagged sector's flat",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR02", 5}, {"FLOOR02", 0}}.link(0, 1).link(2, 3).stairLine(8, 5),
       {}, "Hexen's stair builder would not reach sector 1"},
      {"Hexen goes both ways through a line Heretic takes one way only",
       Stairs{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 0}, {"FLOOR01", 0}, {"FLOOR01", 0}}
           .link(0, 1)
           .link(1, 2)
           .link(2, 3)
           .link(3, 4)
           .link(4, 1)  // Heretic stops here: sector 1 is already moving
           .stairLine(8, 5),
       {}, "Hexen's stair builder would raise sector 4 at another step"},
  };
  for (const auto& c : cases) {
    const StairPlan plan = c.stairs.plan();
    // Guards the lines[0] reads below. A failure here leaves the whole test, so the later cases do
    // not run.
    ASSERT_FALSE(plan.lines.empty()) << c.what;
    EXPECT_EQ(plan.lines[0].facts.reason, c.reason) << c.what;
    // An empty reason string starts with its terminating zero, so a fix is expected exactly when
    // no reason is given.
    EXPECT_EQ(plan.lines[0].facts.fix.has_value(), *c.reason == 0) << c.what;
    EXPECT_EQ(plan.steps, c.steps) << c.what;
  }
}

TEST(PlanStairs, LinesSharingATagShareTheSteps) {
  Stairs s{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 0}};
  // Both lines name tag 5 but build different heights. Each gets its own arguments, while sectors
  // 1 and 2 are listed once and not once per line.
  s.link(0, 1).link(1, 2).stairLine(7, 5).stairLine(106, 5);
  const StairPlan plan = s.plan();
  ASSERT_EQ(plan.lines.size(), 2u);
  EXPECT_EQ(plan.lines[0].facts.fix->args, (std::array<std::uint8_t, 5>{5, 8, 8, 0, 0}));
  EXPECT_EQ(plan.lines[1].facts.fix->args, (std::array<std::uint8_t, 5>{5, 8, 16, 0, 0}));
  EXPECT_EQ(plan.steps, (std::vector<StairStep>{{1, 26}, {2, 27}}));
}

TEST(PlanStairs, TheFirstStepsSpecialIsClearedByHexen) {
  Stairs s{{"FLOOR01", 5}, {"FLOOR01", 0}};
  // The same special 9 on a later step refuses the fix, as the table above shows. On the first
  // step it only adds a note.
  s.m.sectors[0].special = 9;
  s.link(0, 1).stairLine(8, 5);
  const StairPlan plan = s.plan();
  ASSERT_TRUE(plan.lines[0].facts.fix);
  EXPECT_EQ(plan.lines[0].facts.notes, std::vector<std::string>{"Hexen clears the secret of sector 0 when the stairs start"});
}

TEST(PlanStairs, HexenComparesTheConvertedFlats) {
  // Two Heretic flats that the table turns into one Hexen flat: Hexen's
  // builder, comparing the converted flats, walks into the other stairs.
  Stairs s{{"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR02", 6}, {"FLOOR02", 0}};
  // The link 3 -> 0 joins the two stairs. It does nothing while FLOOR02 and FLOOR01 differ, but
  // once the flats are equal Hexen can cross it backwards from sector 0 to sector 3.
  s.link(0, 1).link(2, 3).link(3, 0).stairLine(8, 5).stairLine(8, 6);
  EXPECT_TRUE(s.plan().lines[0].facts.fix);
  // One name for each of the four sectors, all equal, so flats no longer separate the two stairs.
  const std::vector<LumpName> floors(4, makeName("F_010"));
  const StairPlan plan = s.plan(floors);
  EXPECT_EQ(plan.lines[0].facts.reason, "Hexen's stair builder would also raise sector 3");
  ASSERT_TRUE(plan.lines[1].facts.fix);
  // Only the line tagged 5 is refused. Its step, sector 1, drops out, and sector 3 stays as the
  // step of the line tagged 6.
  EXPECT_EQ(plan.steps, (std::vector<StairStep>{{3, 26}}));
}


TEST(PlanStairs, NoMoreFirstStepsThanHexensStairQueueHolds) {
  // Hexen queues every tagged sector before it raises one, in a queue of 31.
  const struct {
    int tagged;
    const char* reason;
  } cases[] = {
      {31, ""},
      {32, "tag 5 names 32 sectors: Hexen's stair builder stops the game past 31"},
  };
  for (const auto& c : cases) {
    // There is no default constructor, so the empty braces call the initializer-list one with no
    // entries, and the map starts without sectors.
    Stairs s{};
    // The step comes first: Heretic's search goes on after a chain's last
    // step, so a step numbered past the tagged sectors would hide them.
    const auto step = s.m.sector("FLOOR01");
    for (int i = 0; i < c.tagged; ++i) s.m.sector("FLOOR01", "FLAT504", 5);
    // The step is sector 0 and the tagged sectors are 1 to c.tagged, so this chain runs from the
    // first tagged sector down to sector 0.
    s.link(1, step).stairLine(8, 5);
    const StairPlan plan = s.plan();
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0].facts.reason, c.reason) << c.tagged;
    // With 31 tagged sectors the single step is planned; with 32 the line is refused and no step
    // may remain.
    EXPECT_EQ(plan.steps.empty(), *c.reason != 0) << c.tagged;
  }
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

TEST(PlanStairs, ATaggedSectorHereticsSearchNeverReachesIsListed) {
  // Tagged 0 and 2; the stairs from 0 run 0 -> 1 -> 3, and Heretic's search
  // goes on after sector 3: sector 2 never builds in Heretic, Hexen would.
  using testing::MapBuilder;
  struct S {
    MapBuilder m;
  } s;
  for (const auto& [flat, tag] : std::initializer_list<std::pair<const char*, std::int16_t>>{
           {"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR01", 5}, {"FLOOR01", 0}, {"FLOOR03", 0}})
    s.m.sector(flat, "FLAT504", tag);
  auto link = [&](std::int16_t front, std::int16_t back) {
    const auto x = static_cast<std::int16_t>(64 * s.m.linedefs.size());
    s.m.line(s.m.vertex(x, 0), s.m.vertex(x, 64), s.m.side(front), s.m.side(back));
  };
  link(0, 1);
  link(1, 3);
  // Sector 4 has another flat, so sector 2 would be a first step with nothing after it. It still
  // has to be noticed as skipped.
  link(2, 4);
  const auto x = static_cast<std::int16_t>(64 * s.m.linedefs.size());
  s.m.line(s.m.vertex(x, 0), s.m.vertex(x, 64), s.m.side(0), -1, 8, 5);
  const auto v = testing::pack(s.m.vertexes), l = testing::pack(s.m.linedefs), sd = testing::pack(s.m.sidedefs),
             se = testing::pack(s.m.sectors);
  const StairPlan plan = planStairs(buildMapGeometry({v, l, sd, se}));
  ASSERT_EQ(plan.lines.size(), 1u);
  EXPECT_FALSE(plan.lines[0].facts.fix);
  // After the chain 0 -> 1 -> 3 the search looks from sector 4 on. Sector 2 lies below that, and
  // sector 4 has tag 0, so nothing more is found.
  EXPECT_EQ(plan.lines[0].facts.reason, "Heretic's search never reaches sector 2: it goes on after sector 3, the last "
                                        "step of the stairs before; Hexen would build it");
  EXPECT_TRUE(plan.steps.empty());
}

}  // namespace
}  // namespace kolvard
