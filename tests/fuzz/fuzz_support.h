// Shared by the fuzz targets: a scratch directory, a file system that keeps
// the working copy's last state, and the checks made after every run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "convert/lumps.h"
#include "driver/run.h"
#include "program/program.h"
#include "support/wad_check.h"
#include "wad/map_access.h"
#include "files/posix_files.h"

namespace kolvard::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

inline void enterScratchDirectory() {
  char pattern[] = "/tmp/kolvard-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
}

// Keeps the working copy's bytes when the run erases it.
class KeepingFileSystem final : public PosixFileSystem {
 public:
  Bytes workingCopy;
  bool erased = false;
  IoResult erase(const std::string& path) override {
    if (path == kWorkingCopy) {
      workingCopy = readFile(path);
      erased = true;
    }
    return PosixFileSystem::erase(path);
  }
};

class NullConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

// The target of a successful run: header, lumps back to back, directory last.
inline void checkTarget(const Bytes& target) {
  if (const std::string problem = testing::targetProblem(target); !problem.empty()) finding(problem.c_str());
}

// The working copy differs from the source only inside whole sector records
// of the lumps six entries behind a LINEDEFS entry.
inline void checkWorkingCopy(const Bytes& source, const Bytes& copy) {
  if (source.size() != copy.size()) finding("the working copy changed size");
  if (source == copy) return;
  writeFile("SCAN.WAD", source.data(), source.size());
  PosixFileSystem files;
  NullConsole console;
  RunContext scan(files, console);
  openInputWad(scan, "SCAN.WAD");
  std::vector<std::pair<std::int64_t, std::int64_t>> allowed;
  for (std::int64_t l = 1; l <= lumpCount(scan); ++l) {
    if (classifyLump(sourceEntry(scan, l).name) != LumpClass::linedefs) continue;
    const LumpEntry sectors = sourceEntry(scan, l + kSectorsFromLinedefs);
    allowed.emplace_back(sectors.filePos, sectors.filePos + sectors.size / static_cast<std::int32_t>(Sector::kSize) * static_cast<std::int32_t>(Sector::kSize));
  }
  closeInputWad(scan);
  std::remove("SCAN.WAD");
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == copy[i]) continue;
    bool inside = false;
    for (const auto& [from, to] : allowed) inside |= static_cast<std::int64_t>(i) >= from && static_cast<std::int64_t>(i) < to;
    if (!inside) finding("the working copy changed outside a door sector record");
  }
}

// One whole conversion in the scratch directory.
inline void convertAndCheck(const Bytes& source) {
  std::remove("OUT.WAD");
  writeFile("IN.WAD", source.data(), source.size());
  KeepingFileSystem files;
  NullConsole console;
  const int code = runConversion(files, console, {"IN.WAD", "OUT.WAD"});
  if (code != 0) finding("a run without file faults failed");
  if (!files.erased || std::filesystem::exists(kWorkingCopy)) finding("the working copy was not erased");
  if (readFile("IN.WAD") != source) finding("the source changed");
  checkTarget(readFile("OUT.WAD"));
  checkWorkingCopy(source, files.workingCopy);
}

}  // namespace kolvard::fuzz
