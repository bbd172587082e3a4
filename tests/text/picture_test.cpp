/*
 * Checks formatPicture, which puts the characters of a number into the ~ and # places of a
 * picture, first on worked examples, then by two rules over many inputs.
 */
#include "text/picture.h"

#include <gtest/gtest.h>

#include "text/text.h"

namespace kolvard {
namespace {

// An unused ~ gives a zero, an unused # a space at the end: "42" in "#,###" becomes "42   ",
// without the comma.
TEST(FormatPicture, WorkedExamples) {
  const struct {
    const char* number;
    const char* picture;
    const char* result;
  } cases[] = {
      {"1", "~~", "01"},         {"45", "~~", "45"},
      {"123", "~~", "23"},       {"", "~~", "00"},
      {"-5", "~~", "05"},        {"42", "###", "42 "},
      {"1234567", "#,###,###", "1,234,567"},
      {"42", "#,###", "42   "},  {"3.5", "~~.~~", "03.50"},
      {"3.14159", "~.~~", "3.14"}, {"3.5", "##.##", "3.5  "},
      {"12", "Total: ~~~ pts", "Total: 012 pts"},
      {"7", "##X", "7X "},       {"1F", "~~~", "01F"},
      {"1.5", "~~~", "105"},     {"1234", "##.##", "1.34 "},
      {"5", "ABC", "ABC"},       {"7", "", "7"},
      {"", "##", "  "},          {"  42", "~~~", "042"},
      {"a", "~", "0"},           {"12", "~~ # ~", "12 # ~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPicture(c.number, c.picture), c.result) << '"' << c.number << "\" in \"" << c.picture << '"';
}

TEST(FormatPicture, MapNumbersGetTwoDigits) {
  for (int n = -9; n <= 150; ++n) {
    const std::string text = formatPicture(intToString(static_cast<std::int16_t>(n)), "~~");
    // The sign is dropped and two digits stay: -5 gives "05", 150 gives "50".
    const int magnitude = n < 0 ? -n : n;
    char expected[3] = {static_cast<char>('0' + magnitude / 10 % 10), static_cast<char>('0' + magnitude % 10), 0};
    EXPECT_EQ(text, expected) << n;
  }
}

// The empty picture is left out because it returns the number itself, "7" for "7", which breaks
// this rule.
TEST(FormatPicture, ResultIsAsLongAsThePicture) {
  for (const char* picture : {"~", "##", "#,###.##", "x~~y", "'~.~'", "abc"})
    for (const char* number : {"", "1", "123456789", "-1.25", "   7", "9.999"})
      EXPECT_EQ(formatPicture(number, picture).size(), std::string(picture).size()) << number << " " << picture;
}

}  // namespace
}  // namespace kolvard
