// Files and scratch directories for tests that work on real files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/wad_builder.h"

namespace kolvard::testing {

inline Bytes readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void writeText(const std::filesystem::path& p, const std::string& s) { writeFile(p, Bytes(s.begin(), s.end())); }

#ifdef KOLVARD_DATA_DIR
// The bundled default table, for test programs built with the data folder.
inline Bytes defaultTable() { return readFile(std::filesystem::path(KOLVARD_DATA_DIR) / "HEXEN.CS"); }
#endif

// Whether the test can make symbolic links: mingw-w64's std::filesystem
// makes none on Windows, and wine's CreateSymbolicLinkW makes nothing either.
#ifdef _WIN32
inline constexpr bool kSymbolicLinks = false;
#else
inline constexpr bool kSymbolicLinks = true;
#endif
inline constexpr const char* kNoSymbolicLinks = "no symbolic links on this host (Windows under wine)";

// A fresh directory under /tmp (the user's temporary folder on Windows),
// removed with everything in it at the end; with `enter`, also the current
// directory meanwhile.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(bool enter = false) {
#ifdef _WIN32
    std::random_device seed;
    for (int attempt = 0;; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("kolvard-test-" + std::to_string(seed()));
      if (std::filesystem::create_directory(path_)) break;
      if (attempt == 100) throw std::runtime_error("no scratch directory");
    }
#else
    char pattern[] = "/tmp/kolvard-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
#endif
    if (enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDirectory() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

}  // namespace kolvard::testing
