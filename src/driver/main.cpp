#include "driver/run.h"
#include "files/host_files.h"
#include "program/program.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::HostFileSystem files;
  kolvard::HostConsole console;
  return kolvard::runConversion(files, console, kolvard::commandLineArguments(argc, argv));
}
