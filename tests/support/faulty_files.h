// A file system that passes every call to another one (the fake or the real
// one), counts the calls of each operation and can make the n-th call of a
// chosen operation fail with a chosen error.
#pragma once

#include <map>
#include <set>
#include <optional>

#include "files/files.h"

namespace kolvard::testing {

enum class Op { open, create, read, write, seek, size, close, erase, copy, rename, openOrCreate, duplicate, status, lock, truncate };

inline const char* opName(Op op) {
  switch (op) {
    case Op::open: return "open";
    case Op::create: return "create";
    case Op::read: return "read";
    case Op::write: return "write";
    case Op::seek: return "seek";
    case Op::size: return "size";
    case Op::close: return "close";
    case Op::erase: return "erase";
    case Op::copy: return "copy";
    case Op::rename: return "rename";
    case Op::openOrCreate: return "openOrCreate";
    case Op::duplicate: return "duplicate";
    case Op::status: return "status";
    case Op::lock: return "lock";
    case Op::truncate: return "truncate";
  }
  return "?";
}

struct Fault {
  Op op;
  int nth;  // 1 for the first call of that kind
  int code;
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner, std::optional<Fault> f = std::nullopt) : fault(f), inner_(inner) {}
  std::optional<Fault> fault;
  std::map<Op, int> calls;

  // Closes what a failed run left open, as its process's end would: many
  // runs share the test's process, and on Windows an open file keeps its
  // name (and the working copy its lock) from the next run and the checks.
  void closeLeftOpen() {
    for (const int handle : open_) inner_.close(FileId{handle});
    open_.clear();
  }

  bool exists(const std::string& path) override { return inner_.exists(path); }
  bool sameFile(const std::string& a, const std::string& b) override { return inner_.sameFile(a, b); }
  OpenResult open(const std::string& path, OpenMode mode) override {
    if (int e = injected(Op::open)) return {e, {}};
    return opened(inner_.open(path, mode));
  }
  OpenResult create(const std::string& path) override {
    if (int e = injected(Op::create)) return {e, {}};
    return opened(inner_.create(path));
  }
  // Counted and failed as a create.
  OpenResult createNew(const std::string& path) override {
    if (int e = injected(Op::create)) return {e, {}};
    return opened(inner_.createNew(path));
  }
  OpenResult openOrCreate(const std::string& path) override {
    if (int e = injected(Op::openOrCreate)) return {e, {}};
    return opened(inner_.openOrCreate(path));
  }
  OpenResult duplicate(FileId f) override {
    if (int e = injected(Op::duplicate)) return {e, {}};
    return opened(inner_.duplicate(f));
  }
  FileStatus status(FileId f) override {
    if (int e = injected(Op::status)) return {e};
    return inner_.status(f);
  }
  FileStatus entryStatus(const std::string& path) override {
    if (int e = injected(Op::status)) return {e};
    return inner_.entryStatus(path);
  }
  IoResult lock(FileId f) override {
    if (int e = injected(Op::lock)) return {e, 0};
    return inner_.lock(f);
  }
  IoResult truncate(FileId f) override {
    if (int e = injected(Op::truncate)) return {e, 0};
    return inner_.truncate(f);
  }
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override {
    if (int e = injected(Op::read)) return {e, 0};
    return inner_.read(f, bytes);
  }
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override {
    if (int e = injected(Op::write)) return {e, 0};
    return inner_.write(f, bytes);
  }
  IoResult seek(FileId f, std::int64_t position) override {
    if (int e = injected(Op::seek)) return {e, 0};
    return inner_.seek(f, position);
  }
  IoResult size(FileId f) override {
    if (int e = injected(Op::size)) return {e, 0};
    return inner_.size(f);
  }
  IoResult close(FileId f) override {
    open_.erase(f.handle);
    if (int e = injected(Op::close)) {
      inner_.close(f);  // the descriptor goes either way, as with a failing close(2)
      return {e, 0};
    }
    return inner_.close(f);
  }
  IoResult erase(const std::string& path) override {
    if (int e = injected(Op::erase)) return {e, 0};
    return inner_.erase(path);
  }
  IoResult rename(const std::string& from, const std::string& to) override {
    if (int e = injected(Op::rename)) return {e, 0};
    return inner_.rename(from, to);
  }
  // A failed copy reports the side it failed on, as the host's copy does.
  IoResult copy(FileId from, FileId to, std::int64_t count) override {
    if (int e = injected(Op::copy)) return {e, 0, e == kDiskFull};
    return inner_.copy(from, to, count);
  }

 private:
  OpenResult opened(OpenResult r) {
    if (r.error == 0 && r.file.handle != -1) open_.insert(r.file.handle);
    return r;
  }
  int injected(Op op) {
    const int n = ++calls[op];
    return fault && fault->op == op && fault->nth == n ? fault->code : 0;
  }
  FileSystem& inner_;
  std::set<int> open_;
};

}  // namespace kolvard::testing
