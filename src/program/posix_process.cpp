// Process set-up on POSIX hosts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>

#include "program/program.h"
#include "program/temporary.h"

namespace kolvard {

namespace {
// The temporary file being written goes first, so that no interrupt leaves one.
extern "C" void onInterrupt(int) {
  removeTemporaryNow();
  _exit(255);
}

[[noreturn]] void onTerminate() {
  const RunError error = endingFailure();
  // Straight to the descriptor: the console may be what failed.
  const std::string line = runtimeErrorText(error.code, error.where) + "\r\n";
  [[maybe_unused]] const ssize_t written = ::write(1, line.data(), line.size());
  _exit(error.code);
}
}  // namespace

void endFaultsWithRuntimeError() { std::set_terminate(onTerminate); }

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
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace kolvard
