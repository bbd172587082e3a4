// Every file operation of a real kolvard-finish run on real files fails in
// turn: the run ends there with the runtime-error line and that error's exit
// code, the inputs stay as they were, the finished path keeps its old file,
// and no temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "driver/run.h"
#include "files/posix_files.h"
#include "finish/finish.h"
#include "support/faulty_files.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Op;

Bytes source() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.sector("FLOOR00", "FLAT504", 0, 9);
  map.line(map.vertex(0, 0), map.vertex(0, 64), 0, map.side(1), 26);
  map.linedefs[0].special = 11;
  map.thing(100, 100, 2001);
  testing::WadBuilder wad;
  wad.lump("BIGLUMP", Bytes(100000, 9));  // copied by the host
  map.addTo(wad, "E1M1");
  map.addTo(wad, "E1M2");
  return wad.build();
}

std::vector<std::string> leftovers() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().find("finishing") != std::string::npos) out.push_back(e.path().string());
  return out;
}

TEST(FinishFaultWalk, EveryOperationOfARealRun) {
  testing::ScratchDirectory scratch(true);
  testing::writeFile("IN.WAD", source());
  testing::writeText("HEXEN.CS", "[THINGS]\r\n79=8030\r\n");
  PosixFileSystem real;
  {
    testing::CapturedConsole c;
    ASSERT_EQ(runConversion(real, c, {"IN.WAD", "CONV.WAD"}), 0) << c.text();
  }
  const Bytes in = testing::readFile("IN.WAD"), conv = testing::readFile("CONV.WAD");
  const Bytes old{'o', 'l', 'd'};
  auto run = [&](testing::FaultyFileSystem& files, std::string& console) {
    testing::writeFile("FIN.WAD", old);
    testing::CapturedConsole c;
    const int code = runFinish(files, c, {"IN.WAD", "CONV.WAD", "FIN.WAD"});
    console = c.text();
    return code;
  };
  testing::FaultyFileSystem counting(real);
  std::string clean;
  ASSERT_EQ(run(counting, clean), 0) << clean;
  ASSERT_NE(testing::readFile("FIN.WAD"), old);
  EXPECT_GT(counting.calls[Op::copy], 0);
  EXPECT_EQ(counting.calls[Op::rename], 1);
  const std::regex errorLine("Runtime error (\\d{3}) at (000[4678]):[0-9A-F]{4}\\.\r\n");
  int walked = 0;
  for (const auto& [op, total] : counting.calls) {
    for (int k = 1; k <= total; ++k) {
      for (int code : {2, 5, 101, 162}) {
        SCOPED_TRACE(::testing::Message() << testing::opName(op) << " #" << k << " of " << total << ", error " << code);
        testing::FaultyFileSystem files(real);
        files.fault = testing::Fault{op, k, code};
        std::string console;
        ASSERT_EQ(run(files, console), code) << console;
        const std::size_t lineStart = console.rfind("Runtime error ");
        ASSERT_NE(lineStart, std::string::npos) << console;
        std::smatch m;
        const std::string tail = console.substr(lineStart);
        ASSERT_TRUE(std::regex_match(tail, m, errorLine)) << tail;
        EXPECT_EQ(std::stoi(m[1]), code);
        EXPECT_EQ(clean.compare(0, lineStart, console, 0, lineStart), 0) << console;
        EXPECT_EQ(testing::readFile("IN.WAD"), in);
        EXPECT_EQ(testing::readFile("CONV.WAD"), conv);
        EXPECT_EQ(testing::readFile("FIN.WAD"), old) << "a failure leaves no half-written finished file";
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
        ++walked;
      }
    }
  }
  EXPECT_GT(walked, 40);
}

TEST(FinishIdentity, LinksToAnInputAreRefused) {
  testing::ScratchDirectory scratch(true);
  testing::writeFile("IN.WAD", source());
  testing::writeText("HEXEN.CS", "");
  PosixFileSystem real;
  {
    testing::CapturedConsole c;
    ASSERT_EQ(runConversion(real, c, {"IN.WAD", "CONV.WAD"}), 0);
  }
  const Bytes in = testing::readFile("IN.WAD"), conv = testing::readFile("CONV.WAD");
  fs::create_hard_link("IN.WAD", "HARD.WAD");
  fs::create_symlink("CONV.WAD", "SOFT.WAD");
  fs::create_directory("sub");
  fs::create_symlink("../IN.WAD", "sub/UP.WAD");
  for (const char* finished : {"HARD.WAD", "SOFT.WAD", "./IN.WAD", "sub/UP.WAD", "sub/../CONV.WAD"}) {
    testing::CapturedConsole c;
    EXPECT_EQ(runFinish(real, c, {"IN.WAD", "CONV.WAD", finished}), 1) << finished;
    EXPECT_EQ(c.text(), "The finished pwad cannot be the source or the converted pwad.\r\n") << finished;
    EXPECT_EQ(testing::readFile("IN.WAD"), in);
    EXPECT_EQ(testing::readFile("CONV.WAD"), conv);
  }
}

}  // namespace
}  // namespace kolvard
