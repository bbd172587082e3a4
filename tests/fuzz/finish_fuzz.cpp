// kolvard-finish on fuzzed files. The first byte picks what the rest is:
//   0: the source PWAD, finished against the fixed conversion of the sample;
//   1: the converted PWAD, finished against the fixed sample as its source;
//   2: a source PWAD, converted by kolvard first, then finished.
// Every run ends with 0 (finished) or 1 (refused), never changes its inputs,
// leaves no temporary file, writes nothing when it refuses, and a finished
// file is laid out as kolvard writes and differs from the conversion only in
// map THINGS, LINEDEFS and SECTORS lumps of the same sizes, BEHAVIOR lumps
// that take scripts, and an added MAPINFO.
#include <filesystem>
#include <string>
#include <vector>

#include "finish/finish.h"
#include "fuzz_support.h"

namespace {

using kolvard::fuzz::Bytes;
using kolvard::fuzz::finding;
using kolvard::fuzz::readFile;
using kolvard::fuzz::writeFile;

Bytes sample, sampleConverted;

void writeBytes(const char* path, const Bytes& bytes) { writeFile(path, bytes.data(), bytes.size()); }

bool isFinishedLump(const kolvard::LumpName& name) {
  const kolvard::LumpClass cls = kolvard::classifyLump(name);
  return cls == kolvard::LumpClass::things || cls == kolvard::LumpClass::linedefs ||
         cls == kolvard::LumpClass::sectors;
}

std::vector<kolvard::LumpEntry> directoryOf(const Bytes& wad) {
  kolvard::WadHeader header;
  kolvard::decode(std::span<const std::uint8_t, kolvard::WadHeader::kSize>(wad.data(), kolvard::WadHeader::kSize), header);
  std::vector<kolvard::LumpEntry> out(static_cast<std::size_t>(header.lumpCount));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto at = static_cast<std::size_t>(header.directoryOffset) + i * kolvard::LumpEntry::kSize;
    kolvard::decode(std::span<const std::uint8_t, kolvard::LumpEntry::kSize>(wad.data() + at, kolvard::LumpEntry::kSize),
                    out[i]);
  }
  return out;
}

// The finished file against the converted one it was made from: the same
// lumps in the same order, a MAPINFO at most added behind them; THINGS,
// LINEDEFS and SECTORS of the same sizes, a map's BEHAVIOR grown by its
// scripts, every other lump as converted.
void checkFinished(const Bytes& converted, const Bytes& finished) {
  kolvard::fuzz::checkTarget(finished);
  const std::vector<kolvard::LumpEntry> from = directoryOf(converted), to = directoryOf(finished);
  if (to.size() != from.size() &&
      !(to.size() == from.size() + 1 && kolvard::nameToString(to.back().name) == "MAPINFO"))
    finding("the finished directory holds other lumps than the converted one");
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i].name != to[i].name) finding("a lump of the finished file has another name");
    if (isFinishedLump(from[i].name)) {
      if (from[i].size != to[i].size) finding("a finished map lump has another size");
      continue;
    }
    if (kolvard::nameToString(from[i].name) == "BEHAVIOR") continue;
    if (from[i].size != to[i].size ||
        !std::equal(finished.begin() + to[i].filePos, finished.begin() + to[i].filePos + to[i].size,
                    converted.begin() + from[i].filePos))
      finding("a lump not finished changed");
  }
}

void finishAndCheck(const char* source, const char* converted) {
  namespace fs = std::filesystem;
  std::remove("FIN.WAD");
  const Bytes sourceBefore = readFile(source), convertedBefore = readFile(converted);
  kolvard::PosixFileSystem files;
  kolvard::fuzz::NullConsole console;
  const int code = kolvard::runFinish(files, console, {source, converted, "FIN.WAD"});
  if (code != 0 && code != 1) finding("a run without file faults failed");
  if (readFile(source) != sourceBefore || readFile(converted) != convertedBefore) finding("an input changed");
  if (fs::exists(".FIN.WAD.finishing")) finding("a temporary file was left");
  if (code == 1) {
    if (fs::exists("FIN.WAD")) finding("a refused run wrote the finished file");
    return;
  }
  checkFinished(convertedBefore, readFile("FIN.WAD"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string data = KOLVARD_DATA_DIR;
  sample = readFile(data + "/sample/SAMPLE.WAD");
  const Bytes table = readFile(data + "/HEXEN.CS");
  if (sample.empty() || table.empty()) std::abort();
  kolvard::fuzz::enterScratchDirectory();
  writeBytes("HEXEN.CS", table);
  writeBytes("SAMPLE.WAD", sample);
  kolvard::PosixFileSystem files;
  kolvard::fuzz::NullConsole console;
  if (kolvard::runConversion(files, console, {"SAMPLE.WAD", "SAMPLEC.WAD"}) != 0) std::abort();
  sampleConverted = readFile("SAMPLEC.WAD");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Bytes file(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      writeBytes("IN.WAD", file);
      finishAndCheck("IN.WAD", "SAMPLEC.WAD");
      break;
    case 1:
      writeBytes("CONV.WAD", file);
      finishAndCheck("SAMPLE.WAD", "CONV.WAD");
      break;
    default:
      writeBytes("IN.WAD", file);
      std::remove("CONV.WAD");
      {
        kolvard::PosixFileSystem files;
        kolvard::fuzz::NullConsole console;
        if (kolvard::runConversion(files, console, {"IN.WAD", "CONV.WAD"}) != 0) finding("kolvard failed");
      }
      finishAndCheck("IN.WAD", "CONV.WAD");
      break;
  }
  return 0;
}
