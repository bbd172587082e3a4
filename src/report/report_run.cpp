// kolvard-report's command line: options, refusals, the page, the output.
#include "report/report.h"
#include "report/report_page.h"

#include "program/program.h"
#include "report/options.h"

namespace kolvard {

namespace {

// Whether the page would overwrite none of the files the report reads (the
// source, the table, the finished PWAD); says so when it would.
bool checkPagePath(FileSystem& files, Console& console, const std::string& page, const ReportRequest& request) {
  // Also kolvard's working copy, which a run in this directory may hold.
  const std::pair<std::string, const char*> read[] = {{request.source, "the source_wad"},
                                                      {kTableFileName, "the table HEXEN.CS"},
                                                      {request.finished, "the finished_wad"},
                                                      {kWorkingCopy, "kolvard's working copy $TMPWAD$.WAD"}};
  for (const auto& [path, what] : read) {
    if (!path.empty() && files.sameFile(page, path)) {
      refuse(console, "kolvard-report: the page " + page + " would overwrite " + what + ".");
      return false;
    }
  }
  return true;
}

}  // namespace

int runReport(FileSystem& files, Console& console, const std::vector<std::string>& arguments, FileSystem* pages) {
  const ParsedOptions parsed = parseReportOptions(arguments);
  if (!parsed.options) {
    refuse(console, "kolvard-report: " + parsed.error);
    console.line(reportHelp().front());
    console.line("Try 'kolvard-report --help' for more.");
    return kRefused;
  }
  const ReportOptions& o = *parsed.options;
  if (o.help) {
    for (const std::string& line : reportHelp()) console.line(line);
    return 0;
  }
  if (o.version) {
    console.line(reportVersion());
    return 0;
  }
  const std::string source = normalisePath(o.source);
  if (!checkSourceExists(files, console, source)) return kRefused;
  const std::string finished = o.finished.empty() ? std::string() : normalisePath(o.finished);
  if (!finished.empty() && !files.exists(finished)) return refuse(console, "Your finished pwad does not exist.");
  FileSystem& pageFiles = pages != nullptr ? *pages : files;
  if (!o.html.empty() && !checkPagePath(pageFiles, console, o.html, {source, finished})) return kRefused;
  bool stands = false;
  std::string refusal;
  const int code = runOnConsole(console, [&] {
    const Report report = buildReport(files, ReportRequest{source, finished}, refusal);
    if (!refusal.empty()) return;
    // The page first: a failure to write it ends the run before any report.
    if (!o.html.empty()) writePage(pageFiles, o.html, report);
    if (o.json) writeReportJson(report, [&console](std::string_view piece) { console.write(piece); });
    else console.write(reportText(report, o.all));
    stands = anythingStands(report);
  });
  if (code == 0 && !refusal.empty()) return refuse(console, refusal);
  return code == 0 && o.strict && stands ? kFindingsStand : code;
}
}  // namespace kolvard
