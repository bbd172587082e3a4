/*
 * Keeps a whole file system in memory, as a map from path to bytes and a list of handles. A FileId
 * is an index into that list, which only grows: closing marks the entry, so an index is not given
 * out twice. A handle stores its path and looks the bytes up at each call, so handles on one path
 * share the contents while each has its own position.
 */
#include "support/fake_files.h"

#include <algorithm>
#include <functional>

namespace kolvard::testing {

bool FakeFileSystem::exists(const std::string& path) {
  return files.contains(path) || std::find(directories.begin(), directories.end(), path) != directories.end();
}

// Paths are compared as text, so "A.WAD" and "./A.WAD" count as two files.
bool FakeFileSystem::sameFile(const std::string& a, const std::string& b) { return a == b; }

OpenResult FakeFileSystem::open(const std::string& path, OpenMode mode) {
  const bool isDirectory = std::find(directories.begin(), directories.end(), path) != directories.end();
  // Tested before the files, so a directory gives access denied and not file not found.
  if (isDirectory) return {kAccessDenied, {}};
  if (!files.contains(path)) return {kFileNotFound, {}};
  handles_.push_back({path, 0, mode == OpenMode::readWrite, true});
  return {0, FileId{static_cast<int>(handles_.size() - 1)}};
}

OpenResult FakeFileSystem::create(const std::string& path) {
  if (std::find(directories.begin(), directories.end(), path) != directories.end()) return {kAccessDenied, {}};
  // Adds the file when missing and empties it when there. Other handles on the path stay valid and
  // see the empty file.
  files[path].clear();
  handles_.push_back({path, 0, true, true});
  return {0, FileId{static_cast<int>(handles_.size() - 1)}};
}

OpenResult FakeFileSystem::createNew(const std::string& path) {
  // An existing path is no error here: the code stays 0, the last flag tells of it, and nothing is
  // opened or emptied.
  if (exists(path)) return {0, {}, false, true};
  return create(path);
}

OpenResult FakeFileSystem::openOrCreate(const std::string& path) {
  if (std::find(directories.begin(), directories.end(), path) != directories.end()) return {kAccessDenied, {}};
  files[path];  // made empty when missing, kept when there
  handles_.push_back({path, 0, true, true});
  return {0, FileId{static_cast<int>(handles_.size() - 1)}};
}

OpenResult FakeFileSystem::duplicate(FileId f) {
  // Position and open flag are copied as they stand. From then on the two move and close
  // independently, and openHandles counts both.
  Handle copy = handles_.at(static_cast<std::size_t>(f.handle));
  handles_.push_back(copy);
  return {0, FileId{static_cast<int>(handles_.size() - 1)}};
}

// Every file has one name here; its inode is told by its path.
FileStatus FakeFileSystem::statusOf(const std::string& path) const {
  if (std::find(directories.begin(), directories.end(), path) != directories.end())
    return {0, FileKind::directory, 1, 0, 1, std::hash<std::string>{}(path)};
  if (!files.contains(path)) return {};
  return {0, FileKind::regular, 1, static_cast<std::int64_t>(files.at(path).size()), 1, std::hash<std::string>{}(path)};
}

FileStatus FakeFileSystem::status(FileId f) { return statusOf(handles_.at(static_cast<std::size_t>(f.handle)).path); }

FileStatus FakeFileSystem::entryStatus(const std::string& path) { return statusOf(path); }

// One process: nothing to wait for.
IoResult FakeFileSystem::lock(FileId) { return {0, 0}; }

IoResult FakeFileSystem::truncate(FileId f) {
  // The position stays where it was, so a write that follows without a seek leaves zeros in front.
  files.at(handles_.at(static_cast<std::size_t>(f.handle)).path).clear();
  return {0, 0};
}

IoResult FakeFileSystem::read(FileId f, std::span<std::uint8_t> bytes) {
  Handle& h = handles_.at(static_cast<std::size_t>(f.handle));
  const auto& data = files.at(h.path);
  // Reading at the end is no error, just a short count: with 10 bytes, position 8 and room for 4,
  // 2 bytes come back, then 0.
  const std::int64_t available = std::max<std::int64_t>(0, static_cast<std::int64_t>(data.size()) - h.position);
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(bytes.size())));
  std::copy_n(data.begin() + h.position, n, bytes.begin());
  h.position += static_cast<std::int64_t>(n);
  return {0, static_cast<std::int64_t>(n)};
}

IoResult FakeFileSystem::write(FileId f, std::span<const std::uint8_t> bytes) {
  Handle& h = handles_.at(static_cast<std::size_t>(f.handle));
  if (!h.writable) return {kAccessDenied, 0};
  auto& data = files.at(h.path);
  const auto end = static_cast<std::size_t>(h.position) + bytes.size();
  // Grows the file but does not shrink it. With 10 bytes and position 12, writing 4 gives a size
  // of 16, with bytes 10 and 11 zero.
  if (data.size() < end) data.resize(end);
  std::copy(bytes.begin(), bytes.end(), data.begin() + h.position);
  h.position = static_cast<std::int64_t>(end);
  return {0, static_cast<std::int64_t>(bytes.size())};
}

IoResult FakeFileSystem::seek(FileId f, std::int64_t position) {
  handles_.at(static_cast<std::size_t>(f.handle)).position = position;
  return {0, position};
}

IoResult FakeFileSystem::size(FileId f) {
  return {0, static_cast<std::int64_t>(files.at(handles_.at(static_cast<std::size_t>(f.handle)).path).size())};
}

IoResult FakeFileSystem::close(FileId f) {
  handles_.at(static_cast<std::size_t>(f.handle)).open = false;
  return {0, 0};
}

IoResult FakeFileSystem::erase(const std::string& path) {
  if (files.erase(path) == 0) return {kFileNotFound, 0};
  return {0, 0};
}

IoResult FakeFileSystem::rename(const std::string& from, const std::string& to) {
  const auto it = files.find(from);
  if (it == files.end()) return {kFileNotFound, 0};
  // The bytes are taken out before erase makes the iterator invalid. An existing target is
  // replaced, and handles opened under the old name keep that name.
  std::vector<std::uint8_t> bytes = std::move(it->second);
  files.erase(it);
  files[to] = std::move(bytes);
  return {0, 0};
}

int FakeFileSystem::openHandles() const {
  return static_cast<int>(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

}  // namespace kolvard::testing
