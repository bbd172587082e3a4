// Little-endian field access in byte spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kolvard {

inline std::int16_t readLe16s(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)));
}

inline std::int32_t readLe32s(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(in[at]) |
                                   (static_cast<std::uint32_t>(in[at + 1]) << 8) |
                                   (static_cast<std::uint32_t>(in[at + 2]) << 16) |
                                   (static_cast<std::uint32_t>(in[at + 3]) << 24));
}

inline void writeLe16(std::span<std::uint8_t> out, std::size_t at, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeLe32(std::span<std::uint8_t> out, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

template <std::size_t N>
void readBytes(std::span<const std::uint8_t> in, std::size_t at, std::array<std::uint8_t, N>& out) {
  for (std::size_t i = 0; i < N; ++i) out[i] = in[at + i];
}

template <std::size_t N>
void writeBytes(std::span<std::uint8_t> out, std::size_t at, const std::array<std::uint8_t, N>& in) {
  for (std::size_t i = 0; i < N; ++i) out[at + i] = in[i];
}

}  // namespace kolvard
