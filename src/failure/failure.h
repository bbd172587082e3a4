// The one way a run fails: an error code and the operation that failed,
// thrown by fail() and turned into the runtime-error line by the runner.
#pragma once

#include <cstdint>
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
// The program's own faults, which no input should reach: a value out of its
// range (std::out_of_range, std::range_error), an arithmetic overflow
// (std::overflow_error, std::underflow_error), and any other exception.
inline constexpr int kRangeCheck = 201;
inline constexpr int kArithmeticOverflow = 215;
inline constexpr int kUnhandledException = 217;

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
  removeAtWorkingCopyName = 0x0002'000D,
  statusWorkingCopy = 0x0002'000E,
  lockWorkingCopy = 0x0002'000F,
  truncateWorkingCopy = 0x0002'0010,
  unlockWorkingCopy = 0x0002'0011,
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
  // Heap blocks, and the program's own faults of kRangeCheck,
  // kArithmeticOverflow and kUnhandledException.
  allocate = 0x0005'0001,
  rangeCheck = 0x0005'0002,
  arithmetic = 0x0005'0003,
  unhandledException = 0x0005'0004,
  // kolvard-finish: the Heretic source, read whole map lumps at a time.
  openFinishSource = 0x0006'0001,
  sizeFinishSource = 0x0006'0002,
  seekFinishSource = 0x0006'0003,
  readFinishSource = 0x0006'0004,
  closeFinishSource = 0x0006'0005,
  // kolvard-finish: the converted PWAD.
  openConverted = 0x0007'0001,
  sizeConverted = 0x0007'0002,
  seekConverted = 0x0007'0003,
  readConverted = 0x0007'0004,
  closeConverted = 0x0007'0005,
  // kolvard-finish: the finished PWAD, written under a temporary name and
  // renamed over the finished path when complete.
  createFinished = 0x0008'0001,
  writeFinished = 0x0008'0002,
  closeFinished = 0x0008'0003,
  renameFinished = 0x0008'0004,
  // kolvard-report --finished: the finished PWAD, read whole map lumps at a time.
  openReportFinished = 0x0009'0001,
  sizeReportFinished = 0x0009'0002,
  seekReportFinished = 0x0009'0003,
  readReportFinished = 0x0009'0004,
  closeReportFinished = 0x0009'0005,
  // kolvard-report --html: the page.
  createPage = 0x000A'0001,
  writePage = 0x000A'0002,
  closePage = 0x000A'0003,
  renamePage = 0x000A'0004,
  // Every program: the standard output (the console).
  writeStandardOutput = 0x000B'0001,
};

// A failed operation; thrown by fail() and caught only by the runner.
struct RunError {
  int code;
  Where where;
};

[[noreturn]] void fail(int code, Where where);
// "Runtime error NNN at XXXX:XXXX." without the line end.
std::string runtimeErrorText(int code, Where where);

// The failure the exception being handled stands for: a RunError itself; a
// lack of memory (std::bad_alloc, std::length_error) kOutOfMemory; every
// other exception, of the standard library or not, the fault of its kind.
// Only within a catch block.
RunError currentFailure();

// Runs work; a failed operation, a lack of memory or any other exception
// ends it, and showLine gets the runtime-error line. Returns 0 or the error
// code.
template <typename Work, typename ShowLine>
int runEndingOnFailure(Work work, ShowLine showLine) {
  RunError error{};
  try {
    work();
    return 0;
  } catch (...) {
    error = currentFailure();
  }
  showLine(runtimeErrorText(error.code, error.where));
  return error.code;
}

}  // namespace kolvard
