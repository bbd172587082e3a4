/*
 * These tests cover the temporary file that stands beside an output until it is complete: first
 * its name, then what is left in the directory after an interrupt. The runs happen in forked
 * children, since they change the working directory, install interrupt handling and may end the
 * process. The fixture prepares a scratch directory with a converted sample; each test then runs a
 * program there and compares the exit code and the directory's names from the parent.
 */
#include "program/temporary.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "driver/run.h"
#include "files/posix_files.h"
#include "files/read_only_overlay.h"
#include "finish/finish.h"
#include "program/program.h"
#include "report/report.h"
#include "support/fake_files.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryName, BesideTheFinalFileAndWithinTheLongestName) {
  // A name may have 255 bytes, and the final name is cut to make room for the dot and the suffix:
  // 1 + 244 + 10 for ".finishing", 1 + 242 + 12 for ".finishing17", 1 + 246 + 8 for ".writing".
  const std::string long250(250, 'F'), long255(255, 'P');
  // A name of 250 bytes whose 245th byte continues a two-byte letter (é).
  const std::string utf8 = std::string(243, 'a') + "\xC3\xA9" + std::string(5, 'b');
  const struct {
    std::string final, suffix;
    int n;
    std::string expected;
  } cases[] = {
      {"FIN.WAD", ".finishing", 0, ".FIN.WAD.finishing"},
      {"out/dir/FIN.WAD", ".finishing", 0, "out/dir/.FIN.WAD.finishing"},
      {"out/F.WAD", ".finishing", 2, "out/.F.WAD.finishing2"},
      {"page.html", ".writing", 0, ".page.html.writing"},
      {long250, ".finishing", 0, "." + std::string(244, 'F') + ".finishing"},
      {"d/" + long250, ".finishing", 17, "d/." + std::string(242, 'F') + ".finishing17"},
      {long255, ".writing", 0, "." + std::string(246, 'P') + ".writing"},
      {utf8, ".finishing", 0, "." + std::string(243, 'a') + ".finishing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.final);
    const std::string name = temporaryName(c.final, c.suffix, c.n);
    EXPECT_EQ(name, c.expected);
    // The limit applies to the last part alone, so the folder "d/" does not count.
    EXPECT_LE(fs::path(name).filename().string().size(), kLongestFileName);
  }
}

// The real file system, but the first write of a file sends the process the
// signal: an interrupt in the middle of writing the finished PWAD or the page.
class InterruptingFiles final : public PosixFileSystem {
 public:
  explicit InterruptingFiles(int signal) : signal_(signal) {}
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override {
    ::raise(signal_);
    // Reached only if the signal's handling returns; when it ends the process, the temporary file
    // exists but has none of these bytes.
    return PosixFileSystem::write(f, bytes);
  }

 private:
  int signal_;
};

// Runs work in a child process in dir with the programs' interrupt handling;
// returns its exit code (0: it ran to its end).
template <typename Work>
int inChild(const fs::path& dir, Work work) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The programs are given bare file names, so the child must stand in dir. _exit skips the exit
    // handlers and buffered output that the child inherited from the test process.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    endOnInterrupt();
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by the signal itself gives -1, which keeps it apart from one whose interrupt
  // handling exited with a code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The directory is listed in no fixed order; sorted by bytes, capitals come before small
  // letters, so "page.html" follows "SAMPLE.WAD".
  std::sort(names.begin(), names.end());
  return names;
}

class Interrupted : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    fs::copy_file(KOLVARD_DATA_DIR "/HEXEN.CS", dir / "HEXEN.CS");
    fs::copy_file(KOLVARD_DATA_DIR "/sample/SAMPLE.WAD", dir / "SAMPLE.WAD");
    const int converted = inChild(dir, [] {
      PosixFileSystem files;
      testing::CapturedConsole console;
      if (runConversion(files, console, {"SAMPLE.WAD", "CONVERTED.WAD"}) != 0) ::_exit(1);
    });
    // A fatal failure here keeps the test body from running without its CONVERTED.WAD.
    ASSERT_EQ(converted, 0);
  }
  // Must be declared before dir, which is bound to its path when the members are initialised in
  // order.
  testing::ScratchDirectory scratch_;
  const fs::path& dir = scratch_.path();
};

TEST_P(Interrupted, FinishLeavesNoTemporaryFile) {
  testing::writeText(dir / "FINISHED.WAD", "the earlier finished file");
  const int code = inChild(dir, [signal = GetParam()] {
    InterruptingFiles files(signal);
    testing::CapturedConsole console;
    runFinish(files, console, {"SAMPLE.WAD", "CONVERTED.WAD", "FINISHED.WAD"});
  });
  // 255 shows that the interrupt ended the run: had work() returned, the child would have exited
  // with 0.
  EXPECT_EQ(code, 255);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"CONVERTED.WAD", "FINISHED.WAD", "HEXEN.CS", "SAMPLE.WAD"}));
  const testing::Bytes old = testing::readFile(dir / "FINISHED.WAD");
  EXPECT_EQ(std::string(old.begin(), old.end()), "the earlier finished file");
}

TEST_P(Interrupted, PageLeavesNoTemporaryFile) {
  testing::writeText(dir / "page.html", "the earlier page");
  const int code = inChild(dir, [signal = GetParam()] {
    PosixFileSystem disk;
    ReadOnlyOverlay files(disk);
    // The page is written through its own file system, so the signal comes with the page's write
    // and not while the source is read.
    InterruptingFiles pages(signal);
    testing::CapturedConsole console;
    runReport(files, console, {"--html", "page.html", "SAMPLE.WAD"}, &pages);
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"CONVERTED.WAD", "HEXEN.CS", "SAMPLE.WAD", "page.html"}));
  const testing::Bytes old = testing::readFile(dir / "page.html");
  EXPECT_EQ(std::string(old.begin(), old.end()), "the earlier page");
}

INSTANTIATE_TEST_SUITE_P(BySignal, Interrupted, ::testing::Values(SIGINT, SIGTERM));

// Final names as long as the file system takes: the temporary name is cut,
// the final one kept.
TEST_F(Interrupted, LongestNamesAreWritten) {
  // 246 + 4 = 250 bytes and 255 bytes: both are too long to take a dot and a suffix uncut. This
  // test never calls GetParam, so it can be a TEST_F on the parameterised fixture and run once.
  const std::string finished = std::string(246, 'F') + ".WAD", page(255, 'p');
  const int code = inChild(dir, [&] {
    PosixFileSystem files;
    testing::CapturedConsole console;
    // Different exit codes tell which of the two programs failed.
    if (runFinish(files, console, {"SAMPLE.WAD", "CONVERTED.WAD", finished}) != 0) ::_exit(1);
    ReadOnlyOverlay reading(files);
    if (runReport(reading, console, {"--html", page, "SAMPLE.WAD"}, &files) != 0) ::_exit(2);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"CONVERTED.WAD", finished, "HEXEN.CS", "SAMPLE.WAD", page}));
}

}  // namespace
}  // namespace kolvard
