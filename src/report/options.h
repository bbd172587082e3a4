// kolvard-report's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kolvard {

// kolvard-report --strict exits with this when a finding or warning stands;
// no runtime error has it.
inline constexpr int kFindingsStand = 10;

struct ReportOptions {
  bool json = false;
  bool all = false;     // text lists every place of a finding
  bool strict = false;  // exit kFindingsStand when anything stands
  bool help = false;
  bool version = false;
  std::string html;  // the page to write beside the report, empty for none
  std::string source;
  std::string finished;  // --finished: kolvard-finish's result of the source
};

// The options of the arguments (without the program name), or the reason
// they are wrong. "--" ends the options.
struct ParsedOptions {
  std::optional<ReportOptions> options;
  std::string error;
};
ParsedOptions parseReportOptions(const std::vector<std::string>& arguments);

// "kolvard-report (kolvard) 1.00", the line of --version.
std::string reportVersion();

// The text of --help, lines without their ends.
std::vector<std::string> reportHelp();

}  // namespace kolvard
