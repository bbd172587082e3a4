#include "program/temporary.h"

#ifdef _WIN32
#include <windows.h>

#include "files/win32_files.h"
#else
#include <unistd.h>
#endif

#include <atomic>

#include "program/program.h"

namespace kolvard {

namespace {

constexpr int kTemporaryNames = 10000;

// The one file an interrupt removes: a signal handler reaches nothing but
// process-wide state, so this is the program's single such state. Changed
// only while interrupts are held, so the handler sees it whole.
#ifdef _WIN32
using HostName = std::wstring;
HostName hostName(const std::string& name) { return wideFromUtf8(name); }
using HostChar = wchar_t;
// Held by InterruptsHeld; the console handler takes it before it removes.
SRWLOCK gHeld = SRWLOCK_INIT;
#else
using HostName = std::string;
HostName hostName(const std::string& name) { return name; }
using HostChar = char;
#endif
HostName gTemporaryName;
std::atomic<const HostChar*> gRemoveOnInterrupt{nullptr};
static_assert(std::atomic<const HostChar*>::is_always_lock_free);

void removeOnInterrupt(std::nullptr_t) {
  gRemoveOnInterrupt.store(nullptr);
  gTemporaryName.clear();
}

}  // namespace

std::string temporaryName(const std::string& final, const std::string& suffix, int n) {
  const std::size_t start = fileNameStart(final);
  std::string name = final.substr(start);
  const std::string tail = suffix + (n != 0 ? std::to_string(n) : std::string());
  const std::size_t room = kLongestFileName > 1 + tail.size() ? kLongestFileName - 1 - tail.size() : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return final.substr(0, start) + "." + name + tail;
}

#ifdef _WIN32
InterruptsHeld::InterruptsHeld() { AcquireSRWLockExclusive(&gHeld); }

InterruptsHeld::~InterruptsHeld() { ReleaseSRWLockExclusive(&gHeld); }

void removeTemporaryNow() {
  if (const wchar_t* path = gRemoveOnInterrupt.load()) DeleteFileW(path);
}

void removeTemporaryFromHandler() {
  AcquireSRWLockExclusive(&gHeld);  // kept: the process ends behind it
  removeTemporaryNow();
}
#else
InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void removeTemporaryNow() {
  if (const char* path = gRemoveOnInterrupt.load()) ::unlink(path);
}
#endif

TemporaryFile createTemporary(FileSystem& files, const std::string& final, const std::string& suffix, Where where) {
  for (int n = 0; n < kTemporaryNames; ++n) {
    TemporaryFile temporary{temporaryName(final, suffix, n), {}};
    if (files.exists(temporary.name)) continue;
    InterruptsHeld held;
    gTemporaryName = hostName(temporary.name);  // taken before the file exists: a lack of memory leaves none
    const OpenResult r = files.createNew(temporary.name);
    if (r.taken || r.error != 0) removeOnInterrupt(nullptr);
    if (r.taken) continue;
    temporary.file = check(r, where);
    gRemoveOnInterrupt.store(gTemporaryName.c_str());
    return temporary;
  }
  fail(kAccessDenied, where);
}

IoResult renameTemporary(FileSystem& files, const TemporaryFile& temporary, const std::string& final) {
  InterruptsHeld held;
  const IoResult r = files.rename(temporary.name, final);
  if (r.error == 0) removeOnInterrupt(nullptr);
  return r;
}

void dropTemporary(FileSystem& files, const TemporaryFile& temporary) {
  InterruptsHeld held;
  files.erase(temporary.name);
  removeOnInterrupt(nullptr);
}

}  // namespace kolvard
