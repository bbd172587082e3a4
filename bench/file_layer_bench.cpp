// Inner loops of the conversion on a real working copy: random single-record
// reads through the cache, and the landing search over a large map.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "convert/landings.h"
#include "support/wad_builder.h"
#include "wad/map_access.h"
#include "files/posix_files.h"

using namespace kolvard;

namespace {

std::string writeTemp(const testing::Bytes& bytes) {
  char path[] = "/tmp/kolvard-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
  return path;
}

// Random sidedef reads over a 64 MB SIDEDEFS lump.
void BM_RandomSidedefReads(benchmark::State& state) {
  const std::size_t count = 64 * 1024 * 1024 / Sidedef::kSize;
  const std::string path =
      writeTemp(testing::WadBuilder().lump("LINEDEFS").lump("SIDEDEFS", testing::Bytes(count * Sidedef::kSize, 1)).build());
  PosixFileSystem files;
  StdoutConsole console;
  RunContext run(files, console);
  openInputWad(run, path);
  std::mt19937 random(1);
  std::uniform_int_distribution<std::int64_t> pick(0, static_cast<std::int64_t>(count - 1));
  // Locality as in a map: most reads fall near the previous one.
  std::int64_t at = 0;
  for (auto _ : state) {
    at = (random() % 16 == 0) ? pick(random) : std::min<std::int64_t>(at + 1, static_cast<std::int64_t>(count - 1));
    benchmark::DoNotOptimize(readSourceSidedef(run, 1, at));
  }
  closeInputWad(run);
  std::remove(path.c_str());
}
BENCHMARK(BM_RandomSidedefReads);

// One landing on a map of 32,767 lines: each line read once with its
// vertices and met with the one ray.
void BM_LandingSearch(benchmark::State& state) {
  testing::MapBuilder map;
  for (int i = 0; i < 1000; ++i) map.room(static_cast<std::int16_t>((i % 32) * 1000 - 16000), static_cast<std::int16_t>((i / 32) * 1000 - 16000),
                                          static_cast<std::int16_t>((i % 32) * 1000 - 15488), static_cast<std::int16_t>((i / 32) * 1000 - 15488));
  for (int i = 0; map.linedefs.size() < 32767; ++i)
    map.line(map.vertex(static_cast<std::int16_t>((i * 37) % 31000 - 15500), static_cast<std::int16_t>((i * 53) % 31000 - 15500)),
             map.vertex(static_cast<std::int16_t>((i * 37) % 31000 - 15492), static_cast<std::int16_t>((i * 53) % 31000 - 15492)), 0);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  const std::string path = writeTemp(wad.build());
  PosixFileSystem files;
  StdoutConsole console;
  RunContext run(files, console);
  openInputWad(run, path);
  std::int16_t y = -15000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(findSectorAt(run, 2, -15000, y));
    y = static_cast<std::int16_t>(y + 997 > 15000 ? -15000 : y + 997);
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 32767.0, benchmark::Counter::kIsRate);
  closeInputWad(run);
  std::remove(path.c_str());
}
BENCHMARK(BM_LandingSearch);

}  // namespace

BENCHMARK_MAIN();
