// The whole run: command line, banner, working copy, conversion, exit code.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "convert/run_context.h"

namespace kolvard {

inline constexpr const char* kWorkingCopy = "$TMPWAD$.WAD";
inline constexpr const char* kBanner = "KOLVARD - Heretic to Hexen PWAD converter version 1.00";
inline constexpr const char* kBannerSecondLine = "          Heretic maps in, Hexen maps out";

// Adds ".wad" to a path whose file name has no extension; nothing else changes.
std::string normalisePath(const std::string& path);
bool fileExists(FileSystem& files, const std::string& path);
// Copies the file at path to the working copy and sets path to its name.
void makeWorkingCopy(FileSystem& files, Console& console, std::string& path);
void deleteWorkingCopy(FileSystem& files, Console& console, const std::string& path);

// Runs work; a failed file operation (or a lack of memory) ends it with the
// runtime-error line behind the console's text. Returns 0 or the error code.
template <typename Work>
int runEndingOnFailure(Console& console, Work work) {
  try {
    try {
      work();
    } catch (const std::bad_alloc&) {
      fail(kOutOfMemory, Where::allocate);
    }
  } catch (const RunError& error) {
    console.line(runtimeErrorText(error.code, error.where));
    return error.code;
  }
  return 0;
}

// Runs a conversion for the arguments (without the program name) and returns
// the exit code.
int runConversion(FileSystem& files, Console& console, const std::vector<std::string>& arguments);

}  // namespace kolvard
