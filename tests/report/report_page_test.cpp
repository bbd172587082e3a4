/*
 * Runs the report command on an in-memory disk with one fixture map and the default table, then
 * searches the HTML page it writes with regular expressions and plain string finds. The command
 * reads its input through a read-only overlay and writes the page through the file system passed
 * as its last argument, so both ends can be checked on the same fake disk. The tests cover a page
 * that succeeds, page names that are refused, and a page whose writing fails at one step after
 * another. Each test case builds its disk anew, so no files carry over between cases.
 */
#include "report/report_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "files/read_only_overlay.h"
#include "report/report.h"
#include "support/fake_files.h"
#include "support/fault_walk.h"
#include "support/scratch.h"
#include "page/fixture_map.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::fixture;
using testing::kOddTexture;

using testing::defaultTable;

// Returned by value, so a test can also compare its used disk with a fresh one to prove that
// nothing changed.
testing::FakeFileSystem fakeFiles() {
  testing::FakeFileSystem fake;
  fake.files["SRC.WAD"] = fixture();
  fake.files["HEXEN.CS"] = defaultTable();
  return fake;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Mark {
  std::string kind, shape, d;
};

// The page's marks by id ("m0-3").
std::map<std::string, Mark> marksOf(const std::string& page) {
  std::map<std::string, Mark> out;
  // The shape's classes, then " q" where the mark waits for Show everything.
  static const std::regex mark("<path id=\"(m[0-9]+-[0-9]+)\" class=\"k-([a-z]+) ([A-Z ]+?)( q)?\" d=\"([^\"]*)\"/>");
  // The pattern must match a whole path tag; one with its attributes in another order is skipped
  // and shows up later as a missing mark. Group 4, the waiting flag, is dropped: class "k-exit L G
  // q" gives kind "exit" and shape "L G".
  for (auto it = std::sregex_iterator(page.begin(), page.end(), mark); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = {(*it)[2], (*it)[3], (*it)[5]};
  return out;
}

// The list entry of a mark, from its opening tag to its end.
std::string entryOf(const std::string& page, const std::string& markId) {
  // Mark "m0-3" belongs to the entry with id "f0-3". The closing quote in the search keeps it from
  // finding "f0-31".
  const std::size_t id = page.find(" id=\"f" + markId.substr(1) + "\"");
  if (id == std::string::npos) return {};
  // The id sits inside the opening tag, so the search runs backwards to the tag's start.
  const std::size_t at = page.rfind("<li", id);
  return page.substr(at, page.find("</li>", at) - at);
}

// The id of the mark whose list entry links "line 8" (or "thing 1", ...).
std::string markNamed(const std::string& page, const std::string& name) {
  const std::regex link("<a href=\"#(m[0-9]+-[0-9]+)\">" + name + "</a>");
  std::smatch m;
  return std::regex_search(page, m, link) ? m[1].str() : std::string();
}

TEST(ReportPage, MarksEveryLocatedFindingOnTheSourcePlan) {
  testing::FakeFileSystem fake = fakeFiles();
  ReadOnlyOverlay files(fake);
  testing::CapturedConsole withPage, without;
  ASSERT_EQ(runReport(files, withPage, {"--html", "page.html", "SRC.WAD"}, &fake), 0) << withPage.text();
  ASSERT_EQ(runReport(files, without, {"SRC.WAD"}, &fake), 0);
  EXPECT_EQ(withPage.text(), without.text());  // the page is written beside the same report
  ASSERT_TRUE(fake.files.contains("page.html"));
  const std::string page = text(fake.files["page.html"]);
  EXPECT_EQ(fake.files["SRC.WAD"], fixture());

  const std::map<std::string, Mark> marks = marksOf(page);
  const struct {
    const char* name;
    const char* kind;
    const char* shape;
    const char* d;       // the place in drawing space: map y negated
    const char* says;    // in its list entry
  } cases[] = {
      {"line 8", "exit", "L", "M256-100l0-100", "(256,100)-(256,200) special 11 tag 0"},
      {"line 9", "keydoor", "L", "M512-200l256 0", "(512,200)-(768,200) special 26"},
      {"sector 1", "cleared", "A", "M768 0l0-512 512 0 0 512-512 0z", "tag 3"},
      {"thing 1", "multiplayer", "P", "M300-300h0", "type 66 at (300,300)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = markNamed(page, c.name);
    // These two assertions end the test before marks.at could throw on an id that isn't there.
    ASSERT_FALSE(id.empty()) << page;
    ASSERT_TRUE(marks.contains(id));
    EXPECT_EQ(marks.at(id).kind, c.kind);
    EXPECT_EQ(marks.at(id).shape, c.shape);
    EXPECT_EQ(marks.at(id).d, c.d);
    EXPECT_NE(entryOf(page, id).find(c.says), std::string::npos) << entryOf(page, id);
  }
  // Fixes and who makes them, as the text report gives them.
  EXPECT_NE(page.find("Teleport_EndGame"), std::string::npos);
  EXPECT_NE(page.find("Door_LockedRaise"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"by\">kolvard-finish makes this fix.</div>"), std::string::npos);
  // The odd texture: one grouped mark on line 0, its name escaped.
  std::string texture;
  for (const auto& [id, m] : marks)
    if (m.kind == "deftexture") texture = id;
  ASSERT_FALSE(texture.empty());
  EXPECT_EQ(marks.at(texture).shape, "L G");
  EXPECT_EQ(marks.at(texture).d, "M0 0l0-512");
  EXPECT_NE(entryOf(page, texture).find("A&lt;B&amp;&quot;&#39;\xC3\xA9?"), std::string::npos) << entryOf(page, texture);
  EXPECT_EQ(page.find(kOddTexture), std::string::npos);
  // The line with a vertex outside VERTEXES: listed, not drawn, and not in
  // the plan's lines either.
  EXPECT_NE(page.find("<li>line 10"), std::string::npos);
  // Its entry is plain text without a link, so the lookup by link comes back empty.
  EXPECT_TRUE(markNamed(page, "line 10").empty());
  const std::size_t one = page.find("<path class=\"one\" d=\"");
  ASSERT_NE(one, std::string::npos);
  // The opening text up to the path data is 21 characters long; searching from there finds the
  // quote that closes the data.
  const std::string oneSided = page.substr(one, page.find('"', one + 21) - one);
  EXPECT_EQ(std::count(oneSided.begin(), oneSided.end(), 'M'), 3);  // two rooms and the exit switch
}

TEST(ReportPage, NeverOverwritesWhatTheReportReads) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"--html", "SRC.WAD", "SRC.WAD"}, "kolvard-report: the page SRC.WAD would overwrite the source_wad.\r\n"},
      {{"--html=SRC.WAD", "SRC.WAD"}, "kolvard-report: the page SRC.WAD would overwrite the source_wad.\r\n"},
      {{"--html", "HEXEN.CS", "SRC.WAD"}, "kolvard-report: the page HEXEN.CS would overwrite the table HEXEN.CS.\r\n"},
      {{"--html", "$TMPWAD$.WAD", "SRC.WAD"},
       "kolvard-report: the page $TMPWAD$.WAD would overwrite kolvard's working copy $TMPWAD$.WAD.\r\n"},
      {{"--html=$TMPWAD$.WAD", "SRC.WAD"},
       "kolvard-report: the page $TMPWAD$.WAD would overwrite kolvard's working copy $TMPWAD$.WAD.\r\n"},
      {{"--html", "SRC.WAD"}, "kolvard-report: no source_wad given\r\n"},
      {{"SRC.WAD", "--html"}, "kolvard-report: --html needs a file\r\n"},
      {{"--html=", "SRC.WAD"}, "kolvard-report: --html needs a file\r\n"},
  };
  // The option takes the next argument as its file, so "--html SRC.WAD" alone leaves no source.
  // $TMPWAD$.WAD is not on the fake disk, so that name is refused even though no such file exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    testing::FakeFileSystem fake = fakeFiles();
    ReadOnlyOverlay files(fake);
    testing::CapturedConsole console;
    EXPECT_EQ(runReport(files, console, c.arguments, &fake), 1);
    EXPECT_TRUE(console.text().starts_with(c.says)) << console.text();
    // Comparing the whole disk catches a changed file as well as a new one.
    EXPECT_EQ(fake.files, fakeFiles().files);
  }
}

