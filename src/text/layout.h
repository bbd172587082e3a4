// The text layout of the companions' lists: lines within 80 columns,
// wrapped at spaces with a hanging indent, and small aligned tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kolvard {

inline constexpr std::size_t kTextWidth = 80;
inline constexpr const char* kLineEnd = "\r\n";

// Appends text as lines of at most kTextWidth characters: the first indented
// by indent spaces, the others by indent + hang. A word longer than a line is
// cut across lines. Every text is shown as shownText shows it, in tables too.
void appendWrapped(std::string& out, std::string_view text, std::size_t indent, std::size_t hang = 2);

// Appends rows as a table indented by indent spaces: the first column
// left-aligned, the others right-aligned, columns two spaces apart.
void appendTable(std::string& out, const std::vector<std::vector<std::string>>& rows, std::size_t indent);

}  // namespace kolvard
