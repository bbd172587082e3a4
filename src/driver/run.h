// kolvard's whole run: command line, banner, working copy, conversion, exit
// code.
#pragma once

#include <string>
#include <vector>

#include "convert/run_context.h"

namespace kolvard {

// The banner's first line ends with the version (kVersion).
inline constexpr const char* kBannerStart = "KOLVARD - Heretic to Hexen PWAD converter version ";
inline constexpr const char* kBannerSecondLine = "          Heretic maps in, Hexen maps out";

// Opens the working copy $TMPWAD$.WAD as a file of this run's own, locked
// against other runs and empty: a link or another file's second name at the
// name is removed first, and the claim starts over when the name no longer
// holds the file once the lock is taken.
FileId claimWorkingCopy(FileSystem& files);
// Copies the file at path to the working copy and sets path to its name.
// Returns the descriptor that holds the working copy's lock.
FileId makeWorkingCopy(FileSystem& files, Console& console, std::string& path);
void deleteWorkingCopy(FileSystem& files, Console& console, const std::string& path);

// Runs a conversion for the arguments (without the program name) and returns
// the exit code.
int runConversion(FileSystem& files, Console& console, const std::vector<std::string>& arguments);

}  // namespace kolvard
