/*
 * Makes three process-wide setup calls before the file system and console objects exist, then
 * returns the exit code that runProgram yields.
 */
#include "driver/run.h"
#include "files/host_files.h"
#include "program/program.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::endFaultsWithRuntimeError();
  kolvard::HostFileSystem files;
  kolvard::HostConsole console;
  return kolvard::runProgram(console, [&] { return kolvard::runConversion(files, console, kolvard::commandLineArguments(argc, argv)); });
}
