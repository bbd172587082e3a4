// The fuzzed bytes are HEXEN.CS; the source is the bundled sample map.
#include "fuzz_support.h"

namespace {
kolvard::fuzz::Bytes sample;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sample = kolvard::fuzz::readFile(KOLVARD_DATA_DIR "/sample/SAMPLE.WAD");
  if (sample.empty()) std::abort();
  kolvard::fuzz::enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kolvard::fuzz::writeFile("HEXEN.CS", data, size);
  kolvard::fuzz::convertAndCheck(sample);
  return 0;
}
