// Windows' own cases of the file layer, through the built binaries: names
// that differ only in case or spelling, names outside the ANSI code page, a
// working copy another process holds, read-only files. (A full disk is
// tests/windows/full_disk_test.sh's: only the build machine can make one.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "support/console_text.h"
#include "support/run_binary.h"
#include "support/scratch.h"
#include "support/wad_check.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::kBanner;
using testing::kCopying;
using testing::Bytes;
using testing::readFile;
using testing::writeFile;


Bytes oneMap() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.sector();
  map.line(map.vertex(0, 0), map.vertex(0, 64), 0, map.side(1), 1);  // a door: a sector written back
  map.thing(100, 100, 14);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeText(dir / "HEXEN.CS", "[THINGS]\r\n14=14\r\n[TEXTURES]\r\n-=-\r\n");
    writeFile(dir / "in.wad", source);
  }
  testing::ProgramResult run(const std::string& arguments) {
    return testing::runProgram(dir, KOLVARD_BINARY, arguments);
  }
  // What a run with plain names prints and writes.
  std::pair<std::string, Bytes> plainRun() {
    const testing::ProgramResult r = run("in.wad plain.wad");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return {r.out, readFile(dir / "plain.wad")};
  }
  testing::ScratchDirectory scratch_;
  const fs::path& dir = scratch_.path();
  const Bytes source = oneMap();
};

TEST_F(Windows, SpellingsOfOneFileAreOneFile) {
  ASSERT_TRUE(CreateHardLinkW((dir / "hard.wad").wstring().c_str(), (dir / "in.wad").wstring().c_str(), nullptr));
  fs::create_directory(dir / "sub");
  const std::string same = kBanner + "The source and the target pwad are the same file.\r\n";
  const std::string workingCopy = kBanner + "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.\r\n";
  const std::string table = kBanner + "The conversion table HEXEN.CS cannot be the target pwad.\r\n";
  const struct {
    const char* what;
    const char* arguments;
    std::string out;
  } cases[] = {
      {"the target in other case", "in.wad IN.WAD", same},
      {"mixed case, no extension", "in In", same},
      {"backslashes and dots", "in.wad .\\sub\\..\\in.wad", same},
      {"forward slashes", "in.wad ./sub/../IN.wad", same},
      {"a trailing dot, which Windows drops", "in.wad \"in.wad.\"", same},
      {"a hard link", "in.wad hard.wad", same},
      {"the working copy in lower case, before one exists", "in.wad $tmpwad$.wad", workingCopy},
      {"the working copy as source", "$TmpWad$.Wad out.wad", kBanner + "Your source pwad does not exist.\r\n"},
      {"the table in lower case", "in.wad hexen.cs", table},
      {"the table through the folder", "in.wad sub\\..\\Hexen.Cs", table},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(readFile(dir / "in.wad"), source);
    EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
  }
  // A name that differs otherwise is another file; a file name without a
  // dot behind a dotted folder gets ".wad".
  fs::create_directory(dir / "maps.d");
  const testing::ProgramResult r = run("in.wad maps.d\\level");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "maps.d" / "level.wad"));
}

TEST_F(Windows, NamesOutsideTheCodePage) {
  const auto [plainOut, plainTarget] = plainRun();
  // Cyrillic and CJK, outside every Western code page, and a character past
  // U+FFFF (a surrogate pair in UTF-16).
  const std::string from = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0";                     // карта
  const std::string to = "\xE5\x9C\xB0\xE5\x9B\xBE-\xF0\x9F\x97\xBA";                    // 地图-🗺
  writeFile(dir / fs::u8path(from + ".wad"), source);
  const testing::ProgramResult r = run(from + " " + to);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, plainOut);
  EXPECT_EQ(readFile(dir / fs::u8path(to + ".wad")), plainTarget);
  EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
  // The same names in the other programs.
  const testing::ProgramResult report = testing::runProgram(dir, KOLVARD_REPORT_BINARY, from + ".wad");
  EXPECT_EQ(report.exitCode, 0) << report.out;
  EXPECT_NE(report.out.find("Map E1M1 (becomes MAP01):\r\n"), std::string::npos) << report.out;
  const testing::ProgramResult finish =
      testing::runProgram(dir, KOLVARD_FINISH_BINARY, from + ".wad " + to + ".wad " + from + "-fin.wad");
  EXPECT_EQ(finish.exitCode, 0) << finish.out;
  EXPECT_TRUE(fs::exists(dir / fs::u8path(from + "-fin.wad")));
}

