// Conversions between strings, fixed-width WAD name fields and numbers.
#pragma once

#include <array>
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
// The text as a terminal may show it: each byte below 0x20, 0x7F and 0x80 to
// 0x9F (control characters) becomes "?".
std::string shownText(std::string_view s);

}  // namespace kolvard
