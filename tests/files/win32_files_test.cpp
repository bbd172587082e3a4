// The Win32 backend's own pieces: the UTF-16 to UTF-8 round trip of names
// and the host error table.
#include "files/win32_files.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace kolvard {
namespace {

TEST(Win32Names, EveryUtf16NameRoundTrips) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"in.wad", "in.wad"},
      {L"\u043a\u0430\u0440\u0442\u0430.wad", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.wad"},
      {L"\u5730\u56fe", "\xE5\x9C\xB0\xE5\x9B\xBE"},
      {std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDDFA)}, "\xF0\x9F\x97\xBA"},
      // A lone surrogate, which NTFS names may hold, as its three bytes.
      {std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}, "a\xED\xA0\x80" "b"},
      {std::wstring{static_cast<wchar_t>(0xDC00)}, "\xED\xB0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
  }
  // A byte that starts no UTF-8 sequence stands for the character of its value.
  EXPECT_EQ(wideFromUtf8("\xE9t\xE9"), (std::wstring{static_cast<wchar_t>(0xE9), L't', static_cast<wchar_t>(0xE9)}));
}

TEST(Win32Errors, MapToTheRunsCodes) {
  const struct {
    unsigned long error;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},    {ERROR_PATH_NOT_FOUND, 3},  {ERROR_INVALID_NAME, 3},   {ERROR_BAD_NETPATH, 3},
      {ERROR_DIRECTORY, 3},         {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5}, {ERROR_SHARING_VIOLATION, 5},
      {ERROR_LOCK_VIOLATION, 5},    {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_DISK_FULL, 101},  {ERROR_FILE_TOO_LARGE, 101},
      {1295, 101},                  {ERROR_WRITE_PROTECT, 150}, {ERROR_CRC, 162},          {ERROR_READ_FAULT, 162},
      {ERROR_WRITE_FAULT, 162},     {ERROR_GEN_FAILURE, 162},   {ERROR_IO_DEVICE, 162},    {ERROR_NOT_ENOUGH_MEMORY, 203},
      {ERROR_OUTOFMEMORY, 203},     {ERROR_INVALID_FUNCTION, 5}, {ERROR_NOT_SUPPORTED, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(errorCodeForWin32(c.error), c.code) << c.error;
}

}  // namespace
}  // namespace kolvard
