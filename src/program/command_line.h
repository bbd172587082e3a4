// The command line of every program: one parser for the options and the
// paths, and one version for all three programs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kolvard {

// The version every program shows: in kolvard's banner, kolvard-finish's
// banner and kolvard-report --version.
inline constexpr const char* kVersion = "1.00";

// One option a program takes: its name ("--json") and, for an option with a
// value, what the value is called where it is missing ("a file"); empty for
// a switch.
struct OptionRule {
  std::string_view name;
  std::string_view value;
};

// The options every companion takes beside its own.
inline constexpr OptionRule kHelpOption{"--help", ""};
inline constexpr OptionRule kVersionOption{"--version", ""};

struct CommandLine {
  struct Option {
    std::string name;
    std::string value;  // empty for a switch
  };
  std::vector<Option> options;     // in the order given
  std::vector<std::string> paths;  // every argument that is no option

  bool has(std::string_view name) const;
  // The value of the last such option, empty when not given.
  std::string value(std::string_view name) const;
};

// The command line, or why it is wrong ("unknown option --verbose", "--html
// needs a file"). An argument starting with "-" is an option, "-" alone a
// path; "--" ends the options, so every argument after it is a path. An
// option with a value takes the next argument or the text after "=", which
// may not be empty. No rules at all: every argument is a path, as kolvard
// takes its two.
struct ParsedCommandLine {
  std::optional<CommandLine> line;
  std::string error;
};
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionRule> rules);

}  // namespace kolvard
