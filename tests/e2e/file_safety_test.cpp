// What kolvard does to the user's files when paths meet: a target that is
// the source or the table under another spelling, links at the working copy's
// name, runs at once in one directory, closed standard streams. Run through
// the built binary on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "support/console_text.h"
#include "support/run_binary.h"
#include "support/scratch.h"

namespace kolvard {
namespace {

namespace fs = std::filesystem;
using testing::kBanner;
using testing::Bytes;
using testing::readFile;
using testing::writeFile;
using testing::writeText;

const std::string kSameFile = kBanner + "The source and the target pwad are the same file.\r\n";
const std::string kTableTarget = kBanner + "The conversion table HEXEN.CS cannot be the target pwad.\r\n";
const std::string kWorkingCopyRefused =
    kBanner + "The working copy $TMPWAD$.WAD cannot be the source or the target pwad.\r\n";
const std::string kMissing = kBanner + "Your source pwad does not exist.\r\n";
const char* kWorkingCopy = "$TMPWAD$.WAD";
const char* kTable = "[THINGS]\r\n14=14\r\n1=1\r\n[TEXTURES]\r\n-=-\r\n";

// A one-map source; `variant` changes its things, doors and a filler lump, so
// that every variant converts to a different target.
Bytes mapSource(int variant, std::size_t filler = 0) {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  for (int d = 0; d <= variant % 4; ++d) {
    const std::int16_t door = map.sector();
    map.line(map.vertex(static_cast<std::int16_t>(d * 8), 0), map.vertex(static_cast<std::int16_t>(d * 8), 64), 0,
             map.side(door), 1);
  }
  for (int t = 0; t <= variant; ++t) map.thing(static_cast<std::int16_t>(16 + t), 100, t % 2 == 0 ? 14 : 1);
  testing::WadBuilder wad;
  Bytes fill(filler);
  for (std::size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(variant)) % 253);
  wad.lump("FILLER", fill);
  map.addTo(wad, "E1M" + std::to_string(variant % 9 + 1));
  return wad.build();
}

// Every entry of the directory: its name, kind, size and, for a link, where
// it points; a run that refuses must leave this unchanged.
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const fs::file_status s = e.symlink_status();
    std::ostringstream what;
    what << static_cast<int>(s.type());
    if (fs::is_symlink(s)) what << " -> " << fs::read_symlink(e.path()).string();
    else if (fs::is_regular_file(s)) what << " " << fs::file_size(e.path()) << " " << fs::hard_link_count(e.path());
    entries[e.path().filename().string()] = what.str();
  }
  return entries;
}

class FileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    writeText(dir / "HEXEN.CS", kTable);
    writeFile(dir / "a.wad", source);
  }
  void TearDown() override {
    for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
  }
  testing::ProgramResult run(const std::string& arguments, const std::string& redirections = "") {
    return testing::runProgram(dir, KOLVARD_BINARY, arguments, redirections);
  }
  // A bind mount of the scratch directory at dir/name; false when this host
  // refuses to mount.
  bool bindAlias(const std::string& name) {
    const fs::path alias = dir / name;
    fs::create_directory(alias);
    if (::mount(dir.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      fs::remove(alias);
      return false;
    }
    mounts_.push_back(alias);
    return true;
  }
  // What a lone run makes of `bytes`, in a directory of its own.
  std::pair<Bytes, std::string> soloRun(const Bytes& bytes) {
    testing::ScratchDirectory other;
    writeText(other.path() / "HEXEN.CS", kTable);
    writeFile(other.path() / "in.wad", bytes);
    const testing::ProgramResult r = testing::runProgram(other.path(), KOLVARD_BINARY, "in.wad out.wad");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return {readFile(other.path() / "out.wad"), r.out};
  }

  const Bytes source = mapSource(3);
  testing::ScratchDirectory scratch_;
  const fs::path& dir = scratch_.path();
  std::vector<fs::path> mounts_;
};

struct RefusalCase {
  const char* what;
  std::string arguments;
  std::string out;
};

void expectRefusals(const fs::path& dir, const std::vector<RefusalCase>& cases,
                    const std::function<testing::ProgramResult(const std::string&)>& run) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = listing(dir);
    const Bytes table = readFile(dir / "HEXEN.CS");
    const testing::ProgramResult r = run(c.arguments);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // Refused before any file is touched.
    EXPECT_EQ(listing(dir), before);
    EXPECT_EQ(readFile(dir / "HEXEN.CS"), table);
  }
}

