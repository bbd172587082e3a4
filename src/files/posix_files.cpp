/*
 * Carries out file operations through POSIX calls on raw descriptors and turns errno into the
 * run's error codes. Operations on a path map errors with errorCodeFor, which also looks at the
 * directory; those on a descriptor use errorCodeOf. Reads, writes and console text share one loop,
 * `whole`, which retries interrupted calls and finishes partial ones. The console remembers
 * whether standard output has failed, and that decides where later text goes.
 */
#include "files/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kolvard {

namespace {

// Keeps the trailing slash, so the name starts at dir.size(): "a/b.txt" gives "a/", and "b.txt"
// gives an empty string, meaning the current directory.
std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sees only the errno value, so ENOENT is a missing file here. Values not listed count as access
// denied.
int errorCodeOf(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    case EROFS: return kWriteProtected;
    case EIO: return kDeviceFault;
    case ENOMEM: return kOutOfMemory;
    default: return kAccessDenied;
  }
}

// A lexical absolute form of a path whose directory part cannot be resolved.
std::string resolvedPath(const std::string& path) {
  const std::string dir = directoryPart(path);
  const std::string name = path.substr(dir.size());
  char buffer[PATH_MAX];
  if (::realpath(dir.empty() ? "." : dir.c_str(), buffer) == nullptr) return path;
  std::string resolved(buffer);
  resolved.push_back('/');
  resolved.append(name);
  return resolved;
}

// The path with its symbolic links followed, also a dangling last one, so
// that a link to a file not made yet still names that file.
std::string followLinks(std::string path) {
  // The bound ends a cycle of links, such as a to b and b to a, which would otherwise loop
  // forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    // A relative target starts from the link's own directory: "d/l" pointing to "t" becomes "d/t",
    // while "/t" replaces the whole path.
    path = next[0] == '/' ? next : directoryPart(path) + next;
  }
  return path;
}

// The directory entry a path names, links followed: its parent directory by
// device and inode, so that every spelling and alias of the directory (a
// link, a bind mount) meets, and its name.
std::string entryKey(const std::string& path) {
  const std::string followed = followLinks(path);
  const std::string dir = directoryPart(followed);
  struct stat st {};
  // The prefixes "path " and "entry " keep a key made from text from equalling one made from
  // device and inode.
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return "path " + resolvedPath(followed);
  return "entry " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + followed.substr(dir.size());
}

FileStatus statusOf(const struct stat& st) {
  FileKind kind = FileKind::other;
  if (S_ISREG(st.st_mode)) kind = FileKind::regular;
  else if (S_ISDIR(st.st_mode)) kind = FileKind::directory;
  else if (S_ISLNK(st.st_mode)) kind = FileKind::link;
  return {0, kind, static_cast<std::int64_t>(st.st_nlink), static_cast<std::int64_t>(st.st_size),
          static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

int errorCodeFor(int error, const std::string& path) {
  // The kernel gives ENOENT for a missing file and for a missing directory alike. With no
  // directory "a", "a/b.txt" gives kPathNotFound, while a missing "b.txt" gives kFileNotFound.
  if (error == ENOENT) {
    const std::string dir = directoryPart(path);
    if (!dir.empty() && !isDirectory(dir)) return kPathNotFound;
  }
  return errorCodeOf(error);
}

bool PosixFileSystem::exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixFileSystem::sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // Two hard links to one file count as the same file. If either path cannot be looked up, the
  // entry keys decide, so a file not made yet can still be matched.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return entryKey(a) == entryKey(b);
}

OpenResult PosixFileSystem::open(const std::string& path, OpenMode mode) {
  const int flags = (mode == OpenMode::read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return {errorCodeFor(errno, path), {}};
  return {0, FileId{fd}};
}

OpenResult PosixFileSystem::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {errorCodeFor(errno, path), {}};
  return {0, FileId{fd}};
}

OpenResult PosixFileSystem::createNew(const std::string& path) {
  // O_CREAT with O_EXCL makes the check and the creation one atomic step, so no other process can
  // take the path in between.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return {0, FileId{fd}};
  if (errno == EEXIST) return {0, {}, false, true};
  return {errorCodeFor(errno, path), {}};
}

OpenResult PosixFileSystem::openOrCreate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) return {0, FileId{fd}};
  // Saved because lstat may overwrite errno. ELOOP can also come from links in the directory part,
  // so lstat confirms that the last name is itself a link.
  const int error = errno;
  struct stat st {};
  if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {0, {}, true};
  return {errorCodeFor(error, path), {}};
}

