#include "program/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>

#include "program/temporary.h"

namespace kolvard {

namespace {
// The temporary file being written goes first, so that no interrupt leaves one.
extern "C" void onInterrupt(int) {
  removeTemporaryNow();
  _exit(255);
}

// A lack of memory where no runner can catch it (a destructor that takes
// memory, such as a JSON tree's) still ends as the runner ends it: the
// runtime-error line, code 203, no temporary file left. Anything else
// aborts as before.
[[noreturn]] void onTerminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      removeTemporaryNow();
      static constexpr char kLine[] = "Runtime error 203 at 0005:0001.\r\n";
      static_assert(sizeof kLine - 1 == 33);
      [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kLine, sizeof kLine - 1);
      _exit(kOutOfMemory);
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, the lower ones being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void endOnInterrupt() {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::signal(SIGPIPE, SIG_IGN);
  std::set_terminate(onTerminate);
}

std::string normalisePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', nameStart) == std::string::npos) return path + ".wad";
  return path;
}

bool checkSourceExists(FileSystem& files, Console& console, const std::string& source) {
  if (files.exists(source)) return true;
  console.line("Your source pwad does not exist.");
  return false;
}

bool checkNotWorkingCopy(FileSystem& files, Console& console, const std::string& source, const std::string& target) {
  if (!files.sameFile(source, kWorkingCopy) && !files.sameFile(target, kWorkingCopy)) return true;
  console.line("The working copy $TMPWAD$.WAD cannot be the source or the target pwad.");
  return false;
}

bool checkNotSameFile(FileSystem& files, Console& console, const std::string& source, const std::string& target) {
  if (!files.sameFile(source, target)) return true;
  console.line("The source and the target pwad are the same file.");
  return false;
}

bool checkTargetNotTable(FileSystem& files, Console& console, const std::string& target, const std::string& table) {
  if (!files.sameFile(target, table)) return true;
  console.line("The conversion table " + table + " cannot be the target pwad.");
  return false;
}

}  // namespace kolvard
