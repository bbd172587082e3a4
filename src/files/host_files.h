// The file seam's backend of the host the programs are built for, chosen at
// build time: Win32 on Windows, POSIX elsewhere.
#pragma once

#include <string_view>

#ifdef _WIN32
#include "files/win32_files.h"
#else
#include "files/posix_files.h"
#endif

namespace kolvard {

#ifdef _WIN32
using HostFileSystem = Win32FileSystem;
using HostConsole = Win32Console;
// What ends a path's directory part: either slash, and a drive's colon.
inline constexpr std::string_view kPathSeparators = "/\\:";
#else
using HostFileSystem = PosixFileSystem;
using HostConsole = StdoutConsole;
inline constexpr std::string_view kPathSeparators = "/";
#endif

}  // namespace kolvard
