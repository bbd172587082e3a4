// The programs' standard output and temporary files under faults: a full
// device, a closed pipe, an interrupt, long names. Run through the built
// binaries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/crafted_wads.h"
#include "support/run_binary.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;

class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(KOLVARD_DATA_DIR "/HEXEN.CS", dir / "HEXEN.CS");
    fs::copy_file(KOLVARD_DATA_DIR "/sample/SAMPLE.WAD", dir / "SAMPLE.WAD");
    ASSERT_EQ(testing::runProgram(dir, KOLVARD_BINARY, "SAMPLE.WAD CONVERTED.WAD").exitCode, 0);
  }
  // Names in dir other than the inputs, the conversion and `also`.
  std::vector<std::string> otherFiles(const std::string& also = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name != "HEXEN.CS" && name != "SAMPLE.WAD" && name != "CONVERTED.WAD" && name != also) names.push_back(name);
    }
    return names;
  }
  testing::ScratchDirectory scratch_;
  const fs::path& dir = scratch_.path();
};

// Runs the command in dir with standard output a pipe whose reading end is
// already closed; returns the exit code.
int runIntoClosedPipe(const fs::path& dir, const std::string& command) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::close(fds[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    const std::string line = "cd '" + dir.string() + "' && exec " + command + " 2>/dev/null";
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Program {
  const char* what;
  const char* binary;
  const char* arguments;
};

const Program kPrograms[] = {
    {"conversion", KOLVARD_BINARY, "SAMPLE.WAD OUT.WAD"},
    {"report as text", KOLVARD_REPORT_BINARY, "SAMPLE.WAD"},
    {"report as JSON", KOLVARD_REPORT_BINARY, "--json SAMPLE.WAD"},
    {"report's usage error", KOLVARD_REPORT_BINARY, "--no-such-option"},
    {"finish", KOLVARD_FINISH_BINARY, "SAMPLE.WAD CONVERTED.WAD FINISHED.WAD"},
    {"finish's list only", KOLVARD_FINISH_BINARY, "--dry-run SAMPLE.WAD CONVERTED.WAD FINISHED.WAD"},
    {"finish's usage text", KOLVARD_FINISH_BINARY, ""},
};

TEST_F(OutputSafety, AFullDeviceEndsEveryProgramWithCode101) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.what);
    const testing::ProgramResult r = testing::runProgram(dir, p.binary, p.arguments, "> /dev/full");
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir / "FINISHED.WAD"));
  }
}

TEST_F(OutputSafety, AClosedPipeEndsEveryProgramWithAnError) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.what);
    const int code = runIntoClosedPipe(dir, std::string("'") + p.binary + "' " + p.arguments);
    EXPECT_EQ(code, 5);  // EPIPE: a host error of no code of its own
    EXPECT_FALSE(fs::exists(dir / "FINISHED.WAD"));
  }
}

// Under a memory limit each form of the report either completes or ends
// with the runtime error 203; never an abort (a lack of memory inside a
// destructor included).
TEST_F(OutputSafety, UnderAMemoryLimitTheReportEndsWith203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#else
  testing::writeFile(dir / "BIG.WAD", testing::sharedLumps(16, 6000));
  int ended = 0;
  for (const char* form : {"", "--json", "--html page.html"})
    for (int kilobytes = 10000; kilobytes <= 30000; kilobytes += 5000) {
      SCOPED_TRACE(std::string(form) + " " + std::to_string(kilobytes) + " KB");
      const std::string limit = "ulimit -v " + std::to_string(kilobytes) + "; ";
      const std::string command = "cd '" + dir.string() + "' && (" + limit + "exec '" KOLVARD_REPORT_BINARY "' " +
                                  form + " BIG.WAD) > out.txt 2> err.txt";
      const int status = std::system(command.c_str());
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      EXPECT_TRUE(code == 0 || code == 203) << code;
      const testing::Bytes err = testing::readFile(dir / "err.txt");
      EXPECT_TRUE(err.empty()) << std::string(err.begin(), err.end());
      if (code == 203) {
        ++ended;
        const testing::Bytes out = testing::readFile(dir / "out.txt");
        EXPECT_TRUE(std::string(out.begin(), out.end()).ends_with("Runtime error 203 at 0005:0001.\r\n"));
      }
      EXPECT_FALSE(fs::exists(dir / ".page.html.writing"));
    }
  EXPECT_GT(ended, 0);
#endif
}

}  // namespace
}  // namespace kolvard
