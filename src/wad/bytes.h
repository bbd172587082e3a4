// Little-endian field access in byte spans.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kolvard {

// On a little-endian host the fields are copied as they stand: one move
// each, where byte-wise copies between byte arrays cannot be merged (any
// byte may alias any other).
inline constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Reads the low byte first, so FE FF gives -2. Neither branch checks the range: the caller keeps
// at + 2 within the span.
inline std::int16_t readLe16s(std::span<const std::uint8_t> in, std::size_t at) {
  if constexpr (kLittleEndianHost) {
    // A copy rather than a pointer cast, because a field may start at an address not aligned for
    // its type.
    std::int16_t v;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
  }
  // Both bytes widen to int before the shift, so the high byte keeps its bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)));
}

inline std::int32_t readLe32s(std::span<const std::uint8_t> in, std::size_t at) {
  if constexpr (kLittleEndianHost) {
    std::int32_t v;
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
  }
  // Each byte becomes unsigned before it is shifted: as an int, a top byte of 0x80 or more would
  // run into the sign bit.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(in[at]) |
                                   (static_cast<std::uint32_t>(in[at + 1]) << 8) |
                                   (static_cast<std::uint32_t>(in[at + 2]) << 16) |
                                   (static_cast<std::uint32_t>(in[at + 3]) << 24));
}

inline void writeLe16(std::span<std::uint8_t> out, std::size_t at, std::int16_t value) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(out.data() + at, &value, sizeof value);
    return;
  }
  const auto v = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeLe32(std::span<std::uint8_t> out, std::size_t at, std::int32_t value) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(out.data() + at, &value, sizeof value);
    return;
  }
  const auto v = static_cast<std::uint32_t>(value);
  // Byte i takes bits 8i to 8i + 7, so 0x00012345 is stored as 45 23 01 00.
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// N comes from the array's type, so the field's length cannot disagree with it. Bytes after a zero
// are copied too.
template <std::size_t N>
void readBytes(std::span<const std::uint8_t> in, std::size_t at, std::array<std::uint8_t, N>& out) {
  std::memcpy(out.data(), in.data() + at, N);
}

template <std::size_t N>
void writeBytes(std::span<std::uint8_t> out, std::size_t at, const std::array<std::uint8_t, N>& in) {
  std::memcpy(out.data() + at, in.data(), N);
}

}  // namespace kolvard
