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
};

enum class OpenMode { read, readWrite };

// The host's file operations, as the run needs them. Paths are used as given.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Whether a directory entry of any kind (a dangling link too) has the path.
  virtual bool exists(const std::string& path) = 0;
  // Whether the two paths name the same file (the same resolved path when
  // either does not exist).
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  virtual OpenResult open(const std::string& path, OpenMode mode) = 0;
  // Creates the file, or truncates an existing one, for writing.
  virtual OpenResult create(const std::string& path) = 0;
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

// The standard output: every write is shown at once.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  void line(std::string_view text = {});
};

}  // namespace kolvard
