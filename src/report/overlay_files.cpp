/*
 * Lets code that expects a writable source and a target run without changing the disk. Bytes
 * written to a real file go into a map by position, and read lays them over what the disk gives.
 * The created target is only a handle and a running position, which write, seek and copy move and
 * tell reports. Map and position belong to the object, not to one handle, so reopening the source
 * still shows earlier writes.
 */
#include "report/overlay_files.h"

#include <algorithm>

namespace kolvard {

// The requested mode is ignored: the file is opened for reading even when the caller asks to
// write.
OpenResult OverlayFileSystem::open(const std::string& path, OpenMode) {
  return PosixFileSystem::open(path, OpenMode::read);
}

OpenResult OverlayFileSystem::create(const std::string&) {
  sinkPosition_ = 0;
  return {0, FileId{kSink}};
}

IoResult OverlayFileSystem::read(FileId f, std::span<std::uint8_t> bytes) {
  // The position is taken before the read, which moves it.
  IoResult at = PosixFileSystem::tell(f);
  if (at.error != 0) return at;
  IoResult r = PosixFileSystem::read(f, bytes);
  if (r.error != 0) return r;
  // The end follows the count really read, so a short read is not patched beyond its data. Reading
  // 4 bytes at 100 with an overlay byte at 102 replaces bytes[2].
  const std::int64_t start = at.count, end = at.count + r.count;
  for (auto it = overlay_.lower_bound(start); it != overlay_.end() && it->first < end; ++it)
    bytes[static_cast<std::size_t>(it->first - start)] = it->second;
  return r;
}

IoResult OverlayFileSystem::write(FileId f, std::span<const std::uint8_t> bytes) {
  if (isSink(f)) {
    sinkPosition_ += static_cast<std::int64_t>(bytes.size());
    return {0, static_cast<std::int64_t>(bytes.size())};
  }
  IoResult at = PosixFileSystem::tell(f);
  if (at.error != 0) return at;
  for (std::size_t i = 0; i < bytes.size(); ++i) overlay_[at.count + static_cast<std::int64_t>(i)] = bytes[i];
  // Moves the real file past the bytes kept in memory, as a disk write would, so that consecutive
  // writes do not land on each other.
  return PosixFileSystem::seek(f, at.count + static_cast<std::int64_t>(bytes.size())).error == 0
             ? IoResult{0, static_cast<std::int64_t>(bytes.size())}
             : IoResult{kAccessDenied, 0};
}

IoResult OverlayFileSystem::seek(FileId f, std::int64_t position) {
  if (isSink(f)) {
    sinkPosition_ = position;
    return {0, position};
  }
  return PosixFileSystem::seek(f, position);
}

IoResult OverlayFileSystem::tell(FileId f) {
  if (isSink(f)) return {0, sinkPosition_};
  return PosixFileSystem::tell(f);
}

IoResult OverlayFileSystem::size(FileId f) {
  if (isSink(f)) return {0, sinkPosition_};
  return PosixFileSystem::size(f);
}

IoResult OverlayFileSystem::close(FileId f) {
  if (isSink(f)) return {0, 0};
  return PosixFileSystem::close(f);
}

IoResult OverlayFileSystem::erase(const std::string&) { return {0, 0}; }

IoResult OverlayFileSystem::copy(FileId from, FileId to, std::int64_t count) {
  // Only unchanged lumps are copied, into the sink: skip their bytes.
  IoResult at = PosixFileSystem::tell(from);
  if (at.error != 0) return at;
  IoResult total = PosixFileSystem::size(from);
  if (total.error != 0) return total;
  // Limits the count to what is left: at 900 of 1000 bytes, asking for 300 gives 100; at or past
  // the end it gives 0.
  const std::int64_t n = std::clamp<std::int64_t>(total.count - at.count, 0, count);
  if (IoResult s = PosixFileSystem::seek(from, at.count + n); s.error != 0) return s;
  if (isSink(to)) sinkPosition_ += n;
  return {0, n};
}

}  // namespace kolvard
