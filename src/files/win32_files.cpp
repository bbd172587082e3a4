#include "files/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace kolvard {

namespace {

HANDLE handleOf(FileId f) { return LongToHandle(f.handle); }
FileId idOf(HANDLE h) { return FileId{static_cast<int>(HandleToLong(h))}; }

// Everyone may read, write and erase the files a run opens, as on POSIX,
// except the working copy (openOrCreate).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int lastError() { return errorCodeForWin32(GetLastError()); }

// The status NT gave the last failed call: a file erased while still open
// elsewhere ("delete pending") fails an open with ERROR_ACCESS_DENIED, as a
// file the user may not open does, and only the status tells them apart.
extern "C" __declspec(dllimport) LONG __stdcall RtlGetLastNtStatus();
constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
bool deletePending() { return GetLastError() == ERROR_ACCESS_DENIED && RtlGetLastNtStatus() == kStatusDeletePending; }

// How long a run waiting for the working copy sleeps between its tries.
constexpr DWORD kWaitStepMs = 20;

HANDLE openForAttributes(const std::wstring& path, DWORD extraFlags) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

// The file's identity: volume serial number and file index.
std::optional<std::pair<DWORD, std::uint64_t>> identityOf(const std::wstring& path) {
  const HANDLE h = openForAttributes(path, 0);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::wstring fullPathOf(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return path;
  full.resize(n);
  return full;
}

// Names on Windows' file systems match without regard to case.
std::wstring folded(std::wstring name) {
  if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// The directory entry a path names: its parent directory by identity, so
// that every spelling of the directory meets, and its name, case folded. The
// full path first drops what Windows drops (trailing dots and spaces, "..").
std::wstring entryKey(const std::wstring& path) {
  const std::wstring full = fullPathOf(path);
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L"path " + folded(full);
  const auto parent = identityOf(full.substr(0, slash + 1));
  if (!parent) return L"path " + folded(full);
  return L"entry " + std::to_wstring(parent->first) + L":" + std::to_wstring(parent->second) + L"\\" +
         folded(full.substr(slash + 1));
}

bool isLinkEntry(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FileStatus statusOfHandle(HANDLE h) {
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return {lastError()};
    return {0, FileKind::other, 1};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return {lastError()};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) return {lastError()};
  FileKind kind = FileKind::regular;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) kind = FileKind::link;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) kind = FileKind::directory;
  // A file erased while open keeps no name, as an unlinked POSIX file.
  const std::int64_t links = standard.DeletePending ? 0 : static_cast<std::int64_t>(standard.NumberOfLinks);
  return {0,
          kind,
          links,
          static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
          info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Not named by mingw-w64's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// ReadFile and WriteFile move at most a DWORD's worth per call.
constexpr std::size_t kChunk = 1u << 30;

}  // namespace

int errorCodeForWin32(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case kErrorDiskQuotaExceeded: return kDiskFull;
    case ERROR_WRITE_PROTECT: return kWriteProtected;
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return kDeviceFault;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return kOutOfMemory;
    default: return kAccessDenied;
  }
}

std::string utf8FromWide(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(wide[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::wstring wideFromUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = byte(i);
    std::uint32_t c = b;
    std::size_t length = 1;
    if (b >= 0xC2 && b < 0xE0 && continuation(i + 1)) {
      c = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
      length = 2;
    } else if (b >= 0xE0 && b < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
      c = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      length = c >= 0x800 ? 3 : 1;
    } else if (b >= 0xF0 && b < 0xF5 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      c = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
      length = c >= 0x10000 && c < 0x110000 ? 4 : 1;
    }
    // A byte that starts no sequence stands for the character of its value.
    if (length == 1) c = b;
    if (c >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
    i += length;
  }
  return out;
}

// A file erased while open elsewhere is gone, as an unlinked POSIX file.
bool Win32FileSystem::exists(const std::string& path) {
  return GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::sameFile(const std::string& a, const std::string& b) {
  const std::wstring wa = wideFromUtf8(a), wb = wideFromUtf8(b);
  const auto ia = identityOf(wa), ib = identityOf(wb);
  if (ia && ib) return *ia == *ib;
  return entryKey(wa) == entryKey(wb);
}

OpenResult Win32FileSystem::open(const std::string& path, OpenMode mode) {
  const std::wstring wide = wideFromUtf8(path);
  const DWORD access = mode == OpenMode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && mode == OpenMode::read) {
    // A directory opens for reading on POSIX and fails at the first read;
    // so it does here.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      h = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    else
      SetLastError(ERROR_ACCESS_DENIED);
  }
  if (h == INVALID_HANDLE_VALUE) return {lastError(), {}};
  return {0, idOf(h)};
}

OpenResult Win32FileSystem::create(const std::string& path) {
  const HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {lastError(), {}};
  return {0, idOf(h)};
}

OpenResult Win32FileSystem::createNew(const std::string& path) {
  // A link at the path is an entry like any other: not followed, taken.
  const HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) return {0, idOf(h)};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || deletePending()) return {0, {}, false, true};
  return {errorCodeForWin32(error), {}};
}

OpenResult Win32FileSystem::openOrCreate(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  for (;;) {
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // The link itself was opened, not what it points at; nothing was written.
        CloseHandle(h);
        return {0, {}, true};
      }
      return {0, idOf(h)};
    }
    const DWORD error = GetLastError();
    // Another run holds the file, or erased it and has yet to close it.
    if (error == ERROR_SHARING_VIOLATION || deletePending()) {
      Sleep(kWaitStepMs);
      continue;
    }
    // A junction or directory link is a directory the open refuses.
    if (isLinkEntry(wide)) return {0, {}, true};
    return {errorCodeForWin32(error), {}};
  }
}

