// Damaged sources through all three programs: the conversion reads a source
// by the cut policy (lumps cut at the file's end, entries past it dropped),
// and kolvard-report and kolvard-finish read it the same way, so a source
// kolvard converts is reported and finished; a strict reading names what is
// wrong with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <functional>

#include "support/run_binary.h"
#include "support/scratch.h"
#include "support/wad_builder.h"
#include "wad/wad_input.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

std::int32_t read32(const Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);  // the test machine is little-endian, as the WAD
  return v;
}
void write32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The directory entry of the lump (from 0): where its filePos, size stand.
std::size_t entryAt(const Bytes& wad, std::size_t lump) { return static_cast<std::size_t>(read32(wad, 8)) + lump * 16; }

Bytes sourceWad() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.thing(100, 100, 1);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  wad.lump("LAST", Bytes(64, 7));
  return wad.build();
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* strictProblem;  // what a strict reading says
  std::int32_t lastSize;      // the last lump's size as the cut policy reads it; -1: the entry is dropped
};

std::size_t lastLump(const Bytes& wad) { return static_cast<std::size_t>(read32(wad, 4)) - 1; }

const DamageCase kCases[] = {
    {"last lump runs past the end",
     [](Bytes& w) { write32(w, entryAt(w, lastLump(w)) + 4, 5000); }, "lump 12 does not lie in the file", -2},
    {"last lump starts past the end",
     [](Bytes& w) { write32(w, entryAt(w, lastLump(w)), static_cast<std::int32_t>(w.size()) + 100); },
     "lump 12 does not lie in the file", 0},
    {"directory counts more entries than the file holds",
     [](Bytes& w) { write32(w, 4, read32(w, 4) + 3); }, "its directory does not lie in the file", 64},
    {"no PWAD magic", [](Bytes& w) { std::memcpy(w.data(), "JUNK", 4); }, "it has no IWAD or PWAD header", 64},
};

DirectoryRead readBytes(const Bytes& wad, WadPolicy policy) {
  WadHeader header;
  decode(std::span<const std::uint8_t, WadHeader::kSize>(wad.data(), WadHeader::kSize), header);
  return readDirectory(header, static_cast<std::int64_t>(wad.size()), policy,
                       [&](std::int64_t at, std::span<std::uint8_t> out) {
                         std::memcpy(out.data(), wad.data() + at, out.size());
                       });
}

TEST(ReaderPolicy, CutAndStrictReadingsOfDamagedSources) {
  for (const DamageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes wad = sourceWad();
    const std::int64_t lastData = read32(wad, entryAt(wad, lastLump(wad)));
    c.damage(wad);
    const DirectoryRead strict = readBytes(wad, WadPolicy::strict);
    EXPECT_EQ(strict.problem, c.strictProblem);
    EXPECT_TRUE(strict.directory.empty());
    const DirectoryRead cut = readBytes(wad, WadPolicy::cut);
    EXPECT_EQ(cut.problem, "");
    ASSERT_EQ(cut.directory.size(), 12u);  // the map's eleven lumps and LAST; entries past the file dropped
    const LumpEntry& last = cut.directory.back();
    // A lump running past the end is cut at it.
    const std::int32_t expected = c.lastSize == -2 ? static_cast<std::int32_t>(static_cast<std::int64_t>(wad.size()) - lastData)
                                                   : c.lastSize;
    EXPECT_EQ(last.size, expected);
    // Nothing read lies outside the file: an empty lump may start anywhere.
    for (const LumpEntry& e : cut.directory)
      if (e.size != 0) {
        EXPECT_LE(std::int64_t{e.filePos} + e.size, static_cast<std::int64_t>(wad.size()));
      }
  }
}

TEST(ReaderPolicy, WhatKolvardConvertsTheReportAndTheFinishTake) {
  for (const DamageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch;
    const fs::path& dir = scratch.path();
    Bytes wad = sourceWad();
    c.damage(wad);
    testing::writeFile(dir / "SRC.WAD", wad);
    fs::copy_file(fs::path(KOLVARD_DATA_DIR) / "HEXEN.CS", dir / "HEXEN.CS");
    const testing::ProgramResult convert = testing::runProgram(dir, KOLVARD_BINARY, "SRC.WAD OUT.WAD");
    ASSERT_EQ(convert.exitCode, 0) << convert.out;
    const testing::ProgramResult report = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "--json SRC.WAD");
    ASSERT_EQ(report.exitCode, 0) << report.out;
    const auto doc = nlohmann::json::parse(report.out);
    ASSERT_EQ(doc["maps"].size(), 1u);
    EXPECT_EQ(doc["maps"][0]["marker"], "E1M1");
    bool warned = false;
    for (const auto& w : doc["warnings"])
      warned = warned || w["kind"] == "lumps-outside-file" || w["kind"] == "not-a-wad";
    EXPECT_TRUE(warned) << doc["warnings"].dump();
    const testing::ProgramResult finish =
        testing::runProgram(dir, KOLVARD_FINISH_BINARY, "SRC.WAD OUT.WAD FINISHED.WAD");
    EXPECT_EQ(finish.exitCode, 0) << finish.out;
    EXPECT_TRUE(fs::exists(dir / "FINISHED.WAD"));
    const testing::ProgramResult finished =
        testing::runProgram(dir, KOLVARD_REPORT_BINARY, "--json --finished FINISHED.WAD SRC.WAD");
    EXPECT_EQ(finished.exitCode, 0) << finished.out;
  }
}

}  // namespace
}  // namespace kolvard
