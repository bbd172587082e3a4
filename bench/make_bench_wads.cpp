// Writes the benchmark inputs:
//   make_bench_wads landing <out>   one map of 32,767 linedefs with 1,000
//                                   landings, 1,000 teleport lines and 1,000
//                                   manual doors
//   make_bench_wads big <MB> <out>  a PWAD of many maps and large lumps
//   make_bench_wads landings <lines> <landings> <shape> <out>
//                                   one map for the landing search; shape:
//     grid    edges of a lattice of 181 x 181 vertices, repeated (reversed
//             on odd rounds) beyond its 65,160 edges
//     random  lines between random pairs of 32,000 random vertices
//     tall    every line runs from the map's top edge to its bottom edge
//     star    every line passes within about 150 units of the centre, and
//             the landings crowd round the centre
//     even    lines 8,000 rows tall that cross every row at an even x,
//             landings at odd x: no ray meets a line at its own point, so
//             every ray stays open to the last line
//     fan     the worst shape known: lines through the centre that cross
//             every row at an even x, landings round the centre at odd x
//   make_bench_wads teleports <sectors> <out>
//                                   one map of a lattice's cells (at most
//                                   32,400), each a tagged sector with a
//                                   landing and a teleport line to another
//                                   cell: the teleport translation
//   make_bench_wads crafted <shape> <n> <out>
//                                   a WAD crafted against the companions
//                                   (tests/support/crafted_wads.h): markers
//                                   (n maps all E1M1), stairs (a chain of n
//                                   steps, n stair lines), secret (a secret
//                                   sector faced by n lines on one vertex),
//                                   shared (16 maps on one set of lumps of n
//                                   lines), lines (one map of n lines)
//   make_bench_wads repeat <source> <MB> <out>
//                                   the source's lumps again and again, in
//                                   its order, until the PWAD holds MB
//   make_bench_wads stats <wad>     what the converters get: things,
//                                   landings, lines, sidedefs, sectors, and
//                                   the bytes of the lumps copied
//   make_bench_wads table <MB> <out>  a HEXEN.CS of that size: distinct
//                                   texture lines like WALL1234=ROCK1234
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/crafted_wads.h"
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

// A fixed sequence, so every run of the benchmark sees the same map.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::int16_t coordinate(int lo = -32768, int hi = 32767) {
    return static_cast<std::int16_t>(lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)));
  }
};

