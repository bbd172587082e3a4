// Process set-up on Windows.
#include <windows.h>
#include <shellapi.h>

#include "files/win32_files.h"
#include "program/program.h"

namespace kolvard {

namespace {

// Runs on a thread of its own while the run goes on: the process ends at
// once, its files left as a failure leaves them, as SIGINT does on POSIX.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    TerminateProcess(GetCurrentProcess(), 255);
  }
  return FALSE;
}

}  // namespace

// Files are opened as handles of their own, never as the standard streams'
// numbers, so a closed standard output cannot receive a file's bytes; a
// missing one makes the console's writes fail quietly.
void openClosedStandardStreams() {}

void endOnInterrupt() {
  // A process started with Ctrl-C ignored (start /b, some shells) takes it again.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace kolvard
