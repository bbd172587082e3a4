// Every file operation of a real conversion on real files fails in turn; each
// time the run must end right there and leave the files as a failure does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/run.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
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

class FaultWalk : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch_{true};
  int totalWrites_ = 0;
};

TEST_F(FaultWalk, EveryOperationOfARealConversion) {
  PosixFileSystem real;
  const Bytes expectedSource = source();
  std::string cleanText;
  const int walked = testing::walkFaults({2, 5, 101, 162}, [&](const std::optional<testing::Fault>& fault) {
    for (const char* name : {"OUT.WAD", "$TMPWAD$.WAD"}) fs::remove(name);
    writeFile("IN.WAD", expectedSource);
    testing::writeText("HEXEN.CS", "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n");
    testing::FaultyFileSystem files(real, fault);
    testing::CapturedConsole console;
    const int code = runConversion(files, console, {"IN.WAD", "OUT.WAD"});
    const std::string& text = console.text();
    if (!fault) {
      EXPECT_EQ(code, 0) << text;
      cleanText = text;
      totalWrites_ = files.calls[Op::write];
      return files.calls;
    }
    const Op op = fault->op;
    const int k = fault->nth;
    EXPECT_EQ(code, fault->code) << text;
    testing::expectEndsWithRuntimeError(cleanText, text, fault->code);
    EXPECT_EQ(readFile("IN.WAD"), expectedSource) << "the source is never written";
    // Nothing is cleaned up.
    const bool copyDone = text.find("done!\r\n\r\n") != std::string::npos;
    if (op == Op::create && k == 1) {
      EXPECT_FALSE(fs::exists("$TMPWAD$.WAD"));
    } else {
      EXPECT_TRUE(fs::exists("$TMPWAD$.WAD"));
      const Bytes copy = readFile("$TMPWAD$.WAD");
      if (copyDone) {
        EXPECT_EQ(copy.size(), expectedSource.size());
      } else {
        EXPECT_LE(copy.size(), expectedSource.size());
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), expectedSource.begin())) << "a prefix of the source";
      }
    }
    const bool finished = text.find("Deleting") != std::string::npos;
    if (fs::exists("OUT.WAD") && !finished && fs::file_size("OUT.WAD") >= 12) {
      const Bytes out = readFile("OUT.WAD");
      const Bytes provisional{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0};
      // Only the final header write, done just before the close, leaves it final.
      if (!(op == Op::close || (op == Op::write && k == totalWrites_))) {
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), provisional);
      }
    }
    return files.calls;
  });
  EXPECT_GT(walked, 40);
}

}  // namespace
}  // namespace kolvard
