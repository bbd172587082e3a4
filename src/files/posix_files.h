// The POSIX backend of the file seam and the standard output.
#pragma once

#include "files/files.h"

namespace kolvard {

// Maps an errno value, for an operation on path, to the run's error code.
int errorCodeFor(int error, const std::string& path);

class PosixFileSystem : public FileSystem {
 public:
  bool exists(const std::string& path) override;
  bool sameFile(const std::string& a, const std::string& b) override;
  OpenResult open(const std::string& path, OpenMode mode) override;
  OpenResult create(const std::string& path) override;
  OpenResult createNew(const std::string& path) override;
  OpenResult openOrCreate(const std::string& path) override;
  OpenResult duplicate(FileId f) override;
  FileStatus status(FileId f) override;
  FileStatus entryStatus(const std::string& path) override;
  IoResult lock(FileId f) override;
  IoResult truncate(FileId f) override;
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override;
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override;
  IoResult seek(FileId f, std::int64_t position) override;
  IoResult size(FileId f) override;
  IoResult close(FileId f) override;
  IoResult erase(const std::string& path) override;
  IoResult rename(const std::string& from, const std::string& to) override;
  IoResult copy(FileId from, FileId to, std::int64_t count) override;
};

// A write that fails or stores fewer bytes than asked ends the run at
// Where::writeStandardOutput with the host error's code; from then on the
// console's text (the runtime-error line) goes to the terminal, where the
// process has one, since standard output takes nothing more.
class StdoutConsole final : public Console {
 public:
  void write(std::string_view text) override;

 private:
  bool failed_ = false;
};

}  // namespace kolvard