TEST(ReportPage, AFailedPageEndsTheRunBeforeTheReport) {
  const int walked = testing::walkFaults({kDiskFull, kAccessDenied}, [](const std::optional<testing::Fault>& fault) {
    testing::FakeFileSystem fake = fakeFiles();
    const std::string old = "the page of an earlier run";
    fake.files["page.html"] = Bytes(old.begin(), old.end());
    ReadOnlyOverlay files(fake);
    // Only the page goes through the faulty layer; the overlay reads the fake directly, so a fault
    // can't hit the report's own reading.
    testing::FaultyFileSystem pages(fake, fault);
    testing::CapturedConsole console;
    const int code = runReport(files, console, {"--html", "page.html", "SRC.WAD"}, &pages);
    if (fault) {
      EXPECT_EQ(code, fault->code);
      // The last branch takes the remaining step, close. A full disk during write thus gives
      // "Runtime error 101 at 000A:0002."
      const char* where = fault->op == testing::Op::create  ? "000A:0001"
                          : fault->op == testing::Op::write  ? "000A:0002"
                          : fault->op == testing::Op::rename ? "000A:0004"
                                                             : "000A:0003";
      EXPECT_EQ(console.text(), "Runtime error " + std::string(fault->code == kDiskFull ? "101" : "005") + " at " +
                                    where + ".\r\n");
      EXPECT_EQ(text(fake.files["page.html"]), old);  // the old page stands, and no temporary file
      // The source, the table and the old page; a leftover temporary file would make four.
      EXPECT_EQ(fake.files.size(), 3u);
    } else {
      EXPECT_TRUE(text(fake.files["page.html"]).starts_with("<!DOCTYPE html>"));
      EXPECT_EQ(fake.files.size(), 3u);
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(console.text().starts_with("Conversion report for SRC.WAD\r\n"));
    }
    EXPECT_EQ(fake.files["SRC.WAD"], fixture());
    return pages.calls;
  });
  // Four steps times two codes gives eight. The lower bound keeps the test from passing when the
  // walk injects too few faults.
  EXPECT_GE(walked, 8);  // create, write, close and rename, with two codes each
}

}  // namespace
}  // namespace kolvard
