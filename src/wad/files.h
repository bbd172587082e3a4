// The file seam: every file operation of a run goes through FileSystem, and
// every failure ends the run through fail().
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace kolvard {

// Error codes the run ends with.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskFull = 101;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDeviceFault = 162;
inline constexpr int kOutOfMemory = 203;

// The operation that failed, shown as "XXXX:XXXX" in the runtime-error line:
// the high half names the file, the low half the operation on it.
enum class Where : std::uint32_t {
  // The user's source, read by the copy.
  openSource = 0x0001'0001,
  readSource = 0x0001'0002,
  closeSource = 0x0001'0003,
  // The working copy.
  createWorkingCopy = 0x0002'0001,
  writeWorkingCopy = 0x0002'0002,
  closeWorkingCopy = 0x0002'0003,
  openInput = 0x0002'0004,
  readInputHeader = 0x0002'0005,
  readInputDirectory = 0x0002'0006,
  readLumpData = 0x0002'0007,
  readRecord = 0x0002'0008,
  writeSector = 0x0002'0009,
  closeInput = 0x0002'000A,
  eraseWorkingCopy = 0x0002'000B,
  sizeInput = 0x0002'000C,
  // The target.
  createTarget = 0x0003'0001,
  writeTargetHeader = 0x0003'0002,
  writeLumpData = 0x0003'0003,
  writeTargetDirectory = 0x0003'0004,
  seekTargetHeader = 0x0003'0005,
  writeFinalHeader = 0x0003'0006,
  closeTarget = 0x0003'0007,
  targetTooLarge = 0x0003'0009,
  // The conversion table file.
  openTables = 0x0004'0001,
  readTables = 0x0004'0002,
  closeTables = 0x0004'0003,
  // Heap blocks.
  allocate = 0x0005'0001,
};

// A failed operation; thrown by fail() and caught only by the driver.
struct RunError {
  int code;
  Where where;
};

[[noreturn]] void fail(int code, Where where);
// "Runtime error NNN at XXXX:XXXX." without the line end.
std::string runtimeErrorText(int code, Where where);

struct FileId {
  int handle = -1;
  bool valid() const { return handle >= 0; }
};

// error 0: done; count: bytes transferred or the value asked for.
struct IoResult {
  int error = 0;
  std::int64_t count = 0;
  bool onWrite = false;  // for copy: the failure was on the writing side
};

struct OpenResult {
  int error = 0;
  FileId file;
};

enum class OpenMode { read, readWrite };

// The host's file operations, as the run needs them. Paths are used as given.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Whether a directory entry of any kind (a dangling link too) has the path.
  virtual bool exists(const std::string& path) = 0;
  // Whether the two paths name the same file (the same resolved path when
  // either does not exist).
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  virtual OpenResult open(const std::string& path, OpenMode mode) = 0;
  // Creates the file, or truncates an existing one, for writing.
  virtual OpenResult create(const std::string& path) = 0;
  // Reads up to bytes.size() bytes; fewer only at the end of the file.
  virtual IoResult read(FileId f, std::span<std::uint8_t> bytes) = 0;
  // Writes all the bytes; a short write is an error.
  virtual IoResult write(FileId f, std::span<const std::uint8_t> bytes) = 0;
  virtual IoResult seek(FileId f, std::int64_t position) = 0;
  virtual IoResult tell(FileId f) = 0;
  virtual IoResult size(FileId f) = 0;
  virtual IoResult close(FileId f) = 0;
  virtual IoResult erase(const std::string& path) = 0;
  // Copies up to count bytes from the current position of `from` to the
  // current position of `to`; both positions advance by the bytes copied,
  // fewer only at the end of `from`.
  virtual IoResult copy(FileId from, FileId to, std::int64_t count);
};

// The standard output: every write is shown at once.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  void line(std::string_view text = {});
};

}  // namespace kolvard
