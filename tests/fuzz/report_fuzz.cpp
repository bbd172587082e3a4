// kolvard-report on a fuzzed source PWAD: the report is made, written as
// text (a handful and --all), JSON and the page, and each is checked: the
// source unchanged and nothing written, the text in CR LF lines of at most
// 80 columns, the JSON well formed, and every form no larger than a linear
// bound of the source's size (a place is listed once per finding).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "files/read_only_overlay.h"
#include "fuzz_support.h"
#include "page/page.h"
#include "report/report.h"
#include "report/report_page.h"

namespace {

using kolvard::fuzz::Bytes;
using kolvard::fuzz::finding;

void checkText(const std::string& text) {
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) finding("the text does not end its last line with CR LF");
    if (end - from > 80) finding("a text line passes 80 columns");
    if (text.find('\n', from) < end) finding("a bare line feed in the text");
    from = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const Bytes table = kolvard::fuzz::readFile(std::string(KOLVARD_DATA_DIR) + "/HEXEN.CS");
  if (table.empty()) std::abort();
  kolvard::fuzz::enterScratchDirectory();
  kolvard::fuzz::writeFile("HEXEN.CS", table.data(), table.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const Bytes source(data, data + size);
  kolvard::fuzz::writeFile("IN.WAD", data, size);
  kolvard::PosixFileSystem disk;
  kolvard::ReadOnlyOverlay files(disk);
  const kolvard::Report report = kolvard::buildReport(files, "IN.WAD");
  if (kolvard::fuzz::readFile("IN.WAD") != source) finding("the source changed");
  if (fs::exists("target") || fs::exists(kolvard::kWorkingCopy)) finding("the report wrote a file");

  // A map's findings list each place once: the places of the whole report
  // stay within a few per record of the source, and each form within a
  // constant per byte.
  std::size_t places = 0;
  for (const kolvard::MapFindings& m : report.maps)
    for (const kolvard::Finding& f : m.findings) places += f.places.size();
  const std::size_t bound = 64 * 1024 + 4096 * report.maps.size();
  if (places > 4 * size + 1024) finding("more places than the source has records");
  const std::string shortText = kolvard::reportText(report), allText = kolvard::reportText(report, true);
  checkText(shortText);
  checkText(allText);
  const std::string json = kolvard::reportJson(report);
  if (!nlohmann::json::accept(json)) finding("the JSON is not well formed");
  const std::string page = kolvard::renderPage(kolvard::pageModel(report));
  if (page.find("</html>") == std::string::npos) finding("the page is not complete");
  for (const std::string* form : {&allText, &json, &page})
    if (form->size() > 512 * size + bound) finding("an output grows faster than the source");
  return 0;
}
