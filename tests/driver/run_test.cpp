/*
 * Runs runConversion over files held in memory and pins its exit code, its console text and the
 * files it leaves behind. Bad arguments return 1 before a counted file operation. After those
 * checks the run fills the working copy, gives the target a provisional header and then reads
 * HEXEN.CS; a failing operation ends it with that error's code and leaves the files as they stand.
 * FaultyFileSystem wraps the fake files to count calls and, when given a fault, to make one of
 * them fail.
 */
#include "driver/run.h"

#include <gtest/gtest.h>


#include "support/console_text.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::FakeFileSystem;
using testing::kBanner;
using testing::Op;

TEST(RunConversion, UsageMissingSourceAndWorkingCopyRefused) {
  const std::string usage = kBanner +
                            "Usuage: KOLVARD <source_wad> <target_wad>\r\n\r\n source_wad : The pwad to convert\r\n"
                            " target_wad : The new pwad\r\n";
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a"}, {"a", "b", "c"}}) {
    FakeFileSystem fake;
    // With no fault given the wrapper only counts, so an empty calls map shows that the run
    // stopped before its first file operation.
    testing::FaultyFileSystem fs(fake);
    testing::CapturedConsole console;
    EXPECT_EQ(runConversion(fs, console, args), 1);
    EXPECT_EQ(console.text(), usage);
    EXPECT_TRUE(fs.calls.empty());
  }
  {
    FakeFileSystem fake;
    testing::FaultyFileSystem fs(fake);
    testing::CapturedConsole console;
    EXPECT_EQ(runConversion(fs, console, {"none", "out"}), 1);
    EXPECT_EQ(console.text(), kBanner + "Your source pwad does not exist.\r\n");
    EXPECT_TRUE(fs.calls.empty());
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"$TMPWAD$.WAD", "out"}, {"in.wad", "$TMPWAD$.WAD"}}) {
    FakeFileSystem fake;
    // Both files exist, so the refusal can't be the one for a missing source. The three bytes must
    // survive, although a normal run empties an old working copy.
    fake.files["$TMPWAD$.WAD"] = {1, 2, 3};
    fake.files["in.wad"] = {};
    testing::FaultyFileSystem fs(fake);
    testing::CapturedConsole console;
    EXPECT_EQ(runConversion(fs, console, args), 1);
    EXPECT_EQ(console.text(), kBanner + "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.\r\n");
    EXPECT_EQ(fake.files["$TMPWAD$.WAD"], (Bytes{1, 2, 3}));
    EXPECT_TRUE(fs.calls.empty());
  }
}

// Gives the same bytes on each call, so tests can call it again to compare. The door makes the
// conversion write a tag into a sector, and the lump before the map takes the plain copy path.
Bytes sampleSource() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.sector();
  const std::int16_t door = map.side(1);
  map.line(map.vertex(0, 0), map.vertex(0, 64), 0, door, 1);
  map.thing(100, 100, 14);
  map.thing(50, 50, 1);
  testing::WadBuilder wad;
  wad.lump("DATA", Bytes(70000, 3));
  map.addTo(wad, "E1M1");
  return wad.build();
}

// Each run needs a fresh set, since it adds and erases files. The table maps both thing types of
// the sample and the texture name "-" to themselves.
FakeFileSystem sampleFiles() {
  FakeFileSystem fs;
  fs.files["IN.WAD"] = sampleSource();
  const std::string table = "[THINGS]\r\n14=14\r\n1=1\r\n[TEXTURES]\r\n-=-\r\n";
  fs.files["HEXEN.CS"] = Bytes(table.begin(), table.end());
  return fs;
}

