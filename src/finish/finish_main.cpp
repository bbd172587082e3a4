/*
 * Makes the three process-wide setup calls before the file system and console exist; runProgram
 * wraps both argument conversion and run.
 */
#include "files/host_files.h"
#include "finish/finish.h"
#include "program/program.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::endFaultsWithRuntimeError();
  kolvard::HostFileSystem files;
  kolvard::HostConsole console;
  return kolvard::runProgram(console, [&] { return kolvard::runFinish(files, console, kolvard::commandLineArguments(argc, argv)); });
}
