// Runs the built kolvard binary in a scratch directory and compares its
// standard output byte for byte, its exit code, the target and the working
// copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/console_text.h"
#include "support/run_binary.h"
#include "support/scratch.h"
#include "support/wad_check.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::kBanner;
using testing::kCopying;
using testing::Bytes;


using testing::readFile;
using testing::writeFile;

using testing::writeText;

// run() fills this by position, so the order of the members matters: swapping the two strings
// would compile and mix up the streams.
struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class Scratch : public ::testing::Test {
 protected:

  // The arguments go on as one string, so a caller quotes a name with $ in it, as in
  // '$TMPWAD$.WAD'.
  Result run(const std::string& arguments) {
    const testing::ProgramResult r = testing::runProgram(dir, KOLVARD_BINARY, arguments);
    return {r.exitCode, r.out, r.err};
  }

  // The names the tests expect in a target come from this table: a listed name gets its own
  // replacement, such as GRSTNPB to CASTLE07, and an unlisted flat gets DEFAULTFLAT, F_010.
  // Changing a row means changing those expectations too.
  void defaultTable() {
    writeText(dir / "HEXEN.CS",
              "[DEFAULTS]\r\nDEFAULTTEXTURE=FOREST01\r\nDEFAULTFLAT=F_010\r\nDEFAULTTHING=9001\r\n"
              "[TEXTURES]\r\n-=-\r\nGRSTNPB=CASTLE07\r\n[FLATS]\r\nFLOOR00=F_009\r\n[THINGS]\r\n1=1\r\n14=14\r\n");
  }

  testing::ScratchDirectory scratch_;
  // Refers into scratch_, which must stay declared first because members are initialised in order
  // of declaration.
  const fs::path& dir = scratch_.path();
};

