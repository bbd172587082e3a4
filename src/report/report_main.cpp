#include <csignal>
#include <unistd.h>

#include "report/overlay_files.h"
#include "report/report.h"

namespace {

extern "C" void onInterrupt(int) { _exit(255); }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::signal(SIGPIPE, SIG_IGN);
  kolvard::OverlayFileSystem files;
  kolvard::StdoutConsole console;
  return kolvard::runReport(files, console, std::vector<std::string>(argv + 1, argv + argc));
}
