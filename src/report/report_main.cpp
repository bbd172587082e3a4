#include "report/overlay_files.h"
#include "report/report.h"

int main(int argc, char** argv) {
  kolvard::endOnInterrupt();
  kolvard::OverlayFileSystem files;
  kolvard::StdoutConsole console;
  return kolvard::runReport(files, console, std::vector<std::string>(argv + 1, argv + argc));
}
