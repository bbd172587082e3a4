#include "support/crafted_wads.h"

#include <algorithm>
#include <cmath>

namespace kolvard::testing {

namespace {

std::int16_t s16(long v) { return static_cast<std::int16_t>(v); }

struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

std::string marker(int n) {
  // E1M1 .. E1M9, E2M1, ...: distinct Heretic markers.
  return "E" + std::to_string(1 + n / 9) + "M" + std::to_string(1 + n % 9);
}

// A map of `lines` lines between random vertices, each side facing one of
// 1,024 sectors with a flat HEXEN.CS lacks.
MapBuilder randomMap(int lines) {
  MapBuilder map;
  Random random;
  // Secrets (fixed by kolvard-finish) and weak lava (listed by it, located).
  for (int s = 0; s < 1024; ++s)
    map.sector(s % 2 ? "NOSUCHFL" : "FLOOR00", "FLAT504", 0, s % 7 == 0 ? 9 : s % 11 == 0 ? 5 : 0);
  for (int s = 0; s < 2048; ++s) map.side(s16(s % 1024));
  const int vertexes = std::min(32000, std::max(2, lines));
  for (int v = 0; v < vertexes; ++v)
    map.vertex(s16(static_cast<long>(random.next() % 60000) - 30000), s16(static_cast<long>(random.next() % 60000) - 30000));
  for (int i = 0; static_cast<int>(map.linedefs.size()) < lines; ++i) {
    const auto a = s16(random.next() % static_cast<std::uint32_t>(vertexes));
    const auto b = s16(random.next() % static_cast<std::uint32_t>(vertexes));
    if (a == b) continue;
    map.line(a, b, s16(i % 2048), i % 3 == 0 ? std::int16_t{-1} : s16((i + 7) % 2048), i % 50 == 0 ? 48 : 0);
  }
  for (int t = 0; t < 64; ++t) map.thing(s16(t * 100), s16(t * 50), 14);
  return map;
}

}  // namespace

Bytes sameMarkerMaps(int maps) {
  WadBuilder wad;
  for (int i = 0; i < maps; ++i) MapBuilder().addTo(wad, "E1M1");
  return wad.build();
}

Bytes stairChain(int steps, int lines) {
  MapBuilder map;
  // Step k is the strip from x = 16 k to 16 (k + 1); the line between two
  // steps faces the lower one with its front.
  for (int k = 0; k <= steps; ++k) {
    map.vertex(s16(16 * k - 16000), 0);
    map.vertex(s16(16 * k - 16000), 64);
  }
  for (int k = 0; k < steps; ++k) map.sector("FLOOR00", "FLAT504", k == 0 ? 1 : 0);
  for (int k = 0; k < steps; ++k) {
    const std::int16_t side = map.side(s16(k));
    map.line(s16(2 * k), s16(2 * k + 2), side);          // bottom wall
    map.line(s16(2 * k + 3), s16(2 * k + 1), side);      // top wall
    if (k + 1 < steps) map.line(s16(2 * k + 3), s16(2 * k + 2), side, map.side(s16(k + 1)));
  }
  map.line(1, 0, map.side(0));  // the chain's west wall
  const std::int16_t first = map.side(0);
  for (int i = 0; i < lines; ++i) {
    const std::int16_t a = map.vertex(s16(-15990), s16(8 + i % 48)), b = map.vertex(s16(-15994), s16(8 + i % 48));
    map.line(a, b, first, -1, 7, 1);
  }
  map.thing(-15992, 32, 1);
  WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

Bytes secretFan(int lines) {
  MapBuilder map;
  map.sector("FLOOR00", "FLAT504", 0, 9);
  const std::int16_t side = map.side(0);
  const std::int16_t centre = map.vertex(0, 0);
  const int outer = std::min(lines, 30000);
  for (int v = 0; v < outer; ++v) {
    const double angle = 2 * 3.14159265358979 * v / outer;
    map.vertex(s16(std::lround(20000 * std::cos(angle))), s16(std::lround(20000 * std::sin(angle))));
  }
  // Drawn towards the centre: every chain of the outline reaches it.
  for (int i = 0; i < lines; ++i) map.line(s16(1 + i % outer), centre, side);
  WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

Bytes sharedLumps(int entries, int lines) {
  WadBuilder one;
  randomMap(lines).addTo(one, "E1M1");
  const ParsedWad map = parseWad(one.build());
  // Every entry's map lumps are the one map's bytes: its directory again
  // under another marker.
  Bytes out(map.bytes.begin(), map.bytes.begin() + map.header.directoryOffset);
  std::vector<LumpEntry> directory;
  for (int e = 0; e < entries; ++e)
    for (std::size_t i = 0; i < map.directory.size(); ++i) {
      LumpEntry entry = map.directory[i];
      if (i == 0) entry.name = makeName(marker(e));
      directory.push_back(entry);
    }
  WadHeader header;
  stringToId("PWAD", header.identification);
  header.lumpCount = static_cast<std::int32_t>(directory.size());
  header.directoryOffset = static_cast<std::int32_t>(out.size());
  for (const LumpEntry& entry : directory) {
    std::array<std::uint8_t, LumpEntry::kSize> bytes;
    encode(entry, bytes);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  encode(header, std::span<std::uint8_t, WadHeader::kSize>(out.data(), WadHeader::kSize));
  return out;
}

Bytes manyLines(int lines) {
  WadBuilder wad;
  randomMap(lines).addTo(wad, "E1M1");
  return wad.build();
}

}  // namespace kolvard::testing
