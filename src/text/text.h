// Conversions between strings, fixed-width WAD name fields and numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvard {

// Strings hold at most this many bytes; longer results keep their first 255.
inline constexpr std::size_t kMaxStringLength = 255;

// An 8-byte WAD name: characters from the first byte on, zero bytes behind.
using LumpName = std::array<std::uint8_t, 8>;
// The 4-byte identification of a WAD header.
using WadId = std::array<std::uint8_t, 4>;

// Cuts s to the string length limit.
std::string limitString(std::string s);

// The bytes of name up to its first zero byte, at most eight.
std::string nameToString(const LumpName& name);
// A name as the console shows it: its text (nameToString) as shownText
// shows it.
std::string shownName(const LumpName& name);
// Zero-fills name, then copies the first eight characters of s into it.
void stringToName(std::string_view s, LumpName& name);
LumpName makeName(std::string_view s);
// As stringToName, for the 4-byte identification.
void stringToId(std::string_view s, WadId& id);

std::string spaces(std::uint8_t count);
// Deletes every space (0x20) character; tabs stay.
std::string removeSpaces(std::string_view s);
// Deletes the leading space characters.
std::string trimLeft(std::string_view s);
std::string intToString(std::int16_t value);
// Decimal or "$" hexadecimal text with an optional sign, read in 32 bits and
// truncated to its low 16; any text that is not such a number gives 0.
std::int16_t stringToInt(std::string_view s);
// Upper-cases "a" to "z" only.
std::string upperCase(std::string_view s);
// Length of the valid UTF-8 sequence at s[i] (no overlong form, surrogate or
// C1 control), or 0.
std::size_t utf8Length(std::string_view s, std::size_t i);
// The code point of the valid UTF-8 sequence of n bytes at s[i].
std::uint32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t n);
// Characters drawn as nothing, or that reorder or break the text around
// them: the bidirectional controls (U+202E turns "gpj.exe" round),
// zero-width and joining characters, the line and paragraph separators, the
// variation selectors, the byte order mark and the other characters that
// are ignored by default.
bool invisible(std::uint32_t c);

// Text from outside (a path, an option, a table entry, a message holding
// them) as a terminal may show it: each byte below 0x20, 0x7F and 0x80 to
// 0x9F (control characters) becomes "?", as in names, but a letter written
// in UTF-8 stays whole, and one that draws as nothing or reorders the text
// shows as its code ("<U+202E>").
std::string shownText(std::string_view s);

}  // namespace kolvard
