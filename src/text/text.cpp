/*
 * Converts between strings, zero-padded name fields and 16-bit numbers, and makes text from
 * outside presentable on a terminal. The string helpers work on bytes and change ASCII letters
 * alone. For display, shownText asks utf8Length whether a valid sequence starts at a byte, decodes
 * it with utf8CodePoint and tests it with invisible; other bytes go through shownChar one by one.
 */
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace kolvard {

std::string limitString(std::string s) {
  if (s.size() > kMaxStringLength) s.resize(kMaxStringLength);
  return s;
}

std::string nameToString(const LumpName& name) {
  std::string out;
  for (std::uint8_t byte : name) {
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

namespace {

// Bytes from 0xA0 up pass unchanged; control bytes turn into "?".
char shownChar(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F) ? '?' : static_cast<char>(byte);
}

}  // namespace

std::string shownName(const LumpName& name) {
  std::string out;
  for (std::uint8_t byte : name) {
    if (byte == 0) break;
    out.push_back(shownChar(byte));
  }
  return out;
}

// The fill comes first, so s must not view the bytes of name itself. A text of eight or more
// characters leaves no zero byte at the end, which is why readers of a name also stop at its size.
void stringToName(std::string_view s, LumpName& name) {
  name.fill(0);
  const std::size_t n = std::min(s.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) name[i] = static_cast<std::uint8_t>(s[i]);
}

LumpName makeName(std::string_view s) {
  LumpName name{};
  stringToName(s, name);
  return name;
}

void stringToId(std::string_view s, WadId& id) {
  id.fill(0);
  const std::size_t n = std::min(s.size(), id.size());
  for (std::size_t i = 0; i < n; ++i) id[i] = static_cast<std::uint8_t>(s[i]);
}

std::string spaces(std::uint8_t count) { return std::string(count, ' '); }

std::string removeSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string trimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string intToString(std::int16_t value) { return std::to_string(value); }

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Leading spaces are skipped, but a space behind the digits makes the text invalid and gives 0.
// Keeping the low 16 bits turns "40000" into -25536, "70000" into 4464 and "$FFFF" into -1.
std::int16_t stringToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i >= s.size()) return 0;
  std::uint32_t bits = 0;
  if (s[i] == '$') {
    ++i;
    if (i >= s.size()) return 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
      const int d = hexDigit(s[i]);
      if (d < 0) return 0;
      // Leading zeros do not count towards the eight digits that fit in 32 bits, so "$0000000012"
      // is still 18.
      if (bits != 0 || d != 0) ++significant;
      if (significant > 8) return 0;
      bits = (bits << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) bits = 0u - bits;
  } else {
    // The magnitude may reach 2^31 for a negative number.
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return 0;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(s[i] - '0');
      // Checking after each digit also keeps the 64-bit magnitude from overflowing on a long run
      // of digits.
      if (magnitude > 0x80000000ull) return 0;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return 0;
    bits = static_cast<std::uint32_t>(magnitude);
    // Negating as unsigned wraps modulo 2^32 and so is defined for 2^31 too; the low 16 bits are
    // then those of the negative number.
    if (negative) bits = 0u - bits;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The index must lie inside s. A result of 0 also covers plain ASCII and stray continuation bytes,
// so callers treat that byte by itself.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::size_t n = 0;
  std::uint32_t c = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only code points past
  // U+10FFFF, so neither is accepted as a first byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    c = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which reads n - 1 bytes past i.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates, past U+10FFFF, and the C1 controls.
  if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ||
      (c >= 0x80 && c < 0xA0))
    return 0;
  return n;
}

// Checks nothing itself: n must be a non-zero result of utf8Length for the same position. For the
// bytes C3 A9, 3 shifted left by 6 and joined with 0x29 gives 0xE9.
std::uint32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t n) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::uint32_t c = n == 2 ? b0 & 0x1Fu : n == 3 ? b0 & 0x0Fu : b0 & 0x07u;
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3Fu);
  return c;
}

bool invisible(std::uint32_t c) {
  constexpr std::pair<std::uint32_t, std::uint32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
      {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  // Both ends of a range belong to it, so a single character is written as a pair of equal values.
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [c](const auto& r) { return c >= r.first && c <= r.second; });
}

std::string shownText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = static_cast<std::uint8_t>(s[i]) >= 0x80 ? utf8Length(s, i) : 0;
    // Advancing by one byte after a failed decode lets a valid sequence right behind a broken one
    // still be recognised.
    if (n == 0) {
      out.push_back(shownChar(static_cast<std::uint8_t>(s[i])));
      ++i;
      continue;
    }
    if (const std::uint32_t c = utf8CodePoint(s, i, n); invisible(c)) {
      char code[16];
      // The longest code, "<U+10FFFF>", takes 11 bytes with its terminator, so it fits the buffer.
      // The result can be longer than the input: the three bytes of U+202E become eight
      // characters.
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace kolvard
