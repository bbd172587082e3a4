/*
 * Argument lists run through parseCommandLine with a small rule set, and shown() flattens each
 * outcome, a parsed line or an error, into one string, so a single comparison covers options,
 * values and paths together. Two further tests cover what the table leaves out: parsing without
 * rules, and lookup by name when an option is repeated.
 */
#include "program/command_line.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

// An empty second string marks an option that takes no value; otherwise it names the value in the
// error, as in "--html needs a file".
constexpr OptionRule kRules[] = {{"--json", ""}, {"--html", "a file"}, kHelpOption, kVersionOption};

// "name=value" for each option, then "| path" for each path; or the error.
std::string shown(const ParsedCommandLine& parsed) {
  if (!parsed.line) return "error: " + parsed.error;
  std::string out;
  // Options are shown before paths whatever their order in the arguments: "a.wad --json" gives
  // "--json | a.wad ".
  for (const CommandLine::Option& o : parsed.line->options) out += o.name + (o.value.empty() ? "" : "=" + o.value) + " ";
  for (const std::string& p : parsed.line->paths) out += "| " + p + " ";
  return out;
}

TEST(CommandLine, OptionsValuesPathsAndTheirErrors) {
  const struct {
    std::vector<std::string> arguments;
    const char* parsed;
  } cases[] = {
      {{}, ""},
      {{"a.wad"}, "| a.wad "},
      {{"--json", "a.wad"}, "--json | a.wad "},
      {{"a.wad", "--json"}, "--json | a.wad "},
      {{"--html", "p.html", "a.wad"}, "--html=p.html | a.wad "},
      {{"--html=p.html", "a.wad"}, "--html=p.html | a.wad "},
      {{"--html", "--json"}, "--html=--json "},  // a value may begin with a dash
      {{"--html=a=b"}, "--html=a=b "},
      {{"-"}, "| - "},
      {{"--", "--json", "-x", "--"}, "| --json | -x | -- "},
      {{"--help", "--version"}, "--help --version "},
      {{"--verbose", "a.wad"}, "error: unknown option --verbose"},
      {{"-j"}, "error: unknown option -j"},
      {{"--jso"}, "error: unknown option --jso"},  // no abbreviations
      {{"--json=yes"}, "error: --json takes no value"},
      {{"a.wad", "--html"}, "error: --html needs a file"},
      {{"--html=", "a.wad"}, "error: --html needs a file"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const std::string& a : c.arguments) args += a + " ";
    EXPECT_EQ(shown(parseCommandLine(c.arguments, kRules)), c.parsed) << args;
  }
}

// Without rules even "--" is kept as a path; with rules the first "--" ends the options and is
// dropped.
TEST(CommandLine, WithoutRulesEveryArgumentIsAPath) {
  EXPECT_EQ(shown(parseCommandLine({"--help", "-x", "--", "a"}, {})), "| --help | -x | -- | a ");
}

TEST(CommandLine, TheLastValueCounts) {
  const ParsedCommandLine parsed = parseCommandLine({"--html", "a", "--html=b"}, kRules);
  ASSERT_TRUE(parsed.line);
  EXPECT_EQ(parsed.line->value("--html"), "b");
  // An option not given has an empty value, so has() is what tells its absence.
  EXPECT_EQ(parsed.line->value("--json"), "");
  EXPECT_TRUE(parsed.line->has("--html"));
  EXPECT_FALSE(parsed.line->has("--json"));
}

}  // namespace
}  // namespace kolvard
