// Every exception ends a run with the runtime-error line of its kind, in
// each of the three programs, never with an abort.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "driver/run.h"
#include "files/host_files.h"
#include "finish/finish.h"
#include "program/program.h"
#include "report/report.h"
#include "support/fake_files.h"

namespace kolvard {
namespace {

// One way to fail and what must come of it. The line has no line end, because runEndingOnFailure
// hands it over without one.
struct ExceptionCase {
  const char* what;
  std::function<void()> raise;
  const char* line;
  int code;
};

const std::vector<ExceptionCase>& exceptionCases() {
  // Several of these types derive from others in the table: length_error and out_of_range from
  // logic_error, range_error, overflow_error and underflow_error from runtime_error. A handler
  // that matched the base first would give them 217 instead of 203, 201 or 215. The thrown int
  // derives from nothing, so only a catch-all reaches it.
  static const std::vector<ExceptionCase> cases = {
      {"a failed operation", [] { fail(kDiskFull, Where::writeLumpData); }, "Runtime error 101 at 0003:0003.", 101},
      {"no memory", [] { throw std::bad_alloc(); }, "Runtime error 203 at 0005:0001.", 203},
      {"a string too long", [] { throw std::length_error("basic_string::_M_create"); }, "Runtime error 203 at 0005:0001.",
       203},
      {"an index out of range", [] { throw std::out_of_range("vector::at"); }, "Runtime error 201 at 0005:0002.", 201},
      {"a value out of range", [] { throw std::range_error("range"); }, "Runtime error 201 at 0005:0002.", 201},
      {"an overflow", [] { throw std::overflow_error("overflow"); }, "Runtime error 215 at 0005:0003.", 215},
      {"an underflow", [] { throw std::underflow_error("underflow"); }, "Runtime error 215 at 0005:0003.", 215},
      {"a logic error", [] { throw std::invalid_argument("stoi"); }, "Runtime error 217 at 0005:0004.", 217},
      {"a runtime error", [] { throw std::runtime_error("x"); }, "Runtime error 217 at 0005:0004.", 217},
      {"no standard exception", [] { throw 7; }, "Runtime error 217 at 0005:0004.", 217},
  };
  return cases;
}

TEST(RuntimeError, EveryExceptionHasTheLineOfItsKind) {
  for (const ExceptionCase& c : exceptionCases()) {
    SCOPED_TRACE(c.what);
    std::string shown;
    // The callback stores the line instead of printing it, so the mapping is tested without a
    // console or a program.
    EXPECT_EQ(runEndingOnFailure(c.raise, [&](const std::string& line) { shown = line; }), c.code);
    EXPECT_EQ(shown, c.line);
  }
}

// The real disk, but the first question a program asks of it throws.
class ThrowingFileSystem final : public HostFileSystem {
 public:
  explicit ThrowingFileSystem(std::function<void()> raise) : raise_(std::move(raise)) {}
  bool exists(const std::string&) override {
    // The return only completes the function for the compiler: raise_ leaves by an exception in
    // each case of the table.
    raise_();
    return false;
  }

 private:
  std::function<void()> raise_;
};

// Runs each of the ten failures through each of the three programs, 30 runs in all. The converter
// has already printed its banner when it first asks the disk, so its output is the banner and then
// the error line; the other two show the line alone.
TEST(RuntimeError, EachProgramEndsWithTheLineWhateverEscapesIt) {
  const struct {
    const char* program;
    std::function<int(FileSystem&, Console&)> run;
    std::string before;  // what the program says before it asks the disk
  } programs[] = {
      {"kolvard", [](FileSystem& f, Console& c) { return runConversion(f, c, {"in.wad", "out.wad"}); },
       "KOLVARD - Heretic to Hexen PWAD converter version 1.00\r\n          Heretic maps in, Hexen maps out\r\n\r\n"},
      {"kolvard-report", [](FileSystem& f, Console& c) { return runReport(f, c, {"in.wad"}); }, ""},
      {"kolvard-finish", [](FileSystem& f, Console& c) { return runFinish(f, c, {"in.wad", "conv.wad", "fin.wad"}); }, ""},
  };
  for (const auto& p : programs) {
    for (const ExceptionCase& c : exceptionCases()) {
      SCOPED_TRACE(std::string(p.program) + ": " + c.what);
      // A new file system and console for each run keep the text of one failure out of the next
      // comparison.
      ThrowingFileSystem files(c.raise);
      testing::CapturedConsole console;
      EXPECT_EQ(runProgram(console, [&] { return p.run(files, console); }), c.code);
      EXPECT_EQ(console.text(), p.before + c.line + "\r\n");
    }
  }
}

// Without an exception the code is passed on, zero or not, and nothing is printed.
TEST(RuntimeError, RunProgramPassesTheProgramsOwnCode) {
  testing::CapturedConsole console;
  EXPECT_EQ(runProgram(console, [] { return 10; }), 10);
  EXPECT_EQ(runProgram(console, [] { return 0; }), 0);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace kolvard

namespace kolvard {
namespace {

// The noexcept is essential: it turns the out_of_range from at(1) on an empty vector into a call
// of std::terminate, which no catch further out can stop.
void throwsThroughNoexcept() noexcept {
  // An exception out of a function that may throw none reaches std::terminate.
  std::vector<int> none;
  [[maybe_unused]] const int x = none.at(1);
}

TEST(RuntimeErrorDeathTest, AnExceptionPastEveryRunnerEndsWithItsCodeNotAnAbort) {
  // The statement runs in a child process, so the handling it installs and the exit do not touch
  // the other tests. ExitedWithCode also fails if the child dies by a signal, as it would after an
  // abort.
  EXPECT_EXIT(
      {
        endFaultsWithRuntimeError();
        throwsThroughNoexcept();
      },
      ::testing::ExitedWithCode(kRangeCheck), "");
}

}  // namespace
}  // namespace kolvard
