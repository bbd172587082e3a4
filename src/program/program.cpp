/*
 * Turns the exception that is ending the process into a run error, and gives the drivers their
 * path handling and refusals. The checks ask the FileSystem and, on a bad answer, put the reason
 * on the console through refuse and return false; stopping the run is left to the caller.
 */
#include "program/program.h"

#include <exception>

#include "files/host_files.h"
#include "program/temporary.h"
#include "text/text.h"

namespace kolvard {

RunError endingFailure() {
  RunError error{kUnhandledException, Where::unhandledException};
  if (std::current_exception()) {
    try {
      // A bare throw raises the current exception again, so that currentFailure can look at it
      // from inside a handler. With no current exception it would call std::terminate, hence the
      // test before it.
      throw;
    } catch (...) {
      error = currentFailure();
    }
  }
  removeTemporaryNow();
  return error;
}

int refuse(Console& console, std::string_view reason) {
  console.line(shownText(reason));
  return kRefused;
}

std::size_t fileNameStart(const std::string& path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string::npos ? 0 : separator + 1;
}

std::string normalisePath(const std::string& path) {
  // A dot in a directory does not count: "maps.v2/e1" has its name at 8 and becomes
  // "maps.v2/e1.wad", while "old.v2" stays.
  const std::size_t nameStart = fileNameStart(path);
  if (path.find('.', nameStart) == std::string::npos) return path + ".wad";
  return path;
}

bool checkSourceExists(FileSystem& files, Console& console, const std::string& source) {
  if (files.exists(source)) return true;
  refuse(console, "Your source pwad does not exist.");
  return false;
}

bool checkNotWorkingCopy(FileSystem& files, Console& console, const std::string& source, const std::string& target) {
  if (!files.sameFile(source, kWorkingCopy) && !files.sameFile(target, kWorkingCopy)) return true;
  refuse(console, "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.");
  return false;
}

bool checkNotSameFile(FileSystem& files, Console& console, const std::string& source, const std::string& target) {
  if (!files.sameFile(source, target)) return true;
  refuse(console, "The source and the target pwad are the same file.");
  return false;
}

bool checkTargetNotTable(FileSystem& files, Console& console, const std::string& target, const std::string& table) {
  if (!files.sameFile(target, table)) return true;
  refuse(console, "The conversion table " + table + " cannot be the target pwad.");
  return false;
}

}  // namespace kolvard
