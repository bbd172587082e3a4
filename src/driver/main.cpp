#include "driver/run.h"
#include "files/posix_files.h"
#include "program/program.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::PosixFileSystem files;
  kolvard::StdoutConsole console;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return kolvard::runProgram(console, [&] { return kolvard::runConversion(files, console, arguments); });
}
