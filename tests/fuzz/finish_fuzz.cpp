// kolvard-finish on fuzzed files. The first byte picks what the rest is:
//   0: the source PWAD, finished against the fixed conversion of the sample;
//   1: the converted PWAD, finished against the fixed sample as its source;
//   2: a source PWAD, converted by kolvard first, then finished.
// Every run ends with 0 (finished) or 1 (refused), never changes its inputs,
// leaves no temporary file, writes nothing when it refuses, and a finished
// file is laid out as kolvard writes and differs from the conversion only in
// map THINGS, LINEDEFS and SECTORS lumps of the same sizes.
#include <filesystem>
#include <string>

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

// The finished file against the converted one it was made from.
void checkFinished(const Bytes& converted, const Bytes& finished) {
  kolvard::fuzz::checkTarget(finished);
  if (finished.size() != converted.size()) finding("the finished file has another size than the converted one");
  kolvard::WadHeader header;
  kolvard::decode(std::span<const std::uint8_t, kolvard::WadHeader::kSize>(finished.data(), kolvard::WadHeader::kSize),
                  header);
  for (std::int64_t i = 0; i < header.lumpCount; ++i) {
    const auto at = static_cast<std::size_t>(header.directoryOffset + i * static_cast<std::int64_t>(kolvard::LumpEntry::kSize));
    kolvard::LumpEntry e;
    kolvard::decode(std::span<const std::uint8_t, kolvard::LumpEntry::kSize>(finished.data() + at, kolvard::LumpEntry::kSize), e);
    if (!std::equal(finished.begin() + static_cast<std::ptrdiff_t>(at),
                    finished.begin() + static_cast<std::ptrdiff_t>(at + kolvard::LumpEntry::kSize),
                    converted.begin() + static_cast<std::ptrdiff_t>(at)))
      finding("a directory entry differs from the converted one");
    if (isFinishedLump(e.name)) continue;
    const auto from = finished.begin() + e.filePos;
    if (!std::equal(from, from + e.size, converted.begin() + e.filePos)) finding("a lump not finished changed");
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
