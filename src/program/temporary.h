// Files written under a temporary name beside their final path and renamed
// over it when complete (the finished PWAD, the report's page): the names,
// and their removal when SIGINT or SIGTERM ends the process meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#ifndef _WIN32
#include <csignal>
#endif
#include <string>

#include "files/files.h"

namespace kolvard {

// The longest file name the host's file systems take (NAME_MAX).
inline constexpr std::size_t kLongestFileName = 255;

// The n-th temporary name for `final`, in its directory: "." + its file name
// + suffix, with n behind it from 1 on. Where that would pass the longest
// file name, the final name is cut (never inside a UTF-8 sequence) so that
// the whole fits, whatever the final name's length.
std::string temporaryName(const std::string& final, const std::string& suffix, int n);

// SIGINT and SIGTERM wait while one of these lives; one that came meanwhile
// ends the process as it goes. Creating, renaming and removing the temporary
// file happen under one, so that the handler's name and the file on the disk
// come and go together.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

// For the interrupt handler: removes the temporary file being written, if
// any (async-signal-safe).
void removeTemporaryNow();
#ifdef _WIN32
// The same for Windows' console handler, which runs on a thread of its own:
// it first waits for the InterruptsHeld of the run's thread to end.
void removeTemporaryFromHandler();
#endif

// Creates a new file under the first free temporary name for `final`
// (suffix as for temporaryName), never where an entry of any kind has the
// name, and names it for the interrupt handler; fails at `where` when none
// of 10,000 names is free.
struct TemporaryFile {
  std::string name;
  FileId file;
};
TemporaryFile createTemporary(FileSystem& files, const std::string& final, const std::string& suffix, Where where);
// Renames the temporary file over the final path, the handler forgetting it
// in the same step; the rename's outcome.
IoResult renameTemporary(FileSystem& files, const TemporaryFile& temporary, const std::string& final);
// Removes the temporary file after a failure (its outcome cannot change the
// failure reported) and has the handler forget it.
void dropTemporary(FileSystem& files, const TemporaryFile& temporary);

}  // namespace kolvard