// Makes each file operation of a real conversion fail in turn and checks
// that the run ends right there, with the error line behind the console's
// current text, and leaves the source untouched.
TEST(RunFailure, EveryFileOperationEndsTheRun) {
  std::string cleanText;
  int totalCloses = 0;
  const int walked = testing::walkFaults({5, 101}, [&](const std::optional<testing::Fault>& fault) {
    FakeFileSystem fake = sampleFiles();
    testing::FaultyFileSystem fs(fake, fault);
    testing::CapturedConsole console;
    const int code = runConversion(fs, console, {"IN.WAD", "OUT.WAD"});
    const std::string& text = console.text();
    // The run without a fault supplies the text and the number of closes that the failing runs are
    // compared with.
    if (!fault) {
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(fake.files.contains("$TMPWAD$.WAD"));
      cleanText = text;
      totalCloses = fs.calls[Op::close];
      return fs.calls;
    }
    const Op op = fault->op;
    EXPECT_EQ(code, fault->code);
    testing::expectEndsWithRuntimeError(cleanText, text, fault->code);
    EXPECT_EQ(fake.files.at("IN.WAD"), sampleSource());
    // Nothing is cleaned up: the working copy stays once it was created;
    // only the lock's release comes after its erase.
    const bool released = op == Op::close && fault->nth == totalCloses;
    // If the first openOrCreate fails, the copy never existed; if the last close fails, it was
    // already erased. In between it must still be there.
    EXPECT_EQ(fake.files.contains("$TMPWAD$.WAD"), !(op == Op::openOrCreate && fault->nth == 1) && !released);
    // Until the directory is written the target keeps its provisional header.
    if (fake.files.contains("OUT.WAD") && op != Op::close && op != Op::erase && text.find("Deleting") == std::string::npos) {
      const Bytes& out = fake.files.at("OUT.WAD");
      // A failed header write can leave fewer than 12 bytes. The bytes compared are PWAD, 0 lumps
      // and a directory at 12, so an unfinished target reads as an empty WAD.
      if (out.size() >= 12) {
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
      }
    }
    return fs.calls;
  });
  // Guards against a walk that ends early and checks almost nothing.
  EXPECT_GT(walked, 20);
}

TEST(RunFailure, MissingTableAndDirectorySource) {
  {
    FakeFileSystem fs = sampleFiles();
    fs.files.erase("HEXEN.CS");
    testing::CapturedConsole console;
    // The table is opened only after the copy is complete and the target has its 12 bytes, so both
    // files are left behind.
    EXPECT_EQ(runConversion(fs, console, {"IN.WAD", "OUT.WAD"}), 2);
    EXPECT_EQ(console.text(), kBanner + "Making a working copy of your HERETIC pwad... done!\r\n\r\nRuntime error 002 at 0004:0001.\r\n");
    EXPECT_EQ(fs.files.at("OUT.WAD"), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_EQ(fs.files.at("$TMPWAD$.WAD"), sampleSource());
  }
  {
    FakeFileSystem fs;
    // The name "maps" gets .wad added and finds this directory, so the existence check passes and
    // opening it fails with 5. By then the working copy exists but is empty, and the target hasn't
    // been started.
    fs.directories.push_back("maps.wad");
    testing::CapturedConsole console;
    EXPECT_EQ(runConversion(fs, console, {"maps", "OUT"}), 5);
    EXPECT_EQ(console.text(), kBanner + "Making a working copy of your HERETIC pwad... Runtime error 005 at 0001:0001.\r\n");
    EXPECT_EQ(fs.files.at("$TMPWAD$.WAD"), Bytes{});
    EXPECT_FALSE(fs.files.contains("OUT.wad"));
  }
}

TEST(RunConversion, SourceAndTargetTheSameFile) {
  // Refused before any file is touched: writing the target would destroy
  // the source the run still needs.
  FakeFileSystem fake = sampleFiles();
  testing::FaultyFileSystem fs(fake);
  testing::CapturedConsole console;
  EXPECT_EQ(runConversion(fs, console, {"IN.WAD", "IN.WAD"}), 1);
  EXPECT_EQ(console.text(), kBanner + "The source and the target pwad are the same file.\r\n");
  EXPECT_EQ(fake.files.at("IN.WAD"), sampleSource());
  EXPECT_TRUE(fs.calls.empty());
}

}  // namespace
}  // namespace kolvard
