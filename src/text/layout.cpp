/*
 * Lays out text for a console as wrapped paragraphs or as column tables, appending to the caller's
 * string. Both pass their text through shownText and end each line with kLineEnd. The wrapping
 * builds one line at a time and breaks it through endLine, which also resets the margin and
 * hasWord.
 */
#include "text/layout.h"

#include <algorithm>

#include "text/text.h"

namespace kolvard {

void appendWrapped(std::string& out, std::string_view original, std::size_t indent, std::size_t hang) {
  // Names, paths and table entries from outside cannot drive the terminal.
  const std::string shown = shownText(original);
  const std::string_view text = shown;
  // Capping both margins at 40 leaves at least 40 columns for text, so cutting a long word always
  // makes progress. An indent of 50 with a hang of 2 gives 40 for both.
  const std::size_t nextMargin = std::min(indent + hang, kTextWidth / 2);
  std::size_t margin = std::min(indent, kTextWidth / 2);
  std::string line(margin, ' ');
  bool hasWord = false, anyWord = false;
  auto endLine = [&] {
    out += line;
    out += kLineEnd;
    margin = nextMargin;
    line.assign(margin, ' ');
    hasWord = false;
  };
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    anyWord = true;
    const bool fitsALine = nextMargin + word.size() <= kTextWidth;
    // With margins 0 and 2, a 10-character word behind 75 characters would need 86 columns, so it
    // moves whole to the next line.
    if (hasWord && fitsALine && line.size() + 1 + word.size() > kTextWidth) endLine();
    // A word longer than a whole line (a long path) is cut across lines.
    while (margin + word.size() > kTextWidth) {
      // What is left of this line takes its start, unless that is very little.
      if (hasWord && line.size() + 1 + 8 > kTextWidth) endLine();
      if (hasWord) line += ' ';
      const std::size_t room = kTextWidth - line.size();
      line += word.substr(0, room);
      word.remove_prefix(room);
      hasWord = true;
      endLine();
    }
    if (word.empty()) continue;
    if (hasWord) line += ' ';
    line += word;
    hasWord = true;
  }
  if (hasWord) endLine();
  // Empty or all-space text still takes up one line.
  if (!anyWord) out += kLineEnd;
}

void appendTable(std::string& out, const std::vector<std::vector<std::string>>& rows, std::size_t indent) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may have different numbers of cells; the widths grow to the longest row.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The width is the maximum over this same column, so the subtraction cannot wrap below zero.
      const std::string pad(widths[c] - row[c].size(), ' ');
      if (c == 0) {
        line += shownText(row[c]);
        if (row.size() > 1) line += pad;
      } else {
        line += "  " + pad + shownText(row[c]);
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += kLineEnd;
  }
}

}  // namespace kolvard
