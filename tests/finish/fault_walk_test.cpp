// Every file operation of a real kolvard-finish run on real files fails in
// turn: the run ends there with the runtime-error line and that error's exit
// code, the inputs stay as they were, the finished path keeps its old file,
// and no temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "driver/run.h"
#include "files/host_files.h"
#include "finish/finish.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
#include "support/wad_builder.h"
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

// Writes the source and the table into the scratch directory and converts
// the source to CONV.WAD there; false, with kolvard's console, on failure.
::testing::AssertionResult convertedInScratch(const std::string& table) {
  testing::writeFile("IN.WAD", source());
  testing::writeText("HEXEN.CS", table);
  HostFileSystem real;
  testing::CapturedConsole c;
  if (runConversion(real, c, {"IN.WAD", "CONV.WAD"}) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << c.text();
}

std::vector<std::string> leftovers() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().find("finishing") != std::string::npos) out.push_back(e.path().string());
  return out;
}

TEST(FinishFaultWalk, EveryOperationOfARealRun) {
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch("[THINGS]\r\n79=8030\r\n"));
  HostFileSystem real;
  const Bytes in = testing::readFile("IN.WAD"), conv = testing::readFile("CONV.WAD");
  const Bytes old{'o', 'l', 'd'};
  std::string clean;
  const int walked = testing::walkFaults({2, 5, 101, 162}, [&](std::optional<testing::Fault> fault) {
    testing::writeFile("FIN.WAD", old);
    testing::FaultyFileSystem files(real, fault);
    testing::CapturedConsole c;
    const int code = runFinish(files, c, {"IN.WAD", "CONV.WAD", "FIN.WAD"});
    files.closeLeftOpen();
    if (!fault) {
      EXPECT_EQ(code, 0) << c.text();
      EXPECT_NE(testing::readFile("FIN.WAD"), old);
      EXPECT_GT(files.calls[Op::copy], 0);
      EXPECT_EQ(files.calls[Op::rename], 1);
      clean = c.text();
    } else {
      EXPECT_EQ(code, fault->code) << c.text();
      testing::expectEndsWithRuntimeError(clean, c.text(), fault->code);
      // Only the table's and kolvard-finish's own files are named.
      EXPECT_TRUE(std::regex_search(c.text(), std::regex("at 000[4678]:[0-9A-F]{4}\\.\r\n$"))) << c.text();
      EXPECT_EQ(testing::readFile("FIN.WAD"), old) << "a failure leaves no half-written finished file";
      EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
    EXPECT_EQ(testing::readFile("IN.WAD"), in);
    EXPECT_EQ(testing::readFile("CONV.WAD"), conv);
    return files.calls;
  });
  EXPECT_GT(walked, 40);
}

TEST(FinishIdentity, LinksToAnInputAreRefused) {
  if (!testing::kSymbolicLinks) GTEST_SKIP() << testing::kNoSymbolicLinks;
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch(""));
  HostFileSystem real;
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


TEST(FinishIdentity, TheTableIsNoFinishedPath) {
  if (!testing::kSymbolicLinks) GTEST_SKIP() << testing::kNoSymbolicLinks;
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch("[THINGS]\r\n79=8030\r\n"));
  HostFileSystem real;
  const Bytes table = testing::readFile("HEXEN.CS");
  fs::create_symlink("HEXEN.CS", "TABLE.WAD");
  fs::create_hard_link("HEXEN.CS", "HARDTABLE.WAD");
  for (const char* finished : {"HEXEN.CS", "./HEXEN.CS", "TABLE.WAD", "HARDTABLE.WAD"}) {
    testing::CapturedConsole c;
    EXPECT_EQ(runFinish(real, c, {"IN.WAD", "CONV.WAD", finished}), 1) << finished;
    EXPECT_EQ(c.text(), "The conversion table HEXEN.CS cannot be the finished pwad.\r\n") << finished;
    EXPECT_EQ(testing::readFile("HEXEN.CS"), table) << finished;
    EXPECT_TRUE(fs::is_symlink("TABLE.WAD"));
  }
}

TEST(FinishIdentity, TheWorkingCopyIsNoFinishedPath) {
  if (!testing::kSymbolicLinks) GTEST_SKIP() << testing::kNoSymbolicLinks;
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch(""));
  HostFileSystem real;
  fs::create_directory("sub");
  fs::create_symlink("../$TMPWAD$.WAD", "sub/LINK.WAD");  // dangling: no run holds one now
  for (const char* finished : {"$TMPWAD$.WAD", "./$TMPWAD$.WAD", "sub/../$TMPWAD$.WAD", "sub/LINK.WAD"}) {
    testing::CapturedConsole c;
    EXPECT_EQ(runFinish(real, c, {"IN.WAD", "CONV.WAD", finished}), 1) << finished;
    EXPECT_EQ(c.text(), "The working copy $TMPWAD$.WAD cannot be the finished pwad.\r\n") << finished;
    EXPECT_FALSE(fs::exists("$TMPWAD$.WAD")) << finished;
  }
}

// Runs out of memory at the first write: the finished file is the only one
// kolvard-finish writes.
class MemoryShortFileSystem final : public HostFileSystem {
 public:
  IoResult write(FileId, std::span<const std::uint8_t>) override { throw std::bad_alloc(); }
};

TEST(FinishFaultWalk, OutOfMemoryWhileWritingLeavesNoTemporaryFile) {
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch(""));
  testing::writeText("FIN.WAD", "old");
  MemoryShortFileSystem files;
  testing::CapturedConsole c;
  EXPECT_EQ(runFinish(files, c, {"IN.WAD", "CONV.WAD", "FIN.WAD"}), 203);
  EXPECT_TRUE(c.text().ends_with("Writing \"FIN.WAD\"... Runtime error 203 at 0005:0001.\r\n")) << c.text();
  EXPECT_EQ(testing::readFile("FIN.WAD"), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}


// Plants a link at the temporary name just after kolvard-finish looked for a
// free one, as another process in a shared directory could.
class RacingFileSystem final : public HostFileSystem {
 public:
  bool exists(const std::string& path) override {
    const bool there = HostFileSystem::exists(path);
    if (!there && path == ".FIN.WAD.finishing") fs::create_symlink("VICTIM", path);
    return there;
  }
};

TEST(FinishIdentity, ANameTakenAfterTheCheckIsNotWrittenThrough) {
  if (!testing::kSymbolicLinks) GTEST_SKIP() << testing::kNoSymbolicLinks;
  testing::ScratchDirectory scratch(true);
  ASSERT_TRUE(convertedInScratch(""));
  testing::writeText("VICTIM", "keep");
  RacingFileSystem files;
  testing::CapturedConsole c;
  EXPECT_EQ(runFinish(files, c, {"IN.WAD", "CONV.WAD", "FIN.WAD"}), 0) << c.text();
  EXPECT_EQ(testing::readFile("VICTIM"), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(".FIN.WAD.finishing"));
  EXPECT_FALSE(fs::exists(".FIN.WAD.finishing1"));
  // The converted lumps and the MAPINFO kolvard-finish adds.
  EXPECT_EQ(testing::parseWad(testing::readFile("FIN.WAD")).directory.size(),
            testing::parseWad(testing::readFile("CONV.WAD")).directory.size() + 1);
}

}  // namespace
}  // namespace kolvard
