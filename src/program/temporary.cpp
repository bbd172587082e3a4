#include "program/temporary.h"

#include <unistd.h>

#include <atomic>

namespace kolvard {

namespace {

constexpr int kTemporaryNames = 10000;

// The one file an interrupt removes: a signal handler reaches nothing but
// process-wide state, so this is the program's single such state. Changed
// only while interrupts are held, so the handler sees it whole.
std::string gTemporaryName;
std::atomic<const char*> gRemoveOnInterrupt{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

void removeOnInterrupt(std::nullptr_t) {
  gRemoveOnInterrupt.store(nullptr);
  gTemporaryName.clear();
}

std::size_t nameStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string temporaryName(const std::string& final, const std::string& suffix, int n) {
  const std::size_t start = nameStart(final);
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

TemporaryFile createTemporary(FileSystem& files, const std::string& final, const std::string& suffix, Where where) {
  for (int n = 0; n < kTemporaryNames; ++n) {
    TemporaryFile temporary{temporaryName(final, suffix, n), {}};
    if (files.exists(temporary.name)) continue;
    InterruptsHeld held;
    gTemporaryName = temporary.name;  // taken before the file exists: a lack of memory leaves none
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
