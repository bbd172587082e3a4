// Malformed sources and real faults, run through the built binary.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/run_binary.h"
#include "support/scratch.h"
#include "support/wad_check.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

using testing::readFile;
using testing::writeFile;

// The target's directory describes exactly the bytes of the file: header,
// lumps back to back, directory last.
void expectWellFormedTarget(const Bytes& target) { EXPECT_EQ(testing::targetProblem(target), ""); }

// Each test gets its own scratch folder holding a small HEXEN.CS. Tests write sources there, start
// the binary through run() with names relative to that folder, and then look at what the run left
// behind.
class Robustness : public ::testing::Test {
 protected:
  void SetUp() override { table("[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n"); }
  void TearDown() override {
#ifndef _WIN32
    // ro is empty unless a test set it. The unmount has to happen here, because scratch_ is
    // destroyed only after TearDown. Its result is ignored, so a mount that never succeeded does
    // no harm.
    if (!ro.empty()) ::umount(ro.c_str());
#endif
  }
  void table(const std::string& text) { testing::writeText(dir / "HEXEN.CS", text); }
  // Returns the exit code, so callers can expect failures too. Whatever the outcome, nothing may
  // appear on the error stream: messages are expected in r.out.
  int run(const std::string& arguments, std::string* out = nullptr) {
    const testing::ProgramResult r = testing::runProgram(dir, KOLVARD_BINARY, arguments);
    if (out) *out = r.out;
    EXPECT_EQ(r.err, "");
    return r.exitCode;
  }
  testing::ScratchDirectory scratch_;
  // Refers into scratch_, which must therefore stay declared above it.
  const fs::path& dir = scratch_.path();
  fs::path ro;
};

// Builds a one-map source: a room, a second sector behind a line of special 1, and a thing of type
// 14. edit runs before any lump is packed, so its additions reach the file; place, if given,
// decides which lumps are written and in what order.
Bytes mapWad(const std::function<void(testing::MapBuilder&)>& edit,
             const std::function<void(testing::WadBuilder&, const testing::MapBuilder&)>& place = {}) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.sector();
  map.line(map.vertex(0, 0), map.vertex(0, 64), 0, map.side(1), 1);
  map.thing(100, 100, 14);
  edit(map);
  testing::WadBuilder wad;
  if (place) {
    place(wad, map);
  } else {
    map.addTo(wad, "E1M1");
  }
  return wad.build();
}

