#include "program/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>

#include "program/temporary.h"
#include "text/text.h"

namespace kolvard {

namespace {
// The temporary file being written goes first, so that no interrupt leaves one.
extern "C" void onInterrupt(int) {
  removeTemporaryNow();
  _exit(255);
}

[[noreturn]] void onTerminate() {
  RunError error{kUnhandledException, Where::unhandledException};
  if (std::current_exception()) {
    try {
      throw;
    } catch (...) {
      error = currentFailure();
    }
  }
  removeTemporaryNow();
  // Straight to the descriptor: the console may be what failed.
  const std::string line = runtimeErrorText(error.code, error.where) + "\r\n";
  [[maybe_unused]] const ssize_t written = ::write(1, line.data(), line.size());
  _exit(error.code);
}
}  // namespace

void endFaultsWithRuntimeError() { std::set_terminate(onTerminate); }

int refuse(Console& console, std::string_view reason) {
  console.line(shownText(reason));
  return kRefused;
}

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
