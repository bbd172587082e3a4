#include "files/posix_files.h"
#include "finish/finish.h"
#include "program/program.h"

int main(int argc, char** argv) {
  kolvard::openClosedStandardStreams();
  kolvard::endOnInterrupt();
  kolvard::endFaultsWithRuntimeError();
  kolvard::PosixFileSystem files;
  kolvard::StdoutConsole console;
  return kolvard::runProgram(console, [&] { return kolvard::runFinish(files, console, std::vector<std::string>(argv + 1, argv + argc)); });
}
