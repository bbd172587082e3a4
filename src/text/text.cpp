#include "text/text.h"

#include <algorithm>
#include <cstdint>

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
      if (magnitude > 0x80000000ull) return 0;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return 0;
    bits = static_cast<std::uint32_t>(magnitude);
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

std::string shownText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = shownChar(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace kolvard