MapBuilder landingsMap(long lines, long landings, const std::string& shape) {
  MapBuilder map;
  Lcg random;
  for (int s = 0; s < 256; ++s) map.sector();
  for (int s = 0; s < 1024; ++s) map.side(static_cast<std::int16_t>(s % 256));
  auto addLine = [&](std::int16_t a, std::int16_t b) {
    const auto n = static_cast<long>(map.linedefs.size());
    map.line(a, b, static_cast<std::int16_t>(n % 1024), n % 3 == 0 ? std::int16_t{-1} : static_cast<std::int16_t>((n + 7) % 1024));
  };
  if (shape == "grid") {
    constexpr int kSide = 181, kStep = 360;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        map.vertex(static_cast<std::int16_t>(x * kStep - 32400), static_cast<std::int16_t>(y * kStep - 32400));
    auto at = [&](int x, int y) { return static_cast<std::int16_t>(y * kSide + x); };
    for (int round = 0; static_cast<long>(map.linedefs.size()) < lines; ++round)
      for (int y = 0; y < kSide && static_cast<long>(map.linedefs.size()) < lines; ++y)
        for (int x = 0; x < kSide && static_cast<long>(map.linedefs.size()) < lines; ++x) {
          const bool odd = round % 2 == 1;
          if (x + 1 < kSide) odd ? addLine(at(x + 1, y), at(x, y)) : addLine(at(x, y), at(x + 1, y));
          if (y + 1 < kSide && static_cast<long>(map.linedefs.size()) < lines)
            odd ? addLine(at(x, y + 1), at(x, y)) : addLine(at(x, y), at(x, y + 1));
        }
  } else if (shape == "random") {
    for (int v = 0; v < 32000; ++v) map.vertex(random.coordinate(), random.coordinate());
    while (static_cast<long>(map.linedefs.size()) < lines) {
      const auto a = static_cast<std::int16_t>(random.next() % 32000), b = static_cast<std::int16_t>(random.next() % 32000);
      if (a != b) addLine(a, b);
    }
  } else if (shape == "tall") {
    for (int v = 0; v < 16000; ++v) map.vertex(random.coordinate(), 32767);
    for (int v = 0; v < 16000; ++v) map.vertex(random.coordinate(), -32768);
    while (static_cast<long>(map.linedefs.size()) < lines)
      addLine(static_cast<std::int16_t>(random.next() % 16000), static_cast<std::int16_t>(16000 + random.next() % 16000));
  } else if (shape == "star") {
    constexpr int kPoints = 32000;
    for (int v = 0; v < kPoints; ++v) {
      const double angle = 2 * 3.14159265358979 * v / kPoints;
      map.vertex(static_cast<std::int16_t>(30000 * std::cos(angle)), static_cast<std::int16_t>(30000 * std::sin(angle)));
    }
    while (static_cast<long>(map.linedefs.size()) < lines) {
      const auto a = static_cast<int>(random.next() % kPoints);
      const int b = (a + kPoints / 2 + static_cast<int>(random.next() % 101) - 50) % kPoints;
      addLine(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
    }
  } else if (shape == "even") {
    // Vertices at x = 32 j - 32768 on rows 4,000 apart; a line climbs two
    // of those rows, 8,000 in all, moving 2 m units of x per row.
    constexpr int kColumns = 2048, kRows = 15, kTall = 8000;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        map.vertex(static_cast<std::int16_t>(32 * c - 32768), static_cast<std::int16_t>(4000 * r - 28000));
    while (static_cast<long>(map.linedefs.size()) < lines) {
      const int m = static_cast<int>(random.next() % 9) - 4;
      const int c = static_cast<int>(random.next() % kColumns), r = static_cast<int>(random.next() % (kRows - 2));
      const int c2 = c + m * 2 * kTall / 32;
      if (c2 < 0 || c2 >= kColumns) continue;
      addLine(static_cast<std::int16_t>(r * kColumns + c), static_cast<std::int16_t>((r + 2) * kColumns + c2));
    }
  } else if (shape == "fan") {
    // Vertices on the lines x = c + d (y - 0), d = +-2, +-4, +-6, c even
    // in -64..64, at rows 100 apart within 3,000 of the centre; a line
    // joins two of them on one such line.
    constexpr int kOffsets = 65, kRows = 61, kSlopes = 6;
    for (int k = 0; k < kSlopes; ++k)
      for (int c = 0; c < kOffsets; ++c)
        for (int r = 0; r < kRows; ++r) {
          const int d = (k < 3 ? 1 : -1) * 2 * (k % 3 + 1), y = 100 * r - 3000;
          map.vertex(static_cast<std::int16_t>(2 * c - 64 + d * y), static_cast<std::int16_t>(y));
        }
    while (static_cast<long>(map.linedefs.size()) < lines) {
      const int on = static_cast<int>(random.next() % (kSlopes * kOffsets)) * kRows;
      const int a = static_cast<int>(random.next() % kRows), b = static_cast<int>(random.next() % kRows);
      if (a != b) addLine(static_cast<std::int16_t>(on + a), static_cast<std::int16_t>(on + b));
    }
  } else {
    std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
    std::exit(2);
  }
  const int spread = shape == "star" || shape == "fan" ? 2000 : 32767;
  for (long i = 0; i < landings; ++i) {
    std::int16_t x = random.coordinate(-spread, spread);
    if (shape == "even" || shape == "fan") x = static_cast<std::int16_t>(x | 1);
    map.thing(x, random.coordinate(-spread, spread), 14);
  }
  return map;
}

// Cell k of a G x G lattice is sector k, tag k + 1, with a landing at its
// centre; its right edge (drawn downwards, so its front faces the cell) is
// the wall the landing's ray meets, its top edge a teleport to a cell spread
// over the map.
MapBuilder teleportsMap(long sectors) {
  MapBuilder map;
  const int cells = static_cast<int>(std::min(sectors, 32400L));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
  const int grid = side + 1, step = 64000 / grid;
  for (int y = 0; y < grid; ++y)
    for (int x = 0; x < grid; ++x)
      map.vertex(static_cast<std::int16_t>(x * step - 32000), static_cast<std::int16_t>(y * step - 32000));
  auto at = [&](int x, int y) { return static_cast<std::int16_t>(y * grid + x); };
  for (int k = 0; k < cells; ++k) {
    const int x = k % side, y = k / side;
    const std::int16_t sector = map.sector("FLOOR00", "FLAT504", static_cast<std::int16_t>(k + 1));
    const std::int16_t front = map.side(sector);
    map.line(at(x + 1, y + 1), at(x + 1, y), front);
    const auto target = static_cast<std::int16_t>((static_cast<long>(k) * 7919 + 13) % cells + 1);
    map.line(at(x + 1, y + 1), at(x, y + 1), front, -1, 97, target);
    map.thing(static_cast<std::int16_t>(x * step - 32000 + step / 2), static_cast<std::int16_t>(y * step - 32000 + step / 2),
              14);
  }
  return map;
}

// Streams the copies out: header, lumps, directory.
void saveRepeated(const std::string& sourcePath, long megabytes, const std::string& path) {
  std::ifstream in(sourcePath, std::ios::binary);
  const Bytes source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ParsedWad wad = parseWad(source);
  std::ofstream out(path, std::ios::binary);
  Bytes header(WadHeader::kSize, 0);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  std::vector<LumpEntry> directory;
  std::int64_t at = WadHeader::kSize;
  for (std::size_t i = 0; at < megabytes * 1024 * 1024; i = (i + 1) % wad.directory.size()) {
    const LumpEntry& e = wad.directory[i];
    directory.push_back({static_cast<std::int32_t>(at), e.size, e.name});
    out.write(reinterpret_cast<const char*>(source.data() + e.filePos), e.size);
    at += e.size;
  }
  for (const LumpEntry& e : directory) {
    std::array<std::uint8_t, LumpEntry::kSize> bytes;
    encode(e, bytes);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  WadHeader h;
  stringToId("PWAD", h.identification);
  h.lumpCount = static_cast<std::int32_t>(directory.size());
  h.directoryOffset = static_cast<std::int32_t>(at);
  std::array<std::uint8_t, WadHeader::kSize> bytes;
  encode(h, bytes);
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!out) std::exit(1);
}

void printStats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ParsedWad wad = parseWad(bytes);
  long things = 0, landings = 0, lines = 0, sidedefs = 0, sectors = 0, copied = 0;
  for (std::size_t i = 0; i < wad.directory.size(); ++i) {
    const std::string name = wad.name(i);
    const long size = wad.directory[i].size;
    if (name == "THINGS") {
      things += size / 10;
      for (const HereticThing& t : unpack<HereticThing>(wad.lump(i))) landings += t.type == 14;
    } else if (name == "LINEDEFS") {
      lines += size / 14;
    } else if (name == "SIDEDEFS") {
      sidedefs += size / 30;
    } else if (name == "SECTORS") {
      sectors += size / 26;
    } else if (!(name.size() >= 3 && name[0] == 'E' && name[2] == 'M')) {
      copied += size;
    }
  }
  std::printf("things=%ld landings=%ld lines=%ld sidedefs=%ld sectors=%ld copied=%ld\n", things, landings, lines,
              sidedefs, sectors, copied);
}