TEST_F(Robustness, MalformedSourcesConvertWithoutFault) {
  const Bytes good = mapWad([](testing::MapBuilder&) {});
  // Patches a fresh copy, so damage never adds up between cases. Offset 4 is the header's lump
  // count, 8 its directory offset.
  auto patched = [&](std::size_t at, std::int32_t value) {
    Bytes b = good;
    writeLe32(b, at, value);
    return b;
  };
  // The source ends with its directory of eleven 16-byte entries. Entry n has its position at
  // dirOffset + 16 * n and its size 4 bytes further on.
  const std::int32_t dirOffset = static_cast<std::int32_t>(good.size() - 11 * 16);
  // An unreadable header or directory offset gives an empty target, while damaged lumps keep their
  // entries. Cutting 20 bytes leaves 176 - 20 = 156 bytes of directory, which is nine whole
  // entries and a part that is dropped, hence 9.
  const struct {
    const char* what;
    Bytes source;
    std::int32_t lumps;  // lumps in the target, -1 to skip the check
  } cases[] = {
      {"empty file", {}, 0},
      {"truncated header", {'P', 'W', 'A', 'D', 3}, 0},
      {"directory past the end", patched(8, 1 << 30), 0},
      {"negative directory offset", patched(8, -100), 0},
      {"negative lump count", patched(4, -5), 0},
      {"huge lump count", patched(4, 0x7FFFFFFF), 12},
      {"truncated directory", Bytes(good.begin(), good.end() - 20), 9},
      {"negative lump size", patched(static_cast<std::size_t>(dirOffset) + 16 + 4, -1000), 12},
      {"huge lump size", patched(static_cast<std::size_t>(dirOffset) + 2 * 16 + 4, 0x7FFFFFF0), 12},
      {"lump position past the end", patched(static_cast<std::size_t>(dirOffset) + 3 * 16, 0x7FFFFFF0), 12},
      {"copied lump at a negative position", patched(static_cast<std::size_t>(dirOffset) + 5 * 16, -40), 12},
      {"converted lump at a negative position", patched(static_cast<std::size_t>(dirOffset) + 3 * 16, -40), 12},
      {"lump overlapping the directory", patched(static_cast<std::size_t>(dirOffset) + 9 * 16 + 4, 400), 12},
      {"vertex, side and sector references out of range",
       mapWad([](testing::MapBuilder& m) {
         m.line(30000, -7, 9999, -30000, 97, 0);
         m.line(-1, 32767, 0, 9999, 26);
         // These two sides name sectors that do not exist. They must be added before the next
         // lines, which reach them by valid side numbers: size() - 1 is the side with sector -3,
         // size() - 2 the one with 12345.
         m.side(12345);
         m.side(-3);
         m.line(0, 1, 0, static_cast<std::int16_t>(m.sidedefs.size() - 1), 31);
         m.line(0, 1, 0, static_cast<std::int16_t>(m.sidedefs.size() - 2), 1);
         m.thing(-32768, 32767, 14);
       }),
       12},
      {"door lines without a back side", mapWad([](testing::MapBuilder& m) { m.line(0, 1, 0, -1, 1); }), 12},
      {"THINGS among the last entries",
       mapWad([](testing::MapBuilder&) {},
              [](testing::WadBuilder& w, const testing::MapBuilder& m) {
                // THINGS is the very last directory entry here, so nothing may be read at a fixed
                // distance behind it.
                w.lump("E1M1").lump("LINEDEFS", testing::pack(m.linedefs)).lump("THINGS", testing::pack(m.things));
              }),
       3},
      {"map lumps out of order",
       mapWad([](testing::MapBuilder&) {},
              [](testing::WadBuilder& w, const testing::MapBuilder& m) {
                // All the map's lumps are present but shuffled, so they have to be found by name
                // and not by place.
                w.lump("E1M1")
                    .lump("SECTORS", testing::pack(m.sectors))
                    .lump("THINGS", testing::pack(m.things))
                    .lump("VERTEXES", testing::pack(m.vertexes))
                    .lump("LINEDEFS", testing::pack(m.linedefs))
                    .lump("SIDEDEFS", testing::pack(m.sidedefs))
                    .lump("BLOCKMAP", Bytes(8, 1))
                    .lump("NODES")
                    .lump("SEGS")
                    .lump("SSECTORS")
                    .lump("REJECT", Bytes(300, 2));
              }),
       12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The names are the same for every case, so from the second one on the run also overwrites an
    // earlier target.
    writeFile(dir / "in.wad", c.source);
    std::string out;
    EXPECT_EQ(run("in.wad out.wad", &out), 0) << out;
    EXPECT_EQ(readFile(dir / "in.wad"), c.source);
    EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
    const Bytes target = readFile(dir / "out.wad");
    expectWellFormedTarget(target);
    if (c.lumps >= 0) {
      EXPECT_EQ(testing::parseWad(target).header.lumpCount, c.lumps);
    }
  }
}

TEST_F(Robustness, LargeAndLongTableFile) {
  std::string text = "[TEXTURES]\r\n";
  for (int i = 0; i < 10000; ++i) text += "T" + std::to_string(i) + "=CASTLE07\r\n";
  // A long line without an equals sign, directly before a section header. The sections behind it
  // must still be found.
  text += std::string(100000, 'X') + "\r\n[FLATS]\r\n";
  for (int i = 0; i < 10000; ++i) text += "F" + std::to_string(i) + "=F_010\r\n";
  text += "[THINGS]\r\n" + std::string(100000, '1') + "=5\r\n";
  for (int i = 0; i < 10000; ++i) text += std::to_string(i) + "=" + std::to_string(i % 7 + 14) + "\r\n";
  // This section comes last, so its default is reached only if all the long lines before it were
  // read past.
  text += "[DEFAULTS]\r\nDEFAULTTEXTURE=" + std::string(100000, 'Y') + "\r\n";
  table(text);
  writeFile(dir / "in.wad", mapWad([](testing::MapBuilder&) {}));
  EXPECT_EQ(run("in.wad out.wad"), 0);
  const testing::ParsedWad out = testing::parseWad(readFile(dir / "out.wad"));
  // Heretic thing 14 is entry 15 of the THINGS section: Hexen 14 + 14 % 7 = 14.
  EXPECT_EQ(testing::unpack<HexenThing>(out.lump(1))[0].type, 14);
  // The default texture is the long line's first eight characters.
  const auto sides = testing::unpack<Sidedef>(out.lump(3));
  EXPECT_EQ(nameToString(sides[0].middleTexture), "YYYYYYYY");
}

// A read-only mount and SIGINT are POSIX's; tests/e2e/windows_test.cpp
// has Windows' read-only file and Ctrl-C.
#ifndef _WIN32
TEST_F(Robustness, ReadOnlyFileSystemForTheTarget) {
  ro = dir / "ro";
  fs::create_directory(ro);
  // The mount is read-only from the start, so creating the target in it fails even for root.
  if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root)";
  writeFile(dir / "in.wad", mapWad([](testing::MapBuilder&) {}));
  std::string out;
  EXPECT_EQ(run("in.wad ro/out.wad", &out), 150);
  // The "done!" shows that copying had finished before the target was opened. The working copy
  // stays behind after this error, unlike after a successful run.
  EXPECT_NE(out.find("done!\r\n\r\nRuntime error 150 at 0003:0001.\r\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir / "$TMPWAD$.WAD"));
}

TEST_F(Robustness, InterruptEndsTheRunAtOnce) {
  // A map whose landing search takes seconds, the slowest shape known:
  // 100,000 lines crowded through the centre, every one crossing each row
  // at an even x, and 100,000 landings round it at odd x.
  const Bytes source = mapWad([](testing::MapBuilder& m) {
    // A fixed seed repeats the same map from run to run. The shift drops the low bits, which
    // repeat quickly in such a generator.
    std::uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
    // Six slopes, 65 offsets and 61 rows make 23,790 vertices, with x at most 64 + 6 * 3000 =
    // 18,064, so indexes and coordinates both fit in 16 bits.
    for (int d : {2, 4, 6, -2, -4, -6})
      for (int c = -64; c <= 64; c += 2)
        for (int y = -3000; y <= 3000; y += 100) m.vertex(static_cast<std::int16_t>(c + d * y), static_cast<std::int16_t>(y));
    while (m.linedefs.size() < 100000) {
      // The highest index is 389 * 61 + 60 = 23,789. Equal ends are drawn again, since they would
      // make a line without length.
      const auto on = static_cast<std::int16_t>(next() % (6 * 65) * 61);
      const auto a = static_cast<std::int16_t>(next() % 61), b = static_cast<std::int16_t>(next() % 61);
      if (a != b) m.line(static_cast<std::int16_t>(on + a), static_cast<std::int16_t>(on + b), 0);
    }
    // The cast comes before the subtraction because unsigned values would wrap. Setting the lowest
    // bit makes x odd for negatives too: -2000 becomes -1999.
    for (int i = 0; i < 100000; ++i)
      m.thing(static_cast<std::int16_t>((static_cast<int>(next() % 4000) - 2000) | 1),
              static_cast<std::int16_t>(static_cast<int>(next() % 4000) - 2000), 14);
  });
  writeFile(dir / "in.wad", source);
  // A pipe and fork replace run() here, since the output must be read while the program is still
  // running and the signal needs its process id.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    // _exit skips the test program's own exit handlers in the child. Codes 99 and 98 tell a failed
    // chdir or exec from the expected 255.
    if (chdir(dir.c_str()) != 0) _exit(99);
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    execl(KOLVARD_BINARY, KOLVARD_BINARY, "in.wad", "out.wad", static_cast<char*>(nullptr));
    _exit(98);
  }
  // Without this the parent would itself hold the pipe open, and the reading loop after the wait
  // would never see its end.
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  // The signal must land inside the slow step, so wait for its text. It may arrive in pieces, so
  // the whole output so far is searched.
  while (out.find("Resolving Teleport Landings... ") == std::string::npos) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  // The program has to exit by itself with 255; being killed by the signal would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  // No message: the output ends with the text of the interrupted step.
  EXPECT_TRUE(out.ends_with("Resolving Teleport Landings... ")) << out.substr(out.size() - 80);
  EXPECT_EQ(readFile(dir / "in.wad"), source);
  EXPECT_TRUE(fs::exists(dir / "$TMPWAD$.WAD"));
  const Bytes target = readFile(dir / "out.wad");
  // The target already begins with a header of its own: no lumps, and a directory at 12, right
  // behind the header.
  EXPECT_EQ(Bytes(target.begin(), target.begin() + 12), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
}
#endif

}  // namespace
}  // namespace kolvard
