/*
 * Keeps a table of slots, and the FileId handed out is a slot's index, not a descriptor of the
 * base. A slot with a base reads through it and puts written bytes in a map shared by opens of the
 * same path; one without a base only counts position and size. For a slot with a base, seek, read
 * and write move the base's position along with the slot's, which read relies on to lay written
 * bytes over the right places.
 */
#include "files/read_only_overlay.h"

#include <algorithm>

namespace kolvard {

FileId ReadOnlyOverlay::add(Handle h) {
  handles_.push_back(h);
  return FileId{static_cast<int>(handles_.size() - 1)};
}

OpenResult ReadOnlyOverlay::open(const std::string& path, OpenMode) {
  OpenResult opened = base_.open(path, OpenMode::read);
  if (opened.error != 0) return opened;
  return {0, add(Handle{opened.file, &written_[path], 0, 0})};
}

OpenResult ReadOnlyOverlay::create(const std::string&) { return {0, add(Handle{})}; }

OpenResult ReadOnlyOverlay::createNew(const std::string& path) { return create(path); }

OpenResult ReadOnlyOverlay::openOrCreate(const std::string& path) { return create(path); }

OpenResult ReadOnlyOverlay::duplicate(FileId f) {
  Handle copy = handle(f);
  if (copy.base) {
    OpenResult d = base_.duplicate(*copy.base);
    if (d.error != 0) return d;
    copy.base = d.file;
  }
  return {0, add(copy)};
}

FileStatus ReadOnlyOverlay::status(FileId f) {
  Handle& h = handle(f);
  if (!h.base) return {0, FileKind::regular, 1, h.end, 0, 0};
  return base_.status(*h.base);
}

IoResult ReadOnlyOverlay::lock(FileId) { return {0, 0}; }

IoResult ReadOnlyOverlay::truncate(FileId f) {
  Handle& h = handle(f);
  if (h.base) return {kAccessDenied, 0};
  // The position stays: after eight bytes written and a cut, three more give a size of 11.
  h.end = 0;
  return {0, 0};
}

IoResult ReadOnlyOverlay::read(FileId f, std::span<std::uint8_t> bytes) {
  Handle& h = handle(f);
  if (!h.base) return {0, 0};  // a discarding target keeps nothing to read
  IoResult r = base_.read(*h.base, bytes);
  if (r.error != 0) return r;
  const std::int64_t start = h.position, end = h.position + r.count;
  // A read at 100 that returns 10 bytes covers 100 to 109, so a byte written at 103 replaces
  // bytes[3].
  for (auto it = h.written->lower_bound(start); it != h.written->end() && it->first < end; ++it)
    bytes[static_cast<std::size_t>(it->first - start)] = it->second;
  h.position = end;
  return r;
}

IoResult ReadOnlyOverlay::write(FileId f, std::span<const std::uint8_t> bytes) {
  Handle& h = handle(f);
  const auto n = static_cast<std::int64_t>(bytes.size());
  if (h.base) {
    // The base stays where a write would have left it.
    if (IoResult s = base_.seek(*h.base, h.position + n); s.error != 0) return s;
    // Reached only after the seek succeeded, so a failed write records nothing. A position written
    // twice keeps the later byte.
    for (std::int64_t i = 0; i < n; ++i) (*h.written)[h.position + i] = bytes[static_cast<std::size_t>(i)];
  }
  h.position += n;
  h.end = std::max(h.end, h.position);
  return {0, n};
}

IoResult ReadOnlyOverlay::seek(FileId f, std::int64_t position) {
  Handle& h = handle(f);
  if (h.base) {
    if (IoResult s = base_.seek(*h.base, position); s.error != 0) return s;
  }
  h.position = position;
  return {0, position};
}

IoResult ReadOnlyOverlay::size(FileId f) {
  Handle& h = handle(f);
  if (!h.base) return {0, h.end};
  return base_.size(*h.base);
}

IoResult ReadOnlyOverlay::close(FileId f) {
  Handle& h = handle(f);
  if (!h.base) return {0, 0};
  // The slot and its written bytes stay, so other FileIds keep their index and a later open of the
  // path sees the bytes.
  return base_.close(*h.base);
}

IoResult ReadOnlyOverlay::erase(const std::string&) { return {0, 0}; }

IoResult ReadOnlyOverlay::rename(const std::string&, const std::string&) { return {0, 0}; }

IoResult ReadOnlyOverlay::copy(FileId from, FileId to, std::int64_t count) {
  Handle& source = handle(from);
  if (handle(to).base || !source.base) return FileSystem::copy(from, to, count);
  // Into a discarding target: skip the bytes instead of reading them.
  IoResult total = base_.size(*source.base);
  if (total.error != 0) return total;
  // With 100 bytes in the base, position 90 and count 50, n is 10; a position past the end gives
  // 0.
  const std::int64_t n = std::clamp<std::int64_t>(total.count - source.position, 0, count);
  if (IoResult s = seek(from, source.position + n); s.error != 0) return s;
  Handle& target = handle(to);
  target.position += n;
  target.end = std::max(target.end, target.position);
  return {0, n};
}

}  // namespace kolvard
