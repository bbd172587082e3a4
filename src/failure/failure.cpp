#include "failure/failure.h"

#include <cstdio>

namespace kolvard {

void fail(int code, Where where) { throw RunError{code, where}; }

std::string runtimeErrorText(int code, Where where) {
  char buffer[64];
  const auto value = static_cast<std::uint32_t>(where);
  std::snprintf(buffer, sizeof buffer, "Runtime error %03d at %04X:%04X.", code % 1000,
                static_cast<unsigned>(value >> 16), static_cast<unsigned>(value & 0xFFFFu));
  return buffer;
}

}  // namespace kolvard
