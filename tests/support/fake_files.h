// An in-memory file system that can fail the n-th call of any operation, and
// a console that keeps what it is given.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard::testing {

enum class Op { open, create, read, write, seek, size, close, erase, copy };
const char* opName(Op op);

struct Fault {
  Op op;
  int nth;  // 1 for the first call of that kind
  int code;
};

class FakeFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> directories;  // paths that exist and are directories
  std::optional<Fault> fault;
  std::map<Op, int> calls;

  bool exists(const std::string& path) override;
  bool sameFile(const std::string& a, const std::string& b) override;
  OpenResult open(const std::string& path, OpenMode mode) override;
  OpenResult create(const std::string& path) override;
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override;
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override;
  IoResult seek(FileId f, std::int64_t position) override;
  IoResult size(FileId f) override;
  IoResult close(FileId f) override;
  IoResult erase(const std::string& path) override;
  IoResult copy(FileId from, FileId to, std::int64_t count) override;

  int openHandles() const;

 private:
  struct Handle {
    std::string path;
    std::int64_t position = 0;
    bool writable = false;
    bool open = false;
  };
  // The injected error for this call, or 0.
  int injected(Op op);
  std::vector<Handle> handles_;
};

class CapturedConsole final : public Console {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kolvard::testing
