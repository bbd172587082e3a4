/*
 * Turns the arguments of kolvard-report into a ReportOptions or an error text, and supplies the
 * texts of --version and --help. The shared command-line parser checks the arguments against the
 * rule table first; its result is then copied field by field, and the rule of exactly one source
 * path is applied last. A failure leaves the options empty and carries the reason in the error
 * string, which is empty on success.
 */
#include "report/options.h"

#include "program/command_line.h"

namespace kolvard {

namespace {

// An empty second string marks a switch, asked below with has(); the others name the value that
// value() fetches. An option added here also needs its copy in parseReportOptions and its line in
// reportHelp.
constexpr OptionRule kReportRules[] = {
    {"--json", ""},   {"--all", ""}, {"--strict", ""}, {"--finished", "the finished_wad"}, {"--html", "a file"},
    kHelpOption,      kVersionOption,
};

}  // namespace

ParsedOptions parseReportOptions(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments, kReportRules);
  if (!parsed.line) return {std::nullopt, parsed.error};
  const CommandLine& line = *parsed.line;
  ReportOptions o;
  o.json = line.has("--json");
  o.all = line.has("--all");
  o.strict = line.has("--strict");
  o.help = line.has(kHelpOption.name);
  o.version = line.has(kVersionOption.name);
  o.finished = line.value("--finished");
  o.html = line.value("--html");
  // Must come before the path checks, so that --help alone succeeds. The source is then still
  // empty, even if a path was given, so callers have to test help and version before using it.
  if (o.help || o.version) return {o, ""};
  if (line.paths.empty()) return {std::nullopt, "no source_wad given"};
  if (line.paths.size() > 1) return {std::nullopt, "more than one source_wad given"};
  o.source = line.paths[0];
  return {o, ""};
}

std::string reportVersion() { return std::string("kolvard-report (kolvard) ") + kVersion; }

std::vector<std::string> reportHelp() {
  return {
      "Usage: kolvard-report [--json] [--all] [--strict] [--finished <finished_wad>]",
      "                      [--html <file>] <source_wad>",
      "",
      "Tells what converting the Heretic PWAD source_wad with kolvard and the",
      "HEXEN.CS of the current directory would lose or leave to do, map by map,",
      "without writing anything but the page of --html.",
      "",
      "  --json     print the findings as one JSON document",
      "  --all      list every place of a finding (the text shows a few)",
      "  --strict   exit with 10 when any finding or warning stands",
      "  --finished <finished_wad>",
      "             report only what still stands in the PWAD kolvard-finish",
      "             made from the conversion of source_wad",
      "  --html <file>",
      "             also write the report as one HTML page: a plan of each map",
      "             with every finding marked on it",
      "  --help     print this help and exit",
      "  --version  print the version and exit",
      "",
      "Exit status: 0 when the report was made (also with findings, unless",
      "--strict), 1 for a wrong command line or a missing source, 10 with",
      "--strict when anything stands, otherwise kolvard's runtime-error code.",
  };
}

}  // namespace kolvard
