#include <csignal>
#include <unistd.h>

#include "driver/run.h"
#include "wad/posix_files.h"

namespace {

// An interrupt ends the run at once; files stay as after a failure.
extern "C" void onInterrupt(int) { _exit(255); }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::signal(SIGPIPE, SIG_IGN);
  kolvard::PosixFileSystem files;
  kolvard::StdoutConsole console;
  return kolvard::runConversion(files, console, std::vector<std::string>(argv + 1, argv + argc));
}
