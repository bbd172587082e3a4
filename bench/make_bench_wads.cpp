// Writes the benchmark inputs:
//   make_bench_wads landing <out>   one map of 32,767 linedefs with 1,000
//                                   landings, 1,000 teleport lines and 1,000
//                                   manual doors
//   make_bench_wads big <MB> <out>  a PWAD of many maps and large lumps
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/wad_builder.h"

using namespace kolvard;
using namespace kolvard::testing;

namespace {

void save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::exit(1);
}

MapBuilder landingMap() {
  MapBuilder map;
  // 1,000 rooms on a 32 x 32 grid, a landing in each, tagged 1..1000.
  for (int i = 0; i < 1000; ++i) {
    const auto x = static_cast<std::int16_t>((i % 32) * 1000 - 16000);
    const auto y = static_cast<std::int16_t>((i / 32) * 1000 - 16000);
    const std::int16_t room = map.room(x, y, static_cast<std::int16_t>(x + 512), static_cast<std::int16_t>(y + 512),
                                       static_cast<std::int16_t>(i + 1));
    map.thing(static_cast<std::int16_t>(x + 256), static_cast<std::int16_t>(y + 256), 14);
    const std::int16_t door = map.sector();
    const std::int16_t a = map.vertex(static_cast<std::int16_t>(x + 600), y),
                       b = map.vertex(static_cast<std::int16_t>(x + 600), static_cast<std::int16_t>(y + 64));
    map.line(a, b, map.side(room), map.side(door), 1);
    const std::int16_t c = map.vertex(static_cast<std::int16_t>(x + 100), static_cast<std::int16_t>(y + 100)),
                       d = map.vertex(static_cast<std::int16_t>(x + 100), static_cast<std::int16_t>(y + 164));
    map.line(c, d, map.side(room), -1, 97, static_cast<std::int16_t>(i + 1));
  }
  // Detail lines up to 32,767: short slanted steps between the rooms.
  for (int i = 0; map.linedefs.size() < 32767; ++i) {
    const auto x = static_cast<std::int16_t>((i * 37) % 31000 - 15500);
    const auto y = static_cast<std::int16_t>((i * 53) % 31000 - 15500);
    map.line(map.vertex(x, y), map.vertex(static_cast<std::int16_t>(x + 8), static_cast<std::int16_t>(y + 8)), 0);
  }
  return map;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "landing") == 0) {
    WadBuilder wad;
    landingMap().addTo(wad, "E1M1");
    save(argv[2], wad.build());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "big") == 0) {
    const long megabytes = std::stol(argv[2]);
    WadBuilder wad;
    MapBuilder map;
    for (int i = 0; i < 64; ++i) map.room(static_cast<std::int16_t>(i * 600), 0, static_cast<std::int16_t>(i * 600 + 512), 512);
    for (int i = 0; i < 64; ++i) map.thing(static_cast<std::int16_t>(i * 600 + 256), 256, i % 8 == 0 ? 14 : 3004);
    long total = 0;
    for (int m = 0; total < megabytes * 1024 * 1024; ++m) {
      const long lumpSize = std::min<long>(4 * 1024 * 1024, megabytes * 1024 * 1024 / 4);
      wad.lump("DATA" + std::to_string(m), Bytes(static_cast<std::size_t>(lumpSize), static_cast<std::uint8_t>(m)));
      map.addTo(wad, "E" + std::to_string(1 + m / 9 % 9) + "M" + std::to_string(1 + m % 9));
      total += lumpSize + static_cast<long>(map.things.size() * 10 + map.linedefs.size() * 14 + map.sidedefs.size() * 30 +
                                            map.vertexes.size() * 4 + map.sectors.size() * 26);
    }
    save(argv[3], wad.build());
    return 0;
  }
  std::fprintf(stderr, "usage: make_bench_wads landing <out> | big <MB> <out>\n");
  return 2;
}
