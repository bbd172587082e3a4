// Every file operation of a real conversion on real files fails in turn; each
// time the run must end right there and leave the files as a failure does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "driver/run.h"
#include "support/faulty_files.h"
#include "support/scratch.h"
#include "files/posix_files.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Op;

using testing::readFile;
using testing::writeFile;

Bytes source() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.sector();
  map.line(map.vertex(0, 0), map.vertex(0, 64), 0, map.side(1), 1);  // a door: a sector written back
  map.line(map.vertex(64, 64), map.vertex(64, 128), 0, -1, 97, 0);
  map.thing(100, 100, 14);
  testing::WadBuilder wad;
  wad.lump("BIGLUMP", Bytes(100000, 9));  // moved by the host's copy
  map.addTo(wad, "E1M1");
  return wad.build();
}

struct Outcome {
  int exitCode;
  std::string console;
};

class FaultWalk : public ::testing::Test {
 protected:
  Outcome run(testing::FaultyFileSystem& files) {
    for (const char* name : {"OUT.WAD", "$TMPWAD$.WAD"}) fs::remove(name);
    writeFile("IN.WAD", source());
    testing::writeText("HEXEN.CS", "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n");
    testing::CapturedConsole console;
    const int code = runConversion(files, console, {"IN.WAD", "OUT.WAD"});
    return {code, console.text()};
  }

  testing::ScratchDirectory scratch_{true};
};

TEST_F(FaultWalk, EveryOperationOfARealConversion) {
  PosixFileSystem real;
  testing::FaultyFileSystem counting(real);
  const Outcome clean = run(counting);
  ASSERT_EQ(clean.exitCode, 0) << clean.console;
  const std::map<Op, int> totals = counting.calls;
  const Bytes expectedSource = source();
  const std::regex errorLine("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  int walked = 0;
  for (const auto& [op, total] : totals) {
    for (int k = 1; k <= total; ++k) {
      for (int code : {2, 5, 101, 162}) {
        SCOPED_TRACE(::testing::Message() << testing::opName(op) << " #" << k << " of " << total << ", error " << code);
        testing::FaultyFileSystem files(real);
        files.fault = testing::Fault{op, k, code};
        const Outcome o = run(files);
        ASSERT_EQ(o.exitCode, code) << o.console;
        const std::size_t lineStart = o.console.rfind("Runtime error ");
        ASSERT_NE(lineStart, std::string::npos);
        std::smatch m;
        const std::string tail = o.console.substr(lineStart);
        ASSERT_TRUE(std::regex_match(tail, m, errorLine)) << tail;
        EXPECT_EQ(std::stoi(m[1]), code);
        // Behind the text a good run had shown by then: the current line.
        EXPECT_EQ(clean.console.compare(0, lineStart, o.console, 0, lineStart), 0) << o.console;
        EXPECT_EQ(readFile("IN.WAD"), expectedSource) << "the source is never written";
        // Nothing is cleaned up.
        const bool copyDone = o.console.find("done!\r\n\r\n") != std::string::npos;
        if (op == Op::create && k == 1) {
          EXPECT_FALSE(fs::exists("$TMPWAD$.WAD"));
        } else {
          ASSERT_TRUE(fs::exists("$TMPWAD$.WAD"));
          const Bytes copy = readFile("$TMPWAD$.WAD");
          if (copyDone) {
            EXPECT_EQ(copy.size(), expectedSource.size());
          } else {
            EXPECT_LE(copy.size(), expectedSource.size());
            EXPECT_TRUE(std::equal(copy.begin(), copy.end(), expectedSource.begin())) << "a prefix of the source";
          }
        }
        const bool finished = o.console.find("Deleting") != std::string::npos;
        if (fs::exists("OUT.WAD") && !finished && fs::file_size("OUT.WAD") >= 12) {
          const Bytes out = readFile("OUT.WAD");
          const Bytes provisional{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0};
          // Only the final header write, done just before the close, leaves it final.
          if (!(op == Op::close || (op == Op::write && k == total))) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), provisional);
          }
        }
        ++walked;
      }
    }
  }
  EXPECT_GT(walked, 40);
}

}  // namespace
}  // namespace kolvard
