// Runs a built program in a directory through the shell, so that a test can
// give it redirections (">&-") as a user would, and keeps what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace kolvard::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `program arguments redirections` in dir; standard output and error go
// to files unless the redirections say otherwise.
inline ProgramResult runProgram(const std::filesystem::path& dir, const std::string& program,
                                const std::string& arguments, const std::string& redirections = "") {
  const std::filesystem::path out = dir / ".stdout", err = dir / ".stderr";
  const std::string command = "cd '" + dir.string() + "' && '" + program + "' " + arguments + " > '" +
                              out.string() + "' 2> '" + err.string() + "' " + redirections;
  const int status = std::system(command.c_str());
  ProgramResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes o = readFile(out), e = readFile(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return r;
}

}  // namespace kolvard::testing
