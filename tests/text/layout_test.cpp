/*
 * Checks that text is broken into lines of at most kTextWidth characters ending in CR LF, and that
 * table columns line up. appendWrapped and appendTable add to a string the caller owns, so each
 * check starts with an empty one.
 */
#include "text/layout.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

// Lines after the first are indented by two more. With indent 2, 70 letters, a space and ten more
// would need 83 columns, so the b's move to column 4. A word too long for any line is split where
// the current line is full: "path " leaves room for 75 x's.
TEST(Layout, WrapsAtSpacesWithAHangingIndent) {
  const std::string longWord(100, 'x');
  const struct {
    const char* what;
    std::string text;
    std::size_t indent;
    std::string expected;
  } cases[] = {
      {"a short line", "special 11: 1 line", 4, "    special 11: 1 line\r\n"},
      {"no text", "", 2, "\r\n"},
      {"spaces collapse", "a   b ", 0, "a b\r\n"},
      {"exactly 80", std::string(76, 'a'), 4, "    " + std::string(76, 'a') + "\r\n"},
      {"one word over", std::string(70, 'a') + " bbbbbbbbbb", 2,
       "  " + std::string(70, 'a') + "\r\n    bbbbbbbbbb\r\n"},
      {"a word longer than a line", "path " + longWord + " end", 0,
       "path " + std::string(75, 'x') + "\r\n  " + std::string(25, 'x') + " end\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    appendWrapped(out, c.text, c.indent);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Layout, EveryLineFitsWhateverTheText) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += std::string(static_cast<std::size_t>(i % 13 + 1), 'w') + " ";
  text += std::string(300, 'p');
  for (std::size_t indent : {0u, 2u, 6u, 60u}) {
    std::string out;
    appendWrapped(out, text, indent, 4);
    std::string letters;  // what the lines hold, spaces aside
    for (std::size_t at = 0, end; at < out.size(); at = end + 2) {
      end = out.find("\r\n", at);
      // This must stop the test: npos + 2 wraps to 1, and the loop would start over near the
      // front.
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - at, kTextWidth) << out.substr(at, end - at);
      for (std::size_t i = at; i < end; ++i)
        if (out[i] != ' ') letters += out[i];
    }
    std::string expected = text;
    std::erase(expected, ' ');
    EXPECT_EQ(letters, expected);
  }
}

TEST(Layout, TablesAlignTheirColumns) {
  std::string out;
  appendTable(out, {{"", "count", "maps"}, {"default textures", "587", "20"}, {"inert doors", "1", "1"}}, 2);
  EXPECT_EQ(out,
            "                    count  maps\r\n"
            "  default textures    587    20\r\n"
            "  inert doors           1     1\r\n");
}

}  // namespace
}  // namespace kolvard
