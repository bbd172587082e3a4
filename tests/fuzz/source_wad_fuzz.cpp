// The fuzzed bytes are the source PWAD, with a small table (the table file
// has a fuzz target of its own).
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kolvard::fuzz::enterScratchDirectory();
  const std::string table =
      "[DEFAULTS]\r\nDEFAULTTEXTURE=CASTLE07\r\nDEFAULTFLAT=F_012\r\nDEFAULTTHING=9001\r\n"
      "[TEXTURES]\r\n-=-\r\nGRSTNPB=CASTLE01\r\n[FLATS]\r\nFLOOR00=F_012\r\n"
      "[THINGS]\r\n1=1\r\n14=14\r\n50=54\r\n51=55\r\n";
  kolvard::fuzz::writeFile("HEXEN.CS", reinterpret_cast<const std::uint8_t*>(table.data()), table.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kolvard::fuzz::convertAndCheck(kolvard::fuzz::Bytes(data, data + size));
  return 0;
}
