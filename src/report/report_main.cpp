#include "files/posix_files.h"
#include "files/read_only_overlay.h"
#include "program/program.h"
#include "report/report.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::PosixFileSystem disk;
  kolvard::ReadOnlyOverlay files(disk);
  kolvard::StdoutConsole console;
  // The report writes nothing but the page of --html, which goes to the disk.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return kolvard::runProgram(console, [&] { return kolvard::runReport(files, console, arguments, &disk); });
}