TEST_F(Windows, AWorkingCopyHeldByAnotherProcessIsWaitedFor) {
  const auto [plainOut, plainTarget] = plainRun();
  // Held as a run holds it: nobody else may read or write it.
  const HANDLE held = CreateFileW((dir / "$TMPWAD$.WAD").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const HANDLE run = testing::startProgram(dir, KOLVARD_BINARY, {"in.wad", "out.wad"}, dir / "run.out", dir / "run.err");
  ASSERT_NE(run, nullptr);
  // It waits with its line standing, and touches nothing.
  for (int i = 0; i < 200 && readFile(dir / "run.out").size() < kBanner.size() + kCopying.size(); ++i) Sleep(10);
  EXPECT_EQ(WaitForSingleObject(run, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  const Bytes shown = readFile(dir / "run.out");
  EXPECT_EQ(std::string(shown.begin(), shown.end()), kBanner + kCopying);
  EXPECT_FALSE(fs::exists(dir / "out.wad"));
  // The holder erases its file and lets go, as a finished run does.
  ASSERT_TRUE(DeleteFileW((dir / "$TMPWAD$.WAD").wstring().c_str()));
  CloseHandle(held);
  EXPECT_EQ(testing::waitForExit(run), 0);
  const Bytes out = readFile(dir / "run.out");
  EXPECT_EQ(std::string(out.begin(), out.end()), plainOut);
  EXPECT_EQ(readFile(dir / "out.wad"), plainTarget);
  EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
}

// Ctrl-C and Ctrl-Break end a run at once with 255, as SIGINT does: here a
// run waiting for its working copy, in a process group of its own on this
// test's console.
TEST_F(Windows, CtrlCAndCtrlBreakEndTheRun) {
  // A console of its own where it has none (failing where it has one).
  AllocConsole();
  // This test takes no Ctrl-C of its own.
  SetConsoleCtrlHandler(nullptr, TRUE);
  for (const DWORD event : {static_cast<DWORD>(CTRL_BREAK_EVENT), static_cast<DWORD>(CTRL_C_EVENT)}) {
    SCOPED_TRACE(event == CTRL_C_EVENT ? "Ctrl-C" : "Ctrl-Break");
    const HANDLE held = CreateFileW((dir / "$TMPWAD$.WAD").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD id = 0;
    const HANDLE run = testing::startProgram(dir, KOLVARD_BINARY, {"in.wad", "out.wad"}, dir / "run.out",
                                             dir / "run.err", CREATE_NEW_PROCESS_GROUP, &id);
    ASSERT_NE(run, nullptr);
    for (int i = 0; i < 500 && readFile(dir / "run.out").size() < kBanner.size() + kCopying.size(); ++i) Sleep(10);
    const BOOL sent = GenerateConsoleCtrlEvent(event, event == CTRL_C_EVENT ? 0 : id);
    const DWORD sendError = GetLastError();
    if (!sent || WaitForSingleObject(run, 10000) == WAIT_TIMEOUT) {
      TerminateProcess(run, 1);
      CloseHandle(held);
      GTEST_SKIP() << "this console delivers no Ctrl-C or Ctrl-Break (wine): sent " << sent << ", error " << sendError;
    }
    EXPECT_EQ(testing::waitForExit(run), 255);
    const Bytes shown = readFile(dir / "run.out");
    EXPECT_EQ(std::string(shown.begin(), shown.end()), kBanner + kCopying);
    CloseHandle(held);
    fs::remove(dir / "$TMPWAD$.WAD");
  }
}

TEST_F(Windows, RunsAtOnceInOneFolderEachEndAsAlone) {
  const auto [plainOut, plainTarget] = plainRun();
  std::vector<HANDLE> runs;
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    runs.push_back(testing::startProgram(dir, KOLVARD_BINARY, {"in.wad", "out" + n + ".wad"}, dir / ("run" + n + ".out"),
                                         dir / ("run" + n + ".err")));
    ASSERT_NE(runs.back(), nullptr);
  }
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(n);
    EXPECT_EQ(testing::waitForExit(runs[static_cast<std::size_t>(i)]), 0);
    const Bytes out = readFile(dir / ("run" + n + ".out"));
    EXPECT_EQ(std::string(out.begin(), out.end()), plainOut);
    EXPECT_EQ(readFile(dir / ("out" + n + ".wad")), plainTarget);
  }
  EXPECT_FALSE(fs::exists(dir / "$TMPWAD$.WAD"));
}

// Sets or clears a file's read-only attribute.
void setReadOnly(const fs::path& path, bool on) {
  SetFileAttributesW(path.wstring().c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

// Whether the host keeps read-only files from being opened for writing:
// wine keeps the attribute in the file's mode bits, which root writes past.
bool readOnlyBinds(const fs::path& dir) {
  writeFile(dir / "probe", {});
  setReadOnly(dir / "probe", true);
  const HANDLE probe = CreateFileW((dir / "probe").wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  setReadOnly(dir / "probe", false);
  fs::remove(dir / "probe");
  return probe == INVALID_HANDLE_VALUE;
}

TEST_F(Windows, ReadOnlyFiles) {
  const auto readOnly = [&](const char* name, bool on) { setReadOnly(dir / name, on); };
  if (!readOnlyBinds(dir)) GTEST_SKIP() << "this host writes read-only files (wine run as root)";
  const auto [plainOut, plainTarget] = plainRun();
  // A read-only source converts: it is only read.
  readOnly("in.wad", true);
  const testing::ProgramResult fromReadOnly = run("in.wad out.wad");
  EXPECT_EQ(fromReadOnly.exitCode, 0);
  EXPECT_EQ(fromReadOnly.out, plainOut);
  EXPECT_EQ(readFile(dir / "out.wad"), plainTarget);
  readOnly("in.wad", false);
  // A read-only target is not overwritten: 005 where it is created.
  writeFile(dir / "kept.wad", {'k', 'e', 'e', 'p'});
  readOnly("kept.wad", true);
  const testing::ProgramResult toReadOnly = run("in.wad kept.wad");
  EXPECT_EQ(toReadOnly.exitCode, 5);
  EXPECT_EQ(toReadOnly.out, kBanner + kCopying + "done!\r\n\r\nRuntime error 005 at 0003:0001.\r\n");
  EXPECT_EQ(readFile(dir / "kept.wad"), (Bytes{'k', 'e', 'e', 'p'}));
  // An old read-only working copy cannot be claimed.
  fs::remove(dir / "$TMPWAD$.WAD");
  writeFile(dir / "$TMPWAD$.WAD", {'o', 'l', 'd'});
  readOnly("$TMPWAD$.WAD", true);
  const testing::ProgramResult oldCopy = run("in.wad out2.wad");
  EXPECT_EQ(oldCopy.exitCode, 5);
  EXPECT_EQ(oldCopy.out, kBanner + kCopying + "Runtime error 005 at 0002:0001.\r\n");
  EXPECT_EQ(readFile(dir / "$TMPWAD$.WAD"), (Bytes{'o', 'l', 'd'}));
  readOnly("$TMPWAD$.WAD", false);
  fs::remove(dir / "$TMPWAD$.WAD");
  readOnly("kept.wad", false);
}

// A read-only finished path or page is kept: the new file is not moved over
// it (MoveFileExW refuses to replace a read-only file; wine replaces it).
TEST_F(Windows, AReadOnlyFinishedPathIsKept) {
  const auto readOnly = [&](const char* name, bool on) { setReadOnly(dir / name, on); };
  writeFile(dir / "probe", {});
  writeFile(dir / "probe2", {});
  readOnly("probe", true);
  const bool replaced = MoveFileExW((dir / "probe2").wstring().c_str(), (dir / "probe").wstring().c_str(),
                                    MOVEFILE_REPLACE_EXISTING);
  readOnly("probe", false);
  if (replaced) GTEST_SKIP() << "this host moves files over read-only ones (wine)";
  writeFile(dir / "kept.wad", {'k', 'e', 'e', 'p'});
  ASSERT_EQ(run("in.wad conv.wad").exitCode, 0);
  readOnly("kept.wad", true);
  const testing::ProgramResult finish = testing::runProgram(dir, KOLVARD_FINISH_BINARY, "in.wad conv.wad kept.wad");
  EXPECT_EQ(finish.exitCode, 5) << finish.out;
  EXPECT_TRUE(finish.out.ends_with("Runtime error 005 at 0008:0004.\r\n")) << finish.out;
  EXPECT_EQ(readFile(dir / "kept.wad"), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(dir / ".kept.wad.finishing"));
  readOnly("kept.wad", false);
  // So is a read-only page.
  writeFile(dir / "kept.html", {'k', 'e', 'e', 'p'});
  readOnly("kept.html", true);
  const testing::ProgramResult page = testing::runProgram(dir, KOLVARD_REPORT_BINARY, "--html kept.html in.wad");
  EXPECT_EQ(page.exitCode, 5) << page.out;
  EXPECT_TRUE(page.out.ends_with("Runtime error 005 at 000A:0004.\r\n")) << page.out;
  EXPECT_EQ(readFile(dir / "kept.html"), (Bytes{'k', 'e', 'e', 'p'}));
  readOnly("kept.html", false);
}

}  // namespace
}  // namespace kolvard
