// An in-memory file system, and a console that keeps what it is given. Faults
// are injected by a FaultyFileSystem over it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard::testing {

// Contents and directory names are public, so a test can set up files before a run and look at the
// bytes afterwards without opening anything. copy is not overridden here, so a call to it runs the
// version in the FileSystem base class.
class FakeFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> directories;  // paths that exist and are directories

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

  int openHandles() const;

 private:
  // A handle refers to its file by path and holds no bytes of its own; those stay in files. A
  // default-made one is closed, read-only and at position 0.
  struct Handle {
    std::string path;
    std::int64_t position = 0;
    bool writable = false;
    bool open = false;
  };
  FileStatus statusOf(const std::string& path) const;
  std::vector<Handle> handles_;
};

class CapturedConsole final : public Console {
 public:
  // Appends, so text() returns everything written since construction, in order; nothing here
  // clears it.
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kolvard::testing
