#include "files/host_files.h"
#include "files/read_only_overlay.h"
#include "program/program.h"
#include "report/report.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::endFaultsWithRuntimeError();
  kolvard::HostFileSystem disk;
  kolvard::ReadOnlyOverlay files(disk);
  kolvard::HostConsole console;
  // The report writes nothing but the page of --html, which goes to the disk.
  return kolvard::runProgram(console, [&] { return kolvard::runReport(files, console, kolvard::commandLineArguments(argc, argv), &disk); });
}
