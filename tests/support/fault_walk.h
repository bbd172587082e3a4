// The fault walk: a run is made once cleanly, counting the file operations it
// calls, then once more for each of those calls failing with each error code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "support/faulty_files.h"

namespace kolvard::testing {

// run(fault) makes one run over a FaultyFileSystem given that fault (none for
// the clean run), checks it, and returns the calls that file system counted.
// Returns how many faulty runs were made.
template <typename Run>
int walkFaults(std::initializer_list<int> codes, Run run) {
  const std::map<Op, int> totals = run(std::optional<Fault>());
  int walked = 0;
  for (const auto& [op, total] : totals) {
    for (int k = 1; k <= total; ++k) {
      for (int code : codes) {
        SCOPED_TRACE(::testing::Message() << opName(op) << " #" << k << " of " << total << ", error " << code);
        run(std::optional<Fault>(Fault{op, k, code}));
        ++walked;
      }
    }
  }
  return walked;
}

// The text of a run that failed with `code`: what the clean run had shown by
// then (the current line included), then the runtime-error line.
inline void expectEndsWithRuntimeError(const std::string& clean, const std::string& text, int code) {
  static const std::regex errorLine("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  const std::size_t lineStart = text.rfind("Runtime error ");
  ASSERT_NE(lineStart, std::string::npos) << text;
  std::smatch m;
  const std::string tail = text.substr(lineStart);
  ASSERT_TRUE(std::regex_match(tail, m, errorLine)) << tail;
  EXPECT_EQ(std::stoi(m[1]), code);
  EXPECT_EQ(clean.compare(0, lineStart, text, 0, lineStart), 0) << text;
}

}  // namespace kolvard::testing
