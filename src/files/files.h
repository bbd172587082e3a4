// The file seam: every file operation of a run goes through FileSystem (its
// POSIX backend, or a decorator or fake over it), every text through Console.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "failure/failure.h"

namespace kolvard {

struct FileId {
  int handle = -1;
};

// error 0: done, otherwise one of the run's error codes; count: bytes
// transferred or the value asked for.
struct IoResult {
  int error = 0;
  std::int64_t count = 0;
  bool onWrite = false;  // for copy: the failure was on the writing side
};

struct OpenResult {
  int error = 0;
  FileId file;
  bool link = false;   // openOrCreate: a symbolic link stands at the path; nothing was opened
  bool taken = false;  // createNew: a directory entry has the path; nothing was opened
};

enum class OpenMode { read, readWrite };

enum class FileKind { none, regular, directory, link, other };

// What a name or an open file is; error 0 unless asking failed. A name with
// no entry is kind none, not an error.
struct FileStatus {
  int error = 0;
  FileKind kind = FileKind::none;
  std::int64_t links = 0;  // names the file has
  std::int64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

inline bool sameInode(const FileStatus& a, const FileStatus& b) { return a.device == b.device && a.inode == b.inode; }

// The host's file operations, as the run needs them. Paths are used as given.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Whether a directory entry of any kind (a dangling link too) has the path.
  virtual bool exists(const std::string& path) = 0;
  // Whether the two paths name the same file: the same device and inode when
  // both exist, else the same directory entry (the same parent directory and
  // name, symbolic links followed).
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  virtual OpenResult open(const std::string& path, OpenMode mode) = 0;
  // Creates the file, or truncates an existing one, for writing.
  virtual OpenResult create(const std::string& path) = 0;
  // Creates a new file for writing only where no directory entry of any kind
  // has the path (a symbolic link there is not followed); reports a taken
  // path in `taken` instead.
  virtual OpenResult createNew(const std::string& path) = 0;
  // Opens the file at path for reading and writing, creating it empty when
  // there is none; never follows a symbolic link at path (reports it in
  // `link` instead) and never truncates.
  virtual OpenResult openOrCreate(const std::string& path) = 0;
  // A second descriptor of the same open file: same position, same lock.
  virtual OpenResult duplicate(FileId f) = 0;
  // What the open file is.
  virtual FileStatus status(FileId f) = 0;
  // What the name itself is; a symbolic link is not followed.
  virtual FileStatus entryStatus(const std::string& path) = 0;
  // Locks the open file exclusively against other processes, waiting while
  // one holds it; the lock lasts until every descriptor of it is closed.
  virtual IoResult lock(FileId f) = 0;
  // Cuts the file to zero bytes; the position stays.
  virtual IoResult truncate(FileId f) = 0;
  // Reads up to bytes.size() bytes; fewer only at the end of the file.
  virtual IoResult read(FileId f, std::span<std::uint8_t> bytes) = 0;
  // Writes all the bytes; a short write is an error.
  virtual IoResult write(FileId f, std::span<const std::uint8_t> bytes) = 0;
  virtual IoResult seek(FileId f, std::int64_t position) = 0;
  virtual IoResult size(FileId f) = 0;
  virtual IoResult close(FileId f) = 0;
  virtual IoResult erase(const std::string& path) = 0;
  // Gives the file at `from` the path `to`, replacing any file there in one step.
  virtual IoResult rename(const std::string& from, const std::string& to) = 0;
  // Copies up to count bytes from the current position of `from` to the
  // current position of `to`; both positions advance by the bytes copied,
  // fewer only at the end of `from`.
  virtual IoResult copy(FileId from, FileId to, std::int64_t count);
};

// Ends the run at `where` when the operation failed.
inline void check(const IoResult& r, Where where) {
  if (r.error != 0) fail(r.error, where);
}
inline FileId check(const OpenResult& r, Where where) {
  if (r.error != 0) fail(r.error, where);
  return r.file;
}
inline FileStatus check(const FileStatus& r, Where where) {
  if (r.error != 0) fail(r.error, where);
  return r;
}

// The standard output: every write is shown at once.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  void line(std::string_view text = {});
};

// Discards what is written: a conversion run for its records alone, whose
// progress lines nobody reads.
class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

}  // namespace kolvard