// Fills the caller's builder as well as returning the bytes, so that a test can derive the
// expected sector from map.sectors[0]. Special 7 has to be cleared by the conversion, while tag 3
// has to survive it.
Bytes oneMap(testing::MapBuilder& map) {
  map.room(0, 0, 256, 256);
  map.sectors[0].special = 7;
  map.sectors[0].tag = 3;
  map.thing(64, 64, 1);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

// Holds the per-lump lines alone; the test adds the banner, the copying line and the deletion line
// around them. LINEDEFS appears twice because it is converted in two passes.
const char* kOneMapLog =
    "Converting Lump \"E1M1\"... done!\r\n"
    "Converting Lump \"THINGS\"... done!\r\n"
    "Resolving Teleport Landings... done!\r\n"
    "Converting Lump \"LINEDEFS\"... Pass #1... done!\r\n"
    "Converting Lump \"LINEDEFS\"... Pass #2... done!\r\n"
    "Converting Lump \"SIDEDEFS\"... done!\r\n"
    "Copying Lump \"VERTEXES\"... done!\r\n"
    "Copying Lump \"SEGS\"... done!\r\n"
    "Copying Lump \"SSECTORS\"... done!\r\n"
    "Copying Lump \"NODES\"... done!\r\n"
    "Converting Lump \"SECTORS\"... done!\r\n"
    "Copying Lump \"REJECT\"... done!\r\n"
    "Copying Lump \"BLOCKMAP\"... done!\r\n"
    "Adding Lump \"BEHAVIOR\"... done!\r\n";

TEST_F(Scratch, OneMapConvertsByteExact) {
  testing::MapBuilder map;
  const Bytes source = oneMap(map);
  writeFile(dir / "level.wad", source);
  writeFile(dir / "$TMPWAD$.WAD", Bytes(5, 1));  // an old working copy is overwritten
  defaultTable();
  const Result r = run("level out");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // The first "done!" completes the line begun by kCopying, and a blank line separates it from the
  // lumps.
  EXPECT_EQ(r.out, kBanner + kCopying + "done!\r\n\r\n" + kOneMapLog + "Deleting working copy... done!\r\n");
  EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
  EXPECT_EQ(readFile(dir / "level.wad"), source);
  const testing::ParsedWad out = testing::parseWad(readFile(dir / "out.wad"));
  const testing::ParsedWad in = testing::parseWad(source);
  const char* names[] = {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                         "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR"};
  ASSERT_EQ(out.directory.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(out.name(i), names[i]);
  EXPECT_EQ(testing::targetProblem(out.bytes), "");
  // The map marker carries 12 bytes, the 11 characters of the text and a closing zero.
  EXPECT_EQ(out.lump(0), (Bytes{'v', 'e', 'r', 's', 'i', 'o', 'n', ' ', '2', '.', '3', 0}));
  // These are the lumps logged as "Copying". One index serves both files because BEHAVIOR is added
  // at the end and shifts nothing.
  for (std::size_t i : {4u, 5u, 6u, 7u, 9u, 10u}) EXPECT_EQ(out.lump(i), in.lump(i)) << names[i];
  EXPECT_EQ(out.directory[11].size, 7424);
  const auto sides = testing::unpack<Sidedef>(out.lump(3));
  const auto sourceSides = testing::unpack<Sidedef>(in.lump(3));
  ASSERT_EQ(sides.size(), sourceSides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    // Starting from the source side and replacing one texture means that a change to any other
    // field fails the comparison of the packed bytes.
    Sidedef expected = sourceSides[i];
    expected.middleTexture = makeName("CASTLE07");
    EXPECT_EQ(testing::pack(std::vector<Sidedef>{sides[i]}), testing::pack(std::vector<Sidedef>{expected}));
  }
  const auto sectors = testing::unpack<Sector>(out.lump(8));
  Sector expected = map.sectors[0];
  expected.special = 0;
  expected.floorFlat = makeName("F_009");
  expected.ceilingFlat = makeName("F_010");
  EXPECT_EQ(testing::pack(sectors), testing::pack(std::vector<Sector>{expected}));
}

TEST_F(Scratch, NonMapLumpsAreCopiedUnchanged) {
  testing::WadBuilder wad;
  Bytes big(65535 * 2);
  // The pattern does not line up with blocks of 65535 bytes: 65535 % 251 is 24, so the second
  // block starts with 24 where the first starts with 0. A repeated or swapped block would
  // therefore show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i % 251);
  wad.lump("PLAYPAL", big).lump("lower").lump("COLORMAP", Bytes(8704, 7)).lump("DEMO1", Bytes(5000, 1));
  const Bytes source = wad.build("IWAD");
  writeFile(dir / "res.wad", source);
  defaultTable();
  // Names that have an extension are used as given, so the target stays target.dat; "level out"
  // above relies on .wad being added.
  const Result r = run("res.wad target.dat");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner + kCopying + "done!\r\n\r\n" +
                       "Copying Lump \"PLAYPAL\"... done!\r\nCopying Lump \"lower\"... done!\r\n"
                       "Copying Lump \"COLORMAP\"... done!\r\nCopying Lump \"DEMO1\"... done!\r\n"
                       "Deleting working copy... done!\r\n");
  // The same layout as the source, under a PWAD header.
  Bytes expected = source;
  // IWAD and PWAD differ in their first letter only.
  expected[0] = 'P';
  EXPECT_EQ(readFile(dir / "target.dat"), expected);
}

TEST_F(Scratch, SourceSizeAMultipleOfTheCopyBuffer) {
  // The header takes 12 bytes and the single directory entry 16, so 131042 bytes of data bring the
  // file to 131070, exactly two blocks of 65535 with no partial block at the end.
  Bytes source = testing::WadBuilder().lump("A", Bytes(65535 * 2 - 12 - 16, 4)).build();
  ASSERT_EQ(source.size(), 65535u * 2);
  writeFile(dir / "exact.wad", source);
  defaultTable();
  EXPECT_EQ(run("exact.wad out.wad").exitCode, 0);
  EXPECT_EQ(readFile(dir / "out.wad"), source);
}

// Refusals exit with 1 before the copying line is printed and leave no working copy. Later
// failures exit with the number of the runtime error and leave the working copy behind.
TEST_F(Scratch, FailureExits) {
  defaultTable();
  fs::create_directory(dir / "adir.wad");
  fs::create_directory(dir / "outdir.wad");
  writeFile(dir / "in.wad", testing::WadBuilder().lump("A", {1}).build());
#ifndef _WIN32
  // Writes to /dev/full fail for lack of space. The link is named .wad because the argument "full"
  // gets that extension.
  fs::create_symlink("/dev/full", dir / "full.wad");
  fs::create_symlink("$TMPWAD$.WAD", dir / "link.wad");  // dangling until a working copy exists
#endif
  const std::string usage = kBanner +
                            "Usuage: KOLVARD <source_wad> <target_wad>\r\n\r\n source_wad : The pwad to convert\r\n"
                            " target_wad : The new pwad\r\n";
  const struct {
    const char* what;
    const char* arguments;
    int exitCode;
    std::string out;
    bool workingCopyLeft;
  } cases[] = {
      {"no arguments", "", 1, usage, false},
      {"one argument", "in", 1, usage, false},
      {"three arguments", "a b c", 1, usage, false},
      {"missing source", "nothere out", 1, kBanner + "Your source pwad does not exist.\r\n", false},
      {"working copy as target", "in '$TMPWAD$.WAD'", 1,
       kBanner + "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.\r\n", false},
#ifndef _WIN32  // Windows has no /dev/full; its links are tested by tests/e2e/windows_test.cpp
      {"target linked to the working copy", "in link", 1,
       kBanner + "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.\r\n", false},
#endif
      {"directory as source", "adir out", 5, kBanner + kCopying + "Runtime error 005 at 0001:0002.\r\n", true},
      {"target in a missing directory", "in missing/out", 3,
       kBanner + kCopying + "done!\r\n\r\nRuntime error 003 at 0003:0001.\r\n", true},
      {"target is a directory", "in outdir", 5,
       kBanner + kCopying + "done!\r\n\r\nRuntime error 005 at 0003:0001.\r\n", true},
#ifndef _WIN32
      {"full disk", "in full", 101,
       kBanner + kCopying + "done!\r\n\r\nRuntime error 101 at 0003:0002.\r\n", true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a working copy, so its presence afterwards is due to this run
    // alone, and link.wad dangles again.
    fs::remove(dir / "$TMPWAD$.WAD");
    const Result r = run(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::exists(dir / "$TMPWAD$.WAD"), c.workingCopyLeft);
  }
  // Relies on the last case of the table, which on either platform fails after the copy is
  // complete. A new last case that leaves no working copy would break this check.
  EXPECT_EQ(fs::file_size(dir / "$TMPWAD$.WAD"), readFile(dir / "in.wad").size());
  // A directory as source leaves an empty working copy.
  fs::remove(dir / "$TMPWAD$.WAD");
  run("adir out");
  EXPECT_EQ(fs::file_size(dir / "$TMPWAD$.WAD"), 0u);
  // A missing table file ends the run after the provisional target exists.
  fs::remove(dir / "HEXEN.CS");
  const Result r = run("in out");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, kBanner + kCopying + "done!\r\n\r\nRuntime error 002 at 0004:0001.\r\n");
  // The provisional header is a valid WAD without lumps: a count of 0 and a directory offset of
  // 12, just past the header, both little-endian.
  EXPECT_EQ(readFile(dir / "out.wad"), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
  // A table file that is a directory.
  fs::create_directory(dir / "HEXEN.CS");
  // A table that exists but cannot be read as a file gives 5, not the 2 of a missing one.
  EXPECT_EQ(run("in out").exitCode, 5);
}

}  // namespace
}  // namespace kolvard