void saveTable(const std::string& path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  out << "[DEFAULTS]\r\nDEFAULTTEXTURE=GRSTNPB\r\nDEFAULTFLAT=FLOOR00\r\n[TEXTURES]\r\n";
  char line[64];
  for (long n = 0; out.tellp() < megabytes * 1024 * 1024; ++n) {
    std::snprintf(line, sizeof line, "W%07ld=R%07ld\r\n", n, n);
    out << line;
  }
  if (!out) std::exit(1);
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
  if (argc == 6 && std::strcmp(argv[1], "landings") == 0) {
    WadBuilder wad;
    landingsMap(std::stol(argv[2]), std::stol(argv[3]), argv[4]).addTo(wad, "E1M1");
    save(argv[5], wad.build());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "teleports") == 0) {
    WadBuilder wad;
    teleportsMap(std::stol(argv[2])).addTo(wad, "E1M1");
    save(argv[3], wad.build());
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "crafted") == 0) {
    const std::string shape = argv[2];
    const int n = std::stoi(argv[3]);
    if (shape == "markers") save(argv[4], sameMarkerMaps(n));
    else if (shape == "stairs") save(argv[4], stairChain(n, n));
    else if (shape == "secret") save(argv[4], secretFan(n));
    else if (shape == "shared") save(argv[4], sharedLumps(16, n));
    else if (shape == "lines") save(argv[4], manyLines(n));
    else return 2;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "stats") == 0) {
    printStats(argv[2]);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "repeat") == 0) {
    saveRepeated(argv[2], std::stol(argv[3]), argv[4]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "table") == 0) {
    saveTable(argv[3], std::stol(argv[2]));
    return 0;
  }
  std::fprintf(stderr,
               "usage: make_bench_wads landing <out> | big <MB> <out> | landings <lines> <landings> <shape> <out> |"
               " teleports <sectors> <out> | crafted markers|stairs|secret|shared|lines <n> <out> |"
               " repeat <source> <MB> <out> | stats <wad> | table <MB> <out>\n");
  return 2;
}