TEST_F(FileSafety, TargetThatIsTheSourceIsRefused) {
  fs::create_directory(dir / "sub");
  fs::create_hard_link(dir / "a.wad", dir / "hard.wad");
  fs::create_symlink("a.wad", dir / "sym.wad");
  fs::create_symlink(dir / "sym.wad", dir / "chain.wad");  // a link to a link
  fs::create_directory_symlink(".", dir / "here");
  fs::create_symlink("gone.wad", dir / "dangling.wad");  // the source names gone.wad, which is not there
  const std::string absolute = "'" + (dir / "a.wad").string() + "'";
  std::vector<RefusalCase> cases = {
      {"the same name", "a.wad a.wad", kSameFile},
      {"without the extension", "a a.wad", kSameFile},
      {"./ and no extension", "./a.wad a", kSameFile},
      {"through a subdirectory and ..", "a.wad sub/../a.wad", kSameFile},
      {"absolute path", "a.wad " + absolute, kSameFile},
      {"absolute source", absolute + " a", kSameFile},
      {"hard link as target", "a.wad hard.wad", kSameFile},
      {"hard link as source", "hard a.wad", kSameFile},
      {"symbolic link as target", "a.wad sym", kSameFile},
      {"symbolic link as source", "sym.wad a.wad", kSameFile},
      {"a chain of links", "chain a.wad", kSameFile},
      {"through a linked directory", "a.wad here/a.wad", kSameFile},
      {"a dangling source and the file it names", "dangling gone.wad", kSameFile},
      // The order of the checks: existence, working copy, same file, table.
      {"a missing source named twice", "none.wad none.wad", kMissing},
      {"the table as source and target", "HEXEN.CS HEXEN.CS", kSameFile},
  };
  expectRefusals(dir, cases, [this](const std::string& a) { return run(a); });
  EXPECT_EQ(readFile(dir / "a.wad"), source);

  // Other files are converted as usual, case being significant here.
  for (const char* target : {"b.wad", "A.wad", "sub/a.wad", "here/b"}) {
    SCOPED_TRACE(target);
    const testing::ProgramResult r = run(std::string("a.wad ") + target);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir / kWorkingCopy));
  }
  EXPECT_EQ(readFile(dir / "a.wad"), source);
  EXPECT_EQ(readFile(dir / "b.wad"), readFile(dir / "A.wad"));
}

TEST_F(FileSafety, TargetThroughABindMountedAliasIsRefused) {
  if (!bindAlias("alias")) GTEST_SKIP() << "this host refuses mount --bind (needs root)";
  const std::vector<RefusalCase> cases = {
      {"target through the alias", "a.wad alias/a.wad", kSameFile},
      {"source through the alias", "alias/a a.wad", kSameFile},
      {"the table through the alias", "a.wad alias/HEXEN.CS", kTableTarget},
      {"the working copy, not there yet, through the alias", "a.wad 'alias/$TMPWAD$.WAD'", kWorkingCopyRefused},
  };
  expectRefusals(dir, cases, [this](const std::string& a) { return run(a); });
  // With a working copy left by an earlier run.
  writeFile(dir / kWorkingCopy, Bytes(7, 1));
  expectRefusals(dir,
                 {{"the working copy through the alias", "a.wad 'alias/$TMPWAD$.WAD'", kWorkingCopyRefused},
                  {"source the working copy through the alias", "'alias/$TMPWAD$.WAD' b", kWorkingCopyRefused}},
                 [this](const std::string& a) { return run(a); });
  EXPECT_EQ(readFile(dir / kWorkingCopy), Bytes(7, 1));
  fs::remove(dir / kWorkingCopy);
  // A source through the alias to a working copy that is not there does not exist.
  expectRefusals(dir, {{"missing working copy as source", "'alias/$TMPWAD$.WAD' b", kMissing}},
                 [this](const std::string& a) { return run(a); });
  EXPECT_EQ(readFile(dir / "a.wad"), source);
}

TEST_F(FileSafety, TargetThatIsTheTableIsRefused) {
  fs::create_hard_link(dir / "HEXEN.CS", dir / "table.cs");
  fs::create_symlink("HEXEN.CS", dir / "tlink.cs");
  fs::create_directory(dir / "sub");
  const std::vector<RefusalCase> cases = {
      {"the table's name", "a.wad HEXEN.CS", kTableTarget},
      {"./ before it", "a.wad ./HEXEN.CS", kTableTarget},
      {"through a subdirectory", "a.wad sub/../HEXEN.CS", kTableTarget},
      {"a hard link of it", "a.wad table.cs", kTableTarget},
      {"a symbolic link to it", "a.wad tlink.cs", kTableTarget},
      // The working copy check comes first.
      {"working copy as target", "a.wad '$TMPWAD$.WAD'", kWorkingCopyRefused},
  };
  expectRefusals(dir, cases, [this](const std::string& a) { return run(a); });
  // The table's name is refused also when there is no table yet.
  const Bytes table = readFile(dir / "HEXEN.CS");
  fs::remove(dir / "HEXEN.CS");
  fs::remove(dir / "table.cs");
  const auto before = listing(dir);
  const testing::ProgramResult r = run("a.wad HEXEN.CS");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kTableTarget);
  EXPECT_EQ(listing(dir), before);
  writeFile(dir / "HEXEN.CS", table);
  // Another case of the name is another file here.
  EXPECT_EQ(run("a.wad hexen.cs").exitCode, 0);
  EXPECT_EQ(readFile(dir / "HEXEN.CS"), table);
}

