/*
 * Collects p-code for new scripts and splices it into an existing compiled object. A caller fills
 * an AcsCode word by word, keeps the index jump() returns and hands it to mark() once the target
 * is reached. addScripts checks the old directory and the new numbers first, then appends the code
 * laid out at its final offsets, then a new directory, and patches the header last.
 */
#include "facts/acs_object.h"

#include <algorithm>
#include <limits>

#include "wad/bytes.h"

namespace kolvard {

namespace {

void put32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  writeLe32(out, at, value);
}

// The offset is 64-bit, so adding 4 cannot wrap even when it was computed from a hostile or huge
// 32-bit count.
std::optional<std::int32_t> get32(std::span<const std::uint8_t> in, std::int64_t at) {
  if (at < 0 || at + 4 > static_cast<std::int64_t>(in.size())) return std::nullopt;
  return readLe32s(in, static_cast<std::size_t>(at));
}

struct Entry {
  std::int32_t number, offset, arguments;
};

}  // namespace

// The p-codes start at one argument, so empty args still write a single 0, and args past the fifth
// are dropped. Three arguments give p-code 9 + 3 - 1 = 11.
void AcsCode::special(std::uint8_t number, std::span<const std::uint8_t> args) {
  const std::size_t n = std::clamp<std::size_t>(args.size(), 1, 5);
  words_.push_back(pcode::kLSpec1Direct + static_cast<std::int32_t>(n) - 1);
  words_.push_back(number);
  for (std::size_t i = 0; i < n; ++i) words_.push_back(i < args.size() ? args[i] : 0);
}

std::size_t AcsCode::jump(std::int32_t pcode) {
  words_.push_back(pcode);
  words_.push_back(0);
  return words_.size() - 1;
}

// A jump in words 0 and 1, marked when five words exist and laid out at base 100, gets the operand
// 100 + 4 x 5 = 120.
std::vector<std::int32_t> AcsCode::laidOut(std::int32_t base) const {
  std::vector<std::int32_t> out = words_;
  for (const auto& [operand, target] : targets_) out[operand] = base + static_cast<std::int32_t>(4 * target);
  return out;
}

std::optional<std::vector<std::uint8_t>> addScripts(std::span<const std::uint8_t> object,
                                                   std::span<const AcsScript> scripts) {
  const auto size = static_cast<std::int64_t>(object.size());
  const auto directory = get32(object, 4);
  if (!directory || *directory < 8 || *directory > size - 4) return std::nullopt;
  const auto count = get32(object, *directory);
  // Dividing the room left by 12 bounds the count, which is why the entry reads below may
  // dereference get32 unchecked.
  if (!count || *count < 0 || *count > (size - *directory - 4) / 12) return std::nullopt;
  std::vector<Entry> entries;
  for (std::int32_t i = 0; i < *count; ++i) {
    const std::int64_t at = *directory + 4 + 12 * static_cast<std::int64_t>(i);
    entries.push_back({*get32(object, at), *get32(object, at + 4), *get32(object, at + 8)});
  }
  // X/p_acs.c P_LoadACScripts reads no string table behind a count of 0.
  std::vector<std::int32_t> strings;
  if (*count > 0) {
    const std::int64_t at = *directory + 4 + 12 * static_cast<std::int64_t>(*count);
    const auto n = get32(object, at);
    if (!n || *n < 0 || *n > (size - at - 4) / 4) return std::nullopt;
    for (std::int32_t i = 0; i < *n; ++i) strings.push_back(*get32(object, at + 4 + 4 * static_cast<std::int64_t>(i)));
  }
  for (const AcsScript& s : scripts) {
    if (s.number < 0 || s.number >= kOpenScriptBase || s.arguments < 0 || s.arguments > 3) return std::nullopt;
    // The remainder strips the open-script offset: a stored 1005 blocks a new script 5.
    for (const Entry& e : entries)
      if (e.number % kOpenScriptBase == s.number) return std::nullopt;
  }

  std::vector<std::uint8_t> out(object.begin(), object.begin() + *directory);
  while (out.size() % 4) out.push_back(0);
  for (const AcsScript& s : scripts) {
    // Checked before the size is narrowed to a signed 32-bit base.
    if (out.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 4 * s.code.size())
      return std::nullopt;
    const auto base = static_cast<std::int32_t>(out.size());
    entries.push_back({s.number + (s.open ? kOpenScriptBase : 0), base, s.arguments});
    for (std::int32_t w : s.code.laidOut(base)) put32(out, w);
  }
  if (out.size() + 8 + 12 * entries.size() + 4 * strings.size() >
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  const auto newDirectory = static_cast<std::int32_t>(out.size());
  put32(out, static_cast<std::int32_t>(entries.size()));
  for (const Entry& e : entries) {
    put32(out, e.number);
    put32(out, e.offset);
    put32(out, e.arguments);
  }
  put32(out, static_cast<std::int32_t>(strings.size()));
  for (std::int32_t s : strings) put32(out, s);
  writeLe32(out, 4, newDirectory);
  return out;
}

}  // namespace kolvard
