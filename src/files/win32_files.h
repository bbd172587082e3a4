// The Win32 backend of the file seam and the standard output: the same
// operations as the POSIX backend, with Windows' own means (wide-character
// paths, share modes, volume serial and file index).
#pragma once

#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard {

// Maps a Win32 error (GetLastError) to the run's error code.
int errorCodeForWin32(unsigned long error);

// UTF-16 of the command line and the host's calls to the UTF-8 the run keeps
// its paths in, and back. A lone surrogate, which a Windows name may hold,
// passes both ways as its three-byte form, so every name round-trips.
std::string utf8FromWide(const std::wstring& wide);
std::wstring wideFromUtf8(const std::string& text);

class Win32FileSystem : public FileSystem {
 public:
  bool exists(const std::string& path) override;
  // By volume serial number and file index when both exist, so that every
  // spelling (case, separators, short names) and hard link meets; else by
  // the parent directory's identity and the name, case folded.
  bool sameFile(const std::string& a, const std::string& b) override;
  OpenResult open(const std::string& path, OpenMode mode) override;
  OpenResult create(const std::string& path) override;
  OpenResult createNew(const std::string& path) override;
  // Opens with no sharing but deletion, so no other process reads or writes
  // the file while this handle or a duplicate lives: that is the lock. Waits
  // while another process holds the file so, or while a file erased by
  // another run still waits for its last handle to close. A symbolic link or
  // junction at the path is reported in `link`, never followed.
  OpenResult openOrCreate(const std::string& path) override;
  OpenResult duplicate(FileId f) override;
  FileStatus status(FileId f) override;
  FileStatus entryStatus(const std::string& path) override;
  // The share mode of openOrCreate already keeps every other process out.
  IoResult lock(FileId f) override;
  IoResult truncate(FileId f) override;
  IoResult read(FileId f, std::span<std::uint8_t> bytes) override;
  IoResult write(FileId f, std::span<const std::uint8_t> bytes) override;
  IoResult seek(FileId f, std::int64_t position) override;
  IoResult size(FileId f) override;
  IoResult close(FileId f) override;
  IoResult erase(const std::string& path) override;
  IoResult rename(const std::string& from, const std::string& to) override;
};

// Writes to the standard output handle as bytes (WriteFile): no text-mode
// translation, so the CR LF line ends and every byte reach it as on POSIX.
class Win32Console final : public Console {
 public:
  void write(std::string_view text) override;
};

}  // namespace kolvard