TEST_F(FileSafety, LinksAtTheWorkingCopyNameAreReplacedNotFollowed) {
  const auto [expected, expectedOut] = soloRun(source);
  testing::ScratchDirectory elsewhere;
  const Bytes precious = {'m', 'i', 'n', 'e', '\n'};
  const fs::path victim = elsewhere.path() / "victim.txt";
  const fs::path outside = elsewhere.path() / "outside.wad";
  const struct {
    const char* what;
    std::function<void()> place;
  } cases[] = {
      {"symbolic link to a file", [&] { fs::create_symlink(victim, dir / kWorkingCopy); }},
      {"relative symbolic link to a file", [&] { fs::create_symlink("victim.txt", dir / kWorkingCopy); }},
      {"dangling symbolic link", [&] { fs::create_symlink(outside, dir / kWorkingCopy); }},
      {"symbolic link to a directory", [&] { fs::create_directory_symlink(elsewhere.path(), dir / kWorkingCopy); }},
      {"symbolic link to itself", [&] { fs::create_symlink(kWorkingCopy, dir / kWorkingCopy); }},
      {"second name of a file", [&] { fs::create_hard_link(dir / "victim.txt", dir / kWorkingCopy); }},
      {"second name of a file elsewhere in the tree", [&] { fs::create_hard_link(victim, dir / kWorkingCopy); }},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo((dir / kWorkingCopy).c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(victim, precious);
    writeFile(dir / "victim.txt", precious);
    c.place();
    const testing::ProgramResult r = run("a.wad out.wad");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "out.wad"), expected);
    // The file the name stood for is untouched, and nothing is made elsewhere.
    EXPECT_EQ(readFile(victim), precious);
    EXPECT_EQ(readFile(dir / "victim.txt"), precious);
    EXPECT_EQ(fs::hard_link_count(victim), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
    // The run's own working copy is gone at its end.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kWorkingCopy)));
    EXPECT_EQ(readFile(dir / "a.wad"), source);
  }
}

TEST_F(FileSafety, WorkingCopyNameThatIsTheSourceOrADirectory) {
  // A link from the working copy's name to the source names the source: refused.
  fs::create_symlink("a.wad", dir / kWorkingCopy);
  expectRefusals(dir, {{"working copy linked to the source", "a.wad out", kWorkingCopyRefused}},
                 [this](const std::string& a) { return run(a); });
  fs::remove(dir / kWorkingCopy);
  fs::create_hard_link(dir / "a.wad", dir / kWorkingCopy);
  expectRefusals(dir, {{"working copy a second name of the source", "a.wad out", kWorkingCopyRefused}},
                 [this](const std::string& a) { return run(a); });
  fs::remove(dir / kWorkingCopy);
  EXPECT_EQ(readFile(dir / "a.wad"), source);
  // A directory at the name is no file to copy into.
  fs::create_directory(dir / kWorkingCopy);
  writeFile(dir / kWorkingCopy / "keep", {1});
  const testing::ProgramResult r = run("a.wad out");
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out, kBanner + "Making a working copy of your HERETIC pwad... Runtime error 005 at 0002:0001.\r\n");
  EXPECT_EQ(readFile(dir / kWorkingCopy / "keep"), Bytes{1});
  EXPECT_FALSE(fs::exists(dir / "out.wad"));
}

// Starts kolvard in dir with its standard output in `out`.
pid_t startRun(const fs::path& dir, const std::string& source, const std::string& target, const fs::path& out) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(98);
    ::close(fd);
    execl(KOLVARD_BINARY, KOLVARD_BINARY, source.c_str(), target.c_str(), static_cast<char*>(nullptr));
    _exit(97);
  }
  return child;
}