OpenResult PosixFileSystem::duplicate(FileId f) {
  const int fd = ::fcntl(f.handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {errorCodeOf(errno), {}};
  return {0, FileId{fd}};
}

FileStatus PosixFileSystem::status(FileId f) {
  struct stat st {};
  if (::fstat(f.handle, &st) != 0) return {errorCodeOf(errno)};
  return statusOf(st);
}

FileStatus PosixFileSystem::entryStatus(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return statusOf(st);
  if (errno == ENOENT) return {};
  return {errorCodeFor(errno, path)};
}

IoResult PosixFileSystem::lock(FileId f) {
  // A signal can interrupt the wait, so EINTR starts it again. The lock belongs to the open file,
  // which is why a descriptor from duplicate holds it too.
  while (::flock(f.handle, LOCK_EX) != 0) {
    if (errno != EINTR) return {errorCodeOf(errno), 0};
  }
  return {0, 0};
}

IoResult PosixFileSystem::truncate(FileId f) {
  while (::ftruncate(f.handle, 0) != 0) {
    if (errno != EINTR) return {errorCodeOf(errno), 0};
  }
  return {0, 0};
}

namespace {

// Repeats a read(2) or write(2) of the rest until all `size` bytes are moved;
// no bytes end a read at the end of the file and fail a write.
template <typename Call>
IoResult whole(std::size_t size, bool writing, Call call) {
  // `call` gets the number of bytes already moved and must leave errno as its system call set it.
  // Ten bytes moved as six and four give it 0, then 6; a size of zero makes no call.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errorCodeOf(errno), static_cast<std::int64_t>(done)};
    }
    if (n == 0) {
      // Reported as a full disk, since retrying a write that stores nothing could loop forever.
      if (writing) return {kDiskFull, static_cast<std::int64_t>(done)};
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return {0, static_cast<std::int64_t>(done)};
}

}  // namespace

IoResult PosixFileSystem::read(FileId f, std::span<std::uint8_t> bytes) {
  return whole(bytes.size(), false,
               [&](std::size_t done) { return ::read(f.handle, bytes.data() + done, bytes.size() - done); });
}

IoResult PosixFileSystem::write(FileId f, std::span<const std::uint8_t> bytes) {
  return whole(bytes.size(), true,
               [&](std::size_t done) { return ::write(f.handle, bytes.data() + done, bytes.size() - done); });
}

IoResult PosixFileSystem::seek(FileId f, std::int64_t position) {
  if (::lseek(f.handle, static_cast<off_t>(position), SEEK_SET) < 0) return {errorCodeOf(errno), 0};
  return {0, position};
}

IoResult PosixFileSystem::size(FileId f) {
  struct stat st {};
  if (::fstat(f.handle, &st) != 0) return {errorCodeOf(errno), 0};
  return {0, static_cast<std::int64_t>(st.st_size)};
}

IoResult PosixFileSystem::close(FileId f) {
  // After EINTR Linux has already released the descriptor, and closing it again could hit one that
  // another open has since been given.
  if (::close(f.handle) != 0 && errno != EINTR) return {errorCodeOf(errno), 0};
  return {0, 0};
}

IoResult PosixFileSystem::erase(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return {errorCodeFor(errno, path), 0};
  return {0, 0};
}

IoResult PosixFileSystem::rename(const std::string& from, const std::string& to) {
  // The error is judged against `to`: ENOENT becomes kPathNotFound when the directory of `to` is
  // missing, and kFileNotFound otherwise, as when `from` is gone.
  if (::rename(from.c_str(), to.c_str()) != 0) return {errorCodeFor(errno, to), 0};
  return {0, 0};
}

IoResult PosixFileSystem::copy(FileId from, FileId to, std::int64_t count) {
  // The kernel moves the bytes when both files allow it; otherwise they go
  // through a buffer.
  std::int64_t done = 0;
  while (done < count) {
    // Null offsets make the call use and advance both files' own positions, as the buffered copy
    // does.
    const ssize_t n = ::copy_file_range(from.handle, nullptr, to.handle, nullptr,
                                        static_cast<std::size_t>(count - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The fallback starts only while no byte has moved, so it can take the full count from
      // unchanged positions.
      if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                        errno == EOPNOTSUPP || errno == EBADF))
        return FileSystem::copy(from, to, count);
      // Errors of a full or read-only target belong to the writing side.
      const bool onWrite = errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EROFS;
      return {errorCodeOf(errno), done, onWrite};
    }
    if (n == 0) break;
    done += n;
  }
  return {0, done};
}

namespace {

// Writes all of text to the descriptor; 0 when done, else the error code.
int writeAll(int fd, std::string_view text) {
  const IoResult r =
      whole(text.size(), true, [&](std::size_t done) { return ::write(fd, text.data() + done, text.size() - done); });
  return r.error;
}

}  // namespace

void StdoutConsole::write(std::string_view text) {
  if (failed_) {
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    (void)writeAll(tty, text);
    ::close(tty);
    return;
  }
  const int error = writeAll(STDOUT_FILENO, text);
  if (error == 0) return;
  // Set before fail, so that text written while the run is ending goes to the terminal instead of
  // failing here again.
  failed_ = true;
  fail(error, Where::writeStandardOutput);
}

}  // namespace kolvard
