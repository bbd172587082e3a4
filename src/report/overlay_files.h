// The file layer of the report: the source is read in place, never written.
// Writes into it (door sectors) stay in memory and are seen by later reads;
// the target is a sink that keeps nothing.
#pragma once

#include <map>
#include <vector>

#include "wad/posix_files.h"

namespace kolvard {

class OverlayFileSystem final : public PosixFileSystem {
 public:
  OpenResult open(const std::string& path, OpenMode mode) override;
  OpenResult create(const std::string& path) override;
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override;
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override;
  IoResult seek(FileId f, std::int64_t position) override;
  IoResult tell(FileId f) override;
  IoResult size(FileId f) override;
  IoResult close(FileId f) override;
  IoResult erase(const std::string& path) override;
  IoResult copy(FileId from, FileId to, std::int64_t count) override;

 private:
  static constexpr int kSink = 1 << 30;  // the handle of the discarded target
  bool isSink(FileId f) const { return f.handle == kSink; }
  // Bytes written into the source, by position; door sectors only, so few.
  std::map<std::int64_t, std::uint8_t> overlay_;
  std::int64_t sinkPosition_ = 0;
};

}  // namespace kolvard