int waitExit(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileSafety, RunsAtOnceInOneDirectoryEachEndAsAlone) {
  constexpr int kRuns = 8;
  std::vector<Bytes> sources, targets;
  std::vector<std::string> outs;
  for (int i = 0; i < kRuns; ++i) {
    // Different sizes, so that copies and conversions overlap in every way.
    sources.push_back(mapSource(i, static_cast<std::size_t>(60000 + 170000 * i)));
    writeFile(dir / ("in" + std::to_string(i) + ".wad"), sources.back());
    const auto [target, out] = soloRun(sources.back());
    targets.push_back(target);
    outs.push_back(out);
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i)
      children.push_back(startRun(dir, "in" + std::to_string(i), "hx_in" + std::to_string(i),
                                  dir / (".out" + std::to_string(i))));
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(waitExit(children[static_cast<std::size_t>(i)]), 0) << "run " << i;
    for (int i = 0; i < kRuns; ++i) {
      SCOPED_TRACE(::testing::Message() << "run " << i);
      const Bytes out = readFile(dir / (".out" + std::to_string(i)));
      EXPECT_EQ(std::string(out.begin(), out.end()), outs[static_cast<std::size_t>(i)]);
      EXPECT_TRUE(readFile(dir / ("hx_in" + std::to_string(i) + ".wad")) == targets[static_cast<std::size_t>(i)]);
      EXPECT_EQ(readFile(dir / ("in" + std::to_string(i) + ".wad")), sources[static_cast<std::size_t>(i)]);
      fs::remove(dir / ("hx_in" + std::to_string(i) + ".wad"));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kWorkingCopy)));
  }
}

// Whether /proc/locks shows `pid` waiting for a lock.
bool waitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
  return false;
}

TEST_F(FileSafety, ARunWaitsForTheLockAndStartsOverWhenTheNameChanged) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see a waiting run";
  const auto [expected, expectedOut] = soloRun(source);
  // Another run's working copy, locked by it.
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  writeFile(dir / kWorkingCopy, other);
  const int held = ::open((dir / kWorkingCopy).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const pid_t child = startRun(dir, "a.wad", "out.wad", dir / ".out");
  bool waiting = false;
  while (!waiting) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;  // it did not wait
    waiting = waitsForALock(child);
    if (!waiting) usleep(1000);
  }
  ASSERT_TRUE(waiting) << "the run went on while the working copy was locked";
  // Nothing is written meanwhile; the copy has not begun.
  EXPECT_EQ(readFile(dir / kWorkingCopy), other);
  EXPECT_FALSE(fs::exists(dir / "out.wad"));
  // The other run ends: it erases its working copy, and a third run makes a
  // new one at the name before the waiting run gets the lock.
  fs::remove(dir / kWorkingCopy);
  writeFile(dir / kWorkingCopy, {'t', 'h', 'i', 'r', 'd'});
  ASSERT_EQ(::flock(held, LOCK_UN), 0);
  EXPECT_EQ(waitExit(child), 0);
  const Bytes out = readFile(dir / ".out");
  EXPECT_EQ(std::string(out.begin(), out.end()), expectedOut);
  EXPECT_EQ(readFile(dir / "out.wad"), expected);
  // The erased file it waited for is untouched.
  std::vector<std::uint8_t> still(16);
  ASSERT_EQ(::lseek(held, 0, SEEK_SET), 0);
  const ssize_t n = ::read(held, still.data(), still.size());
  ASSERT_GE(n, 0);
  still.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(still, other);
  ::close(held);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kWorkingCopy)));
}

TEST_F(FileSafety, ClosedStandardStreamsGiveTheSameTarget) {
  const auto [expected, expectedOut] = soloRun(source);
  const struct {
    const char* redirections;
    bool outShown;
  } cases[] = {{">&-", false}, {"<&- >&-", false}, {"<&-", true}, {"2>&-", true}, {"<&- >&- 2>&-", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirections);
    const testing::ProgramResult r = run("a.wad out.wad", c.redirections);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, c.outShown ? expectedOut : "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "out.wad"), expected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kWorkingCopy)));
    EXPECT_EQ(readFile(dir / "a.wad"), source);
    fs::remove(dir / "out.wad");
  }
}

TEST_F(FileSafety, SameFileTargetKeepsTheMapForTheRetry) {
  // The run that used to truncate its source: refused, so a failed run and
  // its retry leave the map where it was.
  fs::remove(dir / "HEXEN.CS");
  EXPECT_EQ(run("a.wad a.wad").out, kSameFile);
  writeText(dir / "HEXEN.CS", kTable);
  EXPECT_EQ(run("a.wad a.wad").exitCode, 1);
  EXPECT_EQ(readFile(dir / "a.wad"), source);
}

}  // namespace
}  // namespace kolvard
