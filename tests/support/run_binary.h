// Runs a built program in a directory through the shell, so that a test can
// give it redirections (">&-") as a user would, and keeps what it printed.
// On Windows the program is started directly (CreateProcessW) with the
// arguments split as sh splits them; redirections are POSIX only there.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace kolvard::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

#ifdef _WIN32
// The words of an sh command line: blanks separate, single and double quotes
// group (no escapes inside single quotes, none needed by the tests).
inline std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      const std::size_t end = line.find(c, i + 1);
      if (end == std::string::npos) throw std::invalid_argument("unclosed quote in " + line);
      word.append(line, i + 1, end - i - 1);
      i = end;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
inline std::wstring quotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

inline std::wstring wideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// Starts program with the arguments (UTF-8) in dir, its standard output and
// error in the files out and err; returns the process, or nullptr.
inline HANDLE startProgram(const std::filesystem::path& dir, const std::string& program,
                           const std::vector<std::string>& arguments, const std::filesystem::path& out,
                           const std::filesystem::path& err, DWORD flags = 0, DWORD* id = nullptr) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto openOutput = [&](const std::filesystem::path& p) {
    return CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE outFile = openOutput(out), errFile = openOutput(err);
  std::wstring commandLine = quotedArgument(wideOf(program));
  for (const std::string& a : arguments) commandLine += L" " + quotedArgument(wideOf(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outFile;
  startup.hStdError = errFile;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      dir.wstring().c_str(), &startup, &process);
  if (started && id != nullptr) *id = process.dwProcessId;
  CloseHandle(outFile);
  CloseHandle(errFile);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

inline int waitForExit(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}
#endif

// Runs `program arguments redirections` in dir; standard output and error go
// to files unless the redirections say otherwise.
inline ProgramResult runProgram(const std::filesystem::path& dir, const std::string& program,
                                const std::string& arguments, const std::string& redirections = "") {
  const std::filesystem::path out = dir / ".stdout", err = dir / ".stderr";
  ProgramResult r;
#ifdef _WIN32
  if (!redirections.empty()) throw std::invalid_argument("no shell redirections on Windows: " + redirections);
  const HANDLE process = startProgram(dir, program, shellWords(arguments), out, err);
  if (process != nullptr) r.exitCode = waitForExit(process);
#else
  const std::string command = "cd '" + dir.string() + "' && '" + program + "' " + arguments + " > '" +
                              out.string() + "' 2> '" + err.string() + "' " + redirections;
  const int status = std::system(command.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  const Bytes o = readFile(out), e = readFile(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return r;
}

}  // namespace kolvard::testing
