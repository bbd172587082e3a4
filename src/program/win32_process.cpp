// Process set-up on Windows.
#include <windows.h>
#include <shellapi.h>

#include <exception>

#include "files/win32_files.h"
#include "program/program.h"
#include "program/temporary.h"

namespace kolvard {

namespace {

// Runs on a thread of its own while the run goes on: the process ends at
// once, its files left as a failure leaves them, as SIGINT does on POSIX.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // The temporary file being written goes first, so that no interrupt leaves one.
    removeTemporaryFromHandler();
    TerminateProcess(GetCurrentProcess(), 255);
  }
  return FALSE;
}

[[noreturn]] void onTerminate() {
  const RunError error = endingFailure();
  // Straight to the handle: the console may be what failed.
  const std::string line = runtimeErrorText(error.code, error.where) + "\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(error.code));
  std::abort();
}

}  // namespace

void endFaultsWithRuntimeError() { std::set_terminate(onTerminate); }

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
