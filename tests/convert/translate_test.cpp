/*
 * Compares the rules that turn Heretic line specials into Hexen ones with a table written out here
 * and with the reference document. The parsed table serves twice, once against findSpecialRule and
 * once against what translateSpecial writes into a linedef. The reference ties a special's trigger
 * and action to its rule's bits and first argument. Rules that take a door tag or a landing id are
 * checked only as table entries, because their argument depends on the map.
 */
#include "convert/translate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "support/conversion.h"

namespace kolvard {
namespace {

// Heretic special: Hexen special, arg1 source (t tag, d door tag, l landing
// tid), arg2, arg3, bits ORed into the flags.
const char* kExpected = R"(
1 12 d 35 75 0x1200   2 11 t 35 0 0   3 10 t 35 0 0   4 13 t 35 75 0   6 42 t 100 99 0
10 62 t 50 75 0   13 112 t 255 0 0   14 35 t 25 4 0x0400   15 35 t 25 3 0x0400
16 10 t 35 0 0   18 24 t 35 0 0x0400   19 21 t 25 0 0   20 24 t 35 0 0x0400
21 62 t 50 75 0x0400   22 24 t 35 0 0   23 21 t 25 0 0x0400   25 42 t 100 99 0
26 12 d 35 75 0x1200   27 12 d 35 75 0x1200   28 12 d 35 75 0x1200   29 13 t 35 75 0x0400
30 24 t 35 0 0   31 11 d 35 0 0x1200   32 11 d 35 0 0x1200   33 11 d 35 0 0x1200
34 11 d 35 0 0x1200   35 112 t 0 0 0   36 21 t 150 0 0   37 21 t 25 0 0   38 21 t 25 0 0
39 70 l 0 0 0   41 43 t 50 250 0x0400   42 10 t 35 0 0x0600   43 43 t 50 250 0x0600
44 42 t 100 99 0   45 21 t 25 0 0x0600   46 11 d 35 0 0x1200   47 24 t 35 0 0x0400
49 42 t 100 99 0x0400   50 10 t 35 0 0x0400   55 28 t 55 99 0x0400   56 28 t 55 99 0
57 44 t 0 0 0   58 35 t 25 3 0   59 35 t 25 3 0   60 21 t 25 0 0x0600   61 11 t 35 0 0x0600
62 62 t 50 75 0x0600   63 13 t 35 75 0x0600   65 28 t 55 99 0x0600   66 35 t 25 3 0x0600
67 35 t 25 4 0x0400   68 24 t 35 0 0x0400   69 24 t 35 0 0x0600   70 21 t 150 0 0x0600
71 21 t 150 0 0x0400   72 42 t 100 99 0x0200   73 42 t 100 99 0x0200   74 44 t 0 0 0x0200
75 10 t 35 0 0x0200   76 10 t 35 0 0x0200   77 42 t 100 99 0x0200   79 112 t 0 0 0x0200
81 112 t 255 0 0x0200   82 21 t 25 0 0x0200   83 21 t 25 0 0x0200   84 21 t 25 0 0x0200
86 11 t 35 0 0x0200   88 62 t 50 75 0x0200   90 13 t 35 75 0x0200   92 35 t 25 3 0x0200
93 35 t 25 3 0x0200   94 28 t 55 99 0x0200   95 24 t 35 0 0x0200   96 24 t 35 0 0x0200
97 70 l 0 0 0x0200   98 21 t 150 0 0x0200   100 11 t 200 0 0x0200   102 21 t 25 0 0x0400
103 11 t 35 0 0x0400
)";

// One row of kExpected without its Heretic number, which becomes the map key. Row "1 12 d 35 75
// 0x1200" gives hexen 12, source 'd', arg2 35, arg3 75 and bits 0x1200.
struct Expected {
  int hexen;
  char source;
  int arg2, arg3, bits;
};

// Reads groups of six separated by any whitespace, so line breaks in the table don't matter. A
// group that can't be read ends the loop and a repeated number overwrites the earlier row; both
// leave fewer entries, which the size check in the first test catches.
std::map<int, Expected> expectedTable() {
  std::map<int, Expected> table;
  std::istringstream in(kExpected);
  int heretic;
  Expected e;
  std::string bits;
  while (in >> heretic >> e.hexen >> e.source >> e.arg2 >> e.arg3 >> bits) {
    // Base 0 lets stoi take both "0x0400" and plain "0"; a decimal read from the stream would stop
    // at the x.
    e.bits = std::stoi(bits, nullptr, 0);
    table[heretic] = e;
  }
  return table;
}

TEST(SpecialTable, MatchesTheExpectedTableForEveryNumber) {
  const auto expected = expectedTable();
  ASSERT_EQ(expected.size(), 80u);
  // A second rule for the same number could hide behind the lookup below, so the rules are counted
  // as well.
  ASSERT_EQ(specialRules().size(), 80u);
  for (int n = -32768; n <= 32767; ++n) {
    const SpecialRule* rule = findSpecialRule(static_cast<std::int16_t>(n));
    auto it = expected.find(n);
    if (it == expected.end()) {
      ASSERT_EQ(rule, nullptr) << n;
      continue;
    }
    ASSERT_NE(rule, nullptr) << n;
    const Expected& e = it->second;
    EXPECT_EQ(rule->hexen, e.hexen) << n;
    const char source = rule->arg1 == ArgSource::tag ? 't' : rule->arg1 == ArgSource::doorTag ? 'd' : 'l';
    EXPECT_EQ(source, e.source) << n;
    EXPECT_EQ(rule->arg2, e.arg2) << n;
    EXPECT_EQ(rule->arg3, e.arg3) << n;
    EXPECT_EQ(rule->bits, e.bits) << n;
  }
}

// Heretic's line specials as data/reference lists them: number to trigger
// ("W1", "SR", "D1", ...) and action.
std::map<int, std::pair<std::string, std::string>> hereticLineSpecials() {
  std::map<int, std::pair<std::string, std::string>> specials;
  std::ifstream in(KOLVARD_REFERENCE_DIR "/heretic-line-actions.md");
  EXPECT_TRUE(in);
  for (std::string line; std::getline(in, line);) {
    // Keeps only rows with a digit after "| ", which skips headings and separator rows. The length
    // is tested first so that line[2] exists.
    if (line.size() < 4 || line[0] != '|' || line[2] < '0' || line[2] > '9') continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) {
      const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      // A blank cell has no first character to keep, and substr at npos would throw.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    if (cells.size() >= 3) specials[std::stoi(cells[0])] = {cells[1], cells[2]};
  }
  return specials;
}

// Where the Heretic trigger alone decides the activation, the rule follows
// it: lines walked over stay crossed (repeatable when WR), manual doors are
// pushed and name the sector behind them; teleports name a landing.
TEST(SpecialTable, FollowsHereticsTriggersAsTheReferenceListsThem) {
  const auto heretic = hereticLineSpecials();
  // A reference file that can't be opened leaves the map empty; the parser only records that
  // failure, and this check stops the test.
  ASSERT_GT(heretic.size(), 80u);
  for (const SpecialRule& rule : specialRules()) {
    SCOPED_TRACE(rule.heretic);
    const auto it = heretic.find(rule.heretic);
    ASSERT_NE(it, heretic.end()) << "not a Heretic special";
    const auto& [trigger, action] = it->second;
    if (trigger == "W1") {
      EXPECT_EQ(rule.bits, 0);
    }
    if (trigger == "WR") {
      EXPECT_EQ(rule.bits, kRepeatable);
    }
    // Holds for any trigger starting with D, so D1 doors get the repeat bit as well.
    if (trigger[0] == 'D') {
      EXPECT_EQ(rule.arg1, ArgSource::doorTag);
      EXPECT_EQ(rule.bits, kActivatePush | kRepeatable);
    }
    // Works in both directions: a landing id without a teleport fails just as a teleport without a
    // landing id does.
    EXPECT_EQ(rule.arg1 == ArgSource::landingTid, action.find("teleport") != std::string::npos) << action;
  }
}

TEST(TranslateSpecial, TagSpecialsOnlyAddBitsAndTakeTheTagsLowByte) {
  testing::Conversion conv(testing::WadBuilder().build());
  LinedefConversion lines;
  for (const auto& [number, e] : expectedTable()) {
    if (e.source != 't') continue;
    HereticLinedef line;
    line.special = static_cast<std::int16_t>(number);
    // 300 is 256 + 44, so the first argument must be 44. The flags 0x0401 survive the OR: bits
    // 0x0200 give 0x0601, and 0x0400 changes nothing.
    line.tag = 300;
    line.flags = 0x0401;
    HexenLinedef out;
    EXPECT_EQ(translateSpecial(conv.run, lines, line, out).outcome, SpecialOutcome::translated);
    EXPECT_EQ(out.special, e.hexen) << number;
    EXPECT_EQ(out.flags, 0x0401 | e.bits) << number;
    EXPECT_EQ(out.args, (std::array<std::uint8_t, 5>{44, static_cast<std::uint8_t>(e.arg2),
                                                      static_cast<std::uint8_t>(e.arg3), 0, 0}))
        << number;
  }
  for (int number : {0, 5, 7, 11, 12, 24, 40, 48, 51, 54, 64, 78, 80, 85, 87, 89, 91, 99, 101, 104, 9999, -1, -32768}) {
    HereticLinedef line;
    line.special = static_cast<std::int16_t>(number);
    line.tag = 5;
    line.flags = -1;
    HexenLinedef out;
    // Filled beforehand to show that the arguments are cleared even when no rule applies, while
    // the flags keep all their bits.
    out.args = {1, 2, 3, 4, 5};
    const SpecialOutcome outcome = translateSpecial(conv.run, lines, line, out).outcome;
    EXPECT_EQ(outcome, number == 0 ? SpecialOutcome::none : SpecialOutcome::unknown);
    EXPECT_EQ(out.special, 0) << number;
    EXPECT_EQ(out.flags, -1) << number;
    EXPECT_EQ(out.args, (std::array<std::uint8_t, 5>{})) << number;
  }
}

}  // namespace
}  // namespace kolvard
