/*
 * Checks the small text helpers: turning fixed-size names into strings and back, making text fit
 * to show, removing spaces, and reading and writing 16-bit numbers. The pairs that undo each other
 * are also run in a circle, makeName with nameToString and intToString with stringToInt.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

// Takes at most eight bytes, as std::copy does not look for the end of n. Bytes not given stay 0.
LumpName bytesOf(std::initializer_list<std::uint8_t> bytes) {
  LumpName n{};
  std::copy(bytes.begin(), bytes.end(), n.begin());
  return n;
}

TEST(NameToString, StopsAtFirstZeroOrAfterEight) {
  EXPECT_EQ(nameToString(LumpName{}), "");
  EXPECT_EQ(nameToString(bytesOf({'A', 'B', 0, 'C', 'D', 0, 0, 0})), "AB");
  EXPECT_EQ(nameToString(bytesOf({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'})), "ABCDEFGH");
  EXPECT_EQ(nameToString(bytesOf({'e', ' ', 'm', 1})), std::string("e m\x01"));
}

TEST(ShownName, ControlBytesBecomeQuestionMarks) {
  for (int byte = 0; byte < 256; ++byte) {
    // The control ranges are 0x01 to 0x1F and 0x7F to 0x9F; bytes from 0xA0 up are kept as they
    // are.
    const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
    const std::string shown = shownName(bytesOf({'A', static_cast<std::uint8_t>(byte), 'B'}));
    if (byte == 0) {
      EXPECT_EQ(shown, "A");  // the name ends at its first zero byte
    } else {
      const std::string kept{'A', static_cast<char>(byte), 'B'};
      EXPECT_EQ(shown, control ? std::string("A?B") : kept) << byte;
    }
  }
  EXPECT_EQ(shownName(bytesOf({0x1B, '[', '2', 'J', 0x9B, 'A', 'B', 'C'})), "?[2J?ABC");
  EXPECT_EQ(shownText(std::string_view("\x7F\xC2\x9B", 3)), "?\xC2?");
}

// Text from outside keeps its UTF-8 letters; control bytes, C1 controls
// written in UTF-8 and stray bytes of a broken sequence go by the byte rule,
// and characters that draw as nothing show by their code.
TEST(ShownText, KeepsUtf8LettersAndShowsControlsAndInvisibles) {
  // Invisible characters are shown by the code they decode to: E2 80 AE carries the bits 2, 00 and
  // 2E, which make U+202E. Broken sequences go byte by byte, so C0 80 keeps C0 and turns only 80
  // into a question mark.
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"maps/e1.wad", "maps/e1.wad"},
      {"\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.wad", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.wad"},  // карта
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                    // beyond U+FFFF
      {"\x1B[2J", "?[2J"},
      {"a\xE2\x80\xAEgpj.exe", "a<U+202E>gpj.exe"},
      {"\xEF\xBB\xBFx", "<U+FEFF>x"},
      {"\xD1", "\xD1"},                   // a lone lead byte from 0xA0 stays, as in names
      {"\xD1\x20", "\xD1 "},
      {"\x9B\x80", "??"},                  // stray continuation bytes
      {"\xC0\x80", "\xC0?"},              // an overlong zero
      {"\xED\xA0\x80", "\xED\xA0?"},     // a surrogate: bytes by the byte rule
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.text;
}

TEST(StringToName, ZeroPadsAndCutsToEight) {
  EXPECT_EQ(makeName(""), LumpName{});
  EXPECT_EQ(makeName("ABCD"), bytesOf({'A', 'B', 'C', 'D', 0, 0, 0, 0}));
  EXPECT_EQ(makeName("ABCDEFGHIJKL"), bytesOf({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  for (const char* s : {"", "a", "THINGS", "BLOCKMAP", "lower ca"}) EXPECT_EQ(nameToString(makeName(s)), s);
  // A WadId has four bytes, so IWADX loses its X.
  WadId id{};
  stringToId("PWAD", id);
  EXPECT_EQ(id, (WadId{'P', 'W', 'A', 'D'}));
  stringToId("IWADX", id);
  EXPECT_EQ(id, (WadId{'I', 'W', 'A', 'D'}));
}

TEST(StringCleanups, OnlyTheSpaceCharacterIsRemoved) {
  EXPECT_EQ(removeSpaces(" A B  C "), "ABC");
  EXPECT_EQ(removeSpaces("A\tB"), "A\tB");
  EXPECT_EQ(trimLeft("  A B "), "A B ");
  EXPECT_EQ(trimLeft("\t A"), "\t A");
  EXPECT_EQ(trimLeft("   "), "");
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(3), "   ");
  EXPECT_EQ(upperCase("abc_9z"), "ABC_9Z");
  EXPECT_EQ(upperCase("\xe9x"), "\xe9X");
}

// The text is read as a 32-bit number, of which the low 16 bits are kept: 70000 - 65536 = 4464,
// and 2147483647, or 0x7FFFFFFF, gives 0xFFFF = -1. One more, 2147483648, no longer fits and gives
// 0. Leading spaces are skipped, but a space at the end, a tab or a stray letter makes the result
// 0.
TEST(StringToInt, ParsesTheNumberFormsAndGivesZeroOtherwise) {
  const struct {
    const char* text;
    std::int16_t value;
  } cases[] = {
      {" 12", 12},          {"12 ", 0},        {"-7", -7},       {"+7", 7},          {"$1F", 31},
      {"-$10", -16},        {"", 0},           {"-", 0},         {"1E", 0},          {"99999999999", 0},
      {"65535", -1},        {"70000", 4464},   {"$", 0},         {"   ", 0},         {"$ffff", -1},
      {"$000000001", 1},    {"$123456789", 0}, {"2147483647", -1}, {"-2147483648", 0}, {"2147483648", 0},
      {"- 5", 0},           {"0012", 12},      {"$FFFFFFFF", -1}, {"12a", 0},        {"\t5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(stringToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntToString, RoundTripsEverySixteenBitValue) {
  EXPECT_EQ(intToString(0), "0");
  EXPECT_EQ(intToString(-1), "-1");
  EXPECT_EQ(intToString(-32768), "-32768");
  // The counter is an int because a 16-bit one can never exceed 32767, and the loop would not end.
  for (int n = -32768; n <= 32767; ++n) {
    const auto v = static_cast<std::int16_t>(n);
    ASSERT_EQ(stringToInt(intToString(v)), v);
  }
}

}  // namespace
}  // namespace kolvard
