#include "facts/acs_object.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}
std::int32_t at(const Bytes& b, std::size_t i) {
  return static_cast<std::int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24);
}

// "ACS\0", the directory at 16, script 3 (TERMINATE at 8), the string "Hi"
// at 12; one script, one string.
Bytes smallObject() {
  Bytes b = {'A', 'C', 'S', 0};
  put(b, 16);
  put(b, 1);                   // 8: TERMINATE
  b.insert(b.end(), {'H', 'i', 0, 0});  // 12
  put(b, 1);                   // 16: one script
  put(b, 3), put(b, 8), put(b, 0);
  put(b, 1), put(b, 12);       // one string at 12
  return b;
}

TEST(AcsObject, ScriptsGoBehindTheObjectsOwn) {
  std::vector<AcsScript> scripts(1);
  scripts[0].number = 7;
  scripts[0].open = true;
  scripts[0].code.op(pcode::kDelayDirect, 35);
  const std::size_t jump = scripts[0].code.jump(pcode::kIfNotGoto);
  scripts[0].code.mark(jump);
  scripts[0].code.special(12, std::vector<std::uint8_t>{1, 16, 150});
  scripts[0].code.op(pcode::kTerminate);
  const auto out = addScripts(smallObject(), scripts);
  ASSERT_TRUE(out);
  const Bytes& b = *out;
  // The old bytes up to the directory, then the new code at 16.
  EXPECT_TRUE(std::equal(b.begin() + 8, b.begin() + 16, smallObject().begin() + 8));
  const std::vector<std::int32_t> code = {56, 35, 79, 16 + 4 * 4, 11, 12, 1, 16, 150, 1};
  for (std::size_t i = 0; i < code.size(); ++i) EXPECT_EQ(at(b, 16 + 4 * i), code[i]) << i;
  const std::size_t directory = 16 + 4 * code.size();
  EXPECT_EQ(at(b, 4), static_cast<std::int32_t>(directory));
  EXPECT_EQ(at(b, directory), 2);
  EXPECT_EQ(at(b, directory + 4), 3);
  EXPECT_EQ(at(b, directory + 8), 8);
  EXPECT_EQ(at(b, directory + 16), 1007);
  EXPECT_EQ(at(b, directory + 20), 16);
  EXPECT_EQ(at(b, directory + 28), 1);
  EXPECT_EQ(at(b, directory + 32), 12);
  EXPECT_EQ(b.size(), directory + 36);
}

TEST(AcsObject, MalformedObjectsAndTakenNumbersTakeNoScripts) {
  std::vector<AcsScript> scripts(1);
  scripts[0].number = 3;  // the object's own
  scripts[0].code.op(pcode::kTerminate);
  EXPECT_FALSE(addScripts(smallObject(), scripts));
  scripts[0].number = 1003;  // no script numbers from 1000 up
  EXPECT_FALSE(addScripts(smallObject(), scripts));
  scripts[0].number = 4;
  for (std::size_t cut : {0u, 6u, 16u, 25u, 30u}) {
    Bytes b = smallObject();
    b.resize(cut);
    EXPECT_FALSE(addScripts(b, scripts)) << cut;
  }
  Bytes wild = smallObject();
  wild[4] = 200;  // a directory past the end
  EXPECT_FALSE(addScripts(wild, scripts));
  Bytes many = smallObject();
  many[16] = 100;  // more scripts than the lump holds
  EXPECT_FALSE(addScripts(many, scripts));
  EXPECT_TRUE(addScripts(smallObject(), scripts));
}

}  // namespace
}  // namespace kolvard
