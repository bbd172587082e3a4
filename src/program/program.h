// What every program's driver shares: the process set-up, the paths of the
// command line and the checks on them, and the failure runner on the console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "files/files.h"

namespace kolvard {

// The name of the working copy in the current directory.
inline constexpr const char* kWorkingCopy = "$TMPWAD$.WAD";

// Opens each of the standard streams 0, 1 and 2 that the process was
// started without on /dev/null, so that no file it opens later gets
// descriptor 1 and the console's text. The first thing a program does.
void openClosedStandardStreams();

// SIGINT and SIGTERM end the process at once with exit code 255, leaving the
// files as a failure does but for a temporary file being written (see
// program/temporary.h), which goes first; a closed standard output is no
// signal. On Windows, Ctrl-C, Ctrl-Break and the console's closing do the
// same.
void endOnInterrupt();

// A standard library fault that escapes even the runners below (an exception
// out of a function that may throw none) ends the process with its
// runtime-error line on standard output, never an abort.
void endFaultsWithRuntimeError();
// For the terminate handlers: the exception that ends the process as the
// runtime error of its kind (an unknown one without any), the temporary file
// being written removed first.
RunError endingFailure();

// The command line's arguments after the program name, as the run keeps
// paths: the bytes given on POSIX, UTF-8 of the UTF-16 command line on
// Windows (so names outside the ANSI code page reach the files).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Where a path's file name starts: after its last directory separator ("/";
// on Windows also "\" and a drive's ":").
std::size_t fileNameStart(const std::string& path);

// The exit code of every refused command line or input.
inline constexpr int kRefused = 1;
// The one way each program refuses: the reason on one line, its bytes shown
// as shownText shows them; returns kRefused.
int refuse(Console& console, std::string_view reason);

// Adds ".wad" to a path whose file name has no extension; nothing else changes.
std::string normalisePath(const std::string& path);

// The checks below say why they fail through refuse().
// Whether the source exists; says "Your source pwad does not exist." when not.
bool checkSourceExists(FileSystem& files, Console& console, const std::string& source);
// Whether neither path names the working copy, which copying or truncating
// onto itself would destroy; says so when one does.
bool checkNotWorkingCopy(FileSystem& files, Console& console, const std::string& source, const std::string& target);
// Whether the target is another file than the source, which writing the
// target would destroy before the run is done with it; says so when not.
bool checkNotSameFile(FileSystem& files, Console& console, const std::string& source, const std::string& target);
// Whether the target is another file than the table file, which creating the
// target would empty before it is read; says so when not.
bool checkTargetNotTable(FileSystem& files, Console& console, const std::string& target, const std::string& table);

// Runs work; a failure ends it with the runtime-error line behind the
// console's text. Returns 0 or the error code.
template <typename Work>
int runOnConsole(Console& console, Work work) {
  return runEndingOnFailure(work, [&console](const std::string& text) { console.line(text); });
}

// A program's whole run, work returning its exit code: whatever escapes it
// (a failure of its own, a console write that fails on a usage text or a
// refusal) ends the run as a failure does. The body of every main().
template <typename Work>
int runProgram(Console& console, Work work) {
  int code = 0;
  const int failed = runOnConsole(console, [&] { code = work(); });
  return failed != 0 ? failed : code;
}

}  // namespace kolvard
