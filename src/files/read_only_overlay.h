// A file system over another that changes nothing in it: files opened for
// writing are read from the base, and the bytes written into them stay in
// memory, keyed by file and position, where later reads see them; created
// files are discarding targets that keep nothing; erasing erases nothing and
// renaming renames nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard {

class ReadOnlyOverlay final : public FileSystem {
 public:
  explicit ReadOnlyOverlay(FileSystem& base) : base_(base) {}

  bool exists(const std::string& path) override { return base_.exists(path); }
  bool sameFile(const std::string& a, const std::string& b) override { return base_.sameFile(a, b); }
  OpenResult open(const std::string& path, OpenMode mode) override;
  OpenResult create(const std::string& path) override;
  // A discarding target, as create.
  OpenResult createNew(const std::string& path) override;
  // A discarding target, as create.
  OpenResult openOrCreate(const std::string& path) override;
  OpenResult duplicate(FileId f) override;
  FileStatus status(FileId f) override;
  FileStatus entryStatus(const std::string& path) override { return base_.entryStatus(path); }
  // Nothing is written to lock against.
  IoResult lock(FileId f) override;
  // Empties a discarding target; a base file cannot be cut without changing it.
  IoResult truncate(FileId f) override;
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override;
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override;
  IoResult seek(FileId f, std::int64_t position) override;
  IoResult size(FileId f) override;
  IoResult close(FileId f) override;
  IoResult erase(const std::string& path) override;
  IoResult rename(const std::string& from, const std::string& to) override;
  IoResult copy(FileId from, FileId to, std::int64_t count) override;

  // The bytes written into the file at path, by position.
  const std::map<std::int64_t, std::uint8_t>& written(const std::string& path) { return written_[path]; }

 private:
  struct Handle {
    std::optional<FileId> base;  // none: a discarding target
    std::map<std::int64_t, std::uint8_t>* written = nullptr;
    std::int64_t position = 0;
    std::int64_t end = 0;  // a discarding target's size
  };
  Handle& handle(FileId f) { return handles_.at(static_cast<std::size_t>(f.handle)); }
  FileId add(Handle h);

  FileSystem& base_;
  std::vector<Handle> handles_;
  // By path as opened; std::map keeps the inner maps where they are.
  std::map<std::string, std::map<std::int64_t, std::uint8_t>> written_;
};

}  // namespace kolvard
