// kolvard-finish: makes the maps kolvard converted play as they did in
// Heretic where Hexen can express it. It reads the Heretic source, the PWAD
// kolvard made from it and HEXEN.CS, and writes a third PWAD with exits, key
// and manual doors, the other line specials, teleports, wall scrollers,
// stairs, sector specials and thing options fixed; it never changes its
// inputs.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard {

// The banner ends with the version (kVersion).
inline constexpr const char* kFinishBannerStart = "KOLVARD-FINISH - makes converted maps play as in Heretic, version ";

// The temporary name the finished PWAD is written under, in its directory:
// ".NAME.finishing", or with a number behind it when that name is taken.
std::string finishingName(FileSystem& files, const std::string& finished);

// The whole program: arguments without the program name; returns the exit
// code (0 written or listed, 1 refused, a runtime-error code on a failed file
// operation).
int runFinish(FileSystem& files, Console& console, const std::vector<std::string>& arguments);

}  // namespace kolvard
