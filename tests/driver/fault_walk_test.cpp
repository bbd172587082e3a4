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
#include "files/host_files.h"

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

const Bytes kVictim = {'m', 'i', 'n', 'e'};
const Bytes kOldCopy = {'o', 'l', 'd'};

// What the working copy's name holds when the run starts.
enum class AtName { nothing, oldCopy, symbolicLink, secondName };

class FaultWalk : public ::testing::Test {
 protected:
  void walkEveryOperation(AtName atName);

  testing::ScratchDirectory scratch_{true};
};

// The names a file has, as the host's own status gives them (the C library
// of mingw-w64 counts one always).
std::int64_t linkCount(const char* path) { return HostFileSystem().entryStatus(path).links; }

void FaultWalk::walkEveryOperation(AtName atName) {
  if (atName == AtName::symbolicLink && !testing::kSymbolicLinks) GTEST_SKIP() << testing::kNoSymbolicLinks;
  HostFileSystem real;
  const Bytes expectedSource = source();
  const bool removes = atName == AtName::symbolicLink || atName == AtName::secondName;
  std::string cleanText;
  std::map<Op, int> totals;
  const int walked = testing::walkFaults({2, 5, 101, 162}, [&](const std::optional<testing::Fault>& fault) {
    for (const char* name : {"OUT.WAD", "$TMPWAD$.WAD"}) fs::remove(name);
    writeFile("IN.WAD", expectedSource);
    writeFile("victim.txt", kVictim);
    // An old copy is emptied; a link or another file's second name is removed.
    if (atName == AtName::oldCopy) writeFile("$TMPWAD$.WAD", kOldCopy);
    if (atName == AtName::symbolicLink) fs::create_symlink("victim.txt", "$TMPWAD$.WAD");
    if (atName == AtName::secondName) fs::create_hard_link("victim.txt", "$TMPWAD$.WAD");
    testing::writeText("HEXEN.CS", "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n");
    testing::FaultyFileSystem files(real, fault);
    testing::CapturedConsole console;
    const int code = runConversion(files, console, {"IN.WAD", "OUT.WAD"});
    files.closeLeftOpen();
    const std::string& text = console.text();
    EXPECT_EQ(readFile("victim.txt"), kVictim) << "nothing is written through the link";
    if (!fault) {
      EXPECT_EQ(code, 0) << text;
      cleanText = text;
      totals = files.calls;
      // The working copy's own operations are all in the walk.
      for (Op op : {Op::openOrCreate, Op::status, Op::lock, Op::duplicate}) EXPECT_TRUE(totals.contains(op));
      EXPECT_EQ(totals.contains(Op::truncate), atName == AtName::oldCopy);
      EXPECT_EQ(totals.at(Op::erase), removes ? 2 : 1);
      return files.calls;
    }
    const Op op = fault->op;
    const int k = fault->nth;
    EXPECT_EQ(code, fault->code) << text;
    testing::expectEndsWithRuntimeError(cleanText, text, fault->code);
    EXPECT_EQ(readFile("IN.WAD"), expectedSource) << "the source is never written";
    // Nothing is cleaned up. A link stays until it is removed (a second name
    // is opened and asked about first), an old copy until it is emptied, the
    // working copy from its creation to its erase; the lock is released
    // after the erase.
    const bool linkKept = (removes && ((op == Op::openOrCreate && k == 1) || (op == Op::erase && k == 1))) ||
                          (atName == AtName::secondName && (op == Op::status || op == Op::close) && k == 1);
    const bool oldKept = atName == AtName::oldCopy &&
                         (op == Op::openOrCreate || op == Op::status || op == Op::lock || op == Op::truncate);
    const bool nothingAtName = (atName == AtName::nothing && op == Op::openOrCreate) ||
                               (removes && op == Op::openOrCreate && k == 2) ||
                               (op == Op::close && k == totals.at(Op::close));
    const fs::file_status atTheName = fs::symlink_status("$TMPWAD$.WAD");
    const bool copyDone = text.find("done!\r\n\r\n") != std::string::npos;
    if (linkKept) {
      EXPECT_EQ(fs::is_symlink(atTheName), atName == AtName::symbolicLink);
      if (atName == AtName::secondName) {
        EXPECT_EQ(linkCount("victim.txt"), 2);
      }
    } else if (oldKept) {
      EXPECT_EQ(readFile("$TMPWAD$.WAD"), kOldCopy);
    } else if (nothingAtName) {
      EXPECT_FALSE(fs::exists(atTheName));
    } else {
      EXPECT_TRUE(fs::is_regular_file(atTheName));
      EXPECT_EQ(linkCount("victim.txt"), 1);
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
      if (!(op == Op::close || (op == Op::write && k == totals.at(Op::write)))) {
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), provisional);
      }
    }
    return files.calls;
  });
  EXPECT_GT(walked, 40);
}

TEST_F(FaultWalk, EveryOperationOfARealConversion) { walkEveryOperation(AtName::nothing); }

TEST_F(FaultWalk, EveryOperationOverAnOldWorkingCopy) { walkEveryOperation(AtName::oldCopy); }

TEST_F(FaultWalk, EveryOperationWithALinkAtTheWorkingCopyName) { walkEveryOperation(AtName::symbolicLink); }

TEST_F(FaultWalk, EveryOperationWithASecondNameAtTheWorkingCopyName) { walkEveryOperation(AtName::secondName); }

}  // namespace
}  // namespace kolvard
