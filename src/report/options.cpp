#include "report/options.h"

#include <algorithm>

namespace kolvard {

ParsedOptions parseReportOptions(const std::vector<std::string>& arguments) {
  ReportOptions o;
  std::vector<std::string> paths;
  bool optionsEnded = false, finishedNext = false, htmlNext = false;
  for (const std::string& a : arguments) {
    if (finishedNext) {
      o.finished = a;
      finishedNext = false;
    } else if (htmlNext) {
      o.html = a;
      htmlNext = false;
    } else if (optionsEnded || a == "-" || !a.starts_with("-")) {
      paths.push_back(a);
    } else if (a == "--html") {
      htmlNext = true;
    } else if (a.starts_with("--html=")) {
      o.html = a.substr(7);
      if (o.html.empty()) return {std::nullopt, "--html needs a file"};
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--finished") {
      finishedNext = true;
    } else if (a.starts_with("--finished=")) {
      o.finished = a.substr(11);
    } else {
      return {std::nullopt, "unknown option " + a};
    }
  }
  if (htmlNext) return {std::nullopt, "--html needs a file"};
  if (o.help || o.version) return {o, ""};
  if (finishedNext || (o.finished.empty() && std::find(arguments.begin(), arguments.end(), "--finished=") != arguments.end()))
    return {std::nullopt, "--finished needs the finished_wad"};
  if (paths.empty()) return {std::nullopt, "no source_wad given"};
  if (paths.size() > 1) return {std::nullopt, "more than one source_wad given"};
  o.source = paths[0];
  return {o, ""};
}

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