OpenResult Win32FileSystem::duplicate(FileId f) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), handleOf(f), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return {lastError(), {}};
  return {0, idOf(copy)};
}

FileStatus Win32FileSystem::status(FileId f) { return statusOfHandle(handleOf(f)); }

FileStatus Win32FileSystem::entryStatus(const std::string& path) {
  const HANDLE h = openForAttributes(wideFromUtf8(path), FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file erased while open elsewhere is on its way out: no entry to use.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || deletePending()) return {};
    return {errorCodeForWin32(error)};
  }
  const FileStatus s = statusOfHandle(h);
  CloseHandle(h);
  return s;
}

IoResult Win32FileSystem::lock(FileId) { return {0, 0}; }

IoResult Win32FileSystem::truncate(FileId f) {
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(handleOf(f), FileEndOfFileInfo, &end, sizeof end)) return {lastError(), 0};
  return {0, 0};
}

IoResult Win32FileSystem::read(FileId f, std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
    DWORD n = 0;
    if (!ReadFile(handleOf(f), bytes.data() + done, want, &n, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      return {errorCodeForWin32(error), static_cast<std::int64_t>(done)};
    }
    if (n == 0) break;
    done += n;
  }
  return {0, static_cast<std::int64_t>(done)};
}

IoResult Win32FileSystem::write(FileId f, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
    DWORD n = 0;
    if (!WriteFile(handleOf(f), bytes.data() + done, want, &n, nullptr))
      return {lastError(), static_cast<std::int64_t>(done)};
    if (n == 0) return {kDiskFull, static_cast<std::int64_t>(done)};
    done += n;
  }
  return {0, static_cast<std::int64_t>(done)};
}

IoResult Win32FileSystem::seek(FileId f, std::int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(handleOf(f), to, nullptr, FILE_BEGIN)) return {lastError(), 0};
  return {0, position};
}

IoResult Win32FileSystem::size(FileId f) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(f), &size)) return {lastError(), 0};
  return {0, static_cast<std::int64_t>(size.QuadPart)};
}

IoResult Win32FileSystem::close(FileId f) {
  if (!CloseHandle(handleOf(f))) return {lastError(), 0};
  return {0, 0};
}

IoResult Win32FileSystem::erase(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  if (DeleteFileW(wide.c_str())) return {0, 0};
  const DWORD error = GetLastError();
  // A directory link or junction goes as a directory does, its target untouched.
  if (isLinkEntry(wide) && RemoveDirectoryW(wide.c_str())) return {0, 0};
  return {errorCodeForWin32(error), 0};
}

IoResult Win32FileSystem::rename(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return {lastError(), 0};
  return {0, 0};
}

void Win32Console::write(std::string_view text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(text.size() - done, kChunk));
    // Nowhere is left to report a console failure.
    if (!WriteFile(out, text.data() + done, want, &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace kolvard
