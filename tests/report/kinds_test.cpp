// Every kind of finding through the text, the JSON and the page: one row of
// the kinds table gives all three, so they agree on every kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>

#include "report/report.h"
#include "report/report_page.h"

namespace kolvard {
namespace {

// What each kind costs the player, as the report grades it.
struct GradeCase {
  FindingKind kind;
  Grade grade;
};
constexpr GradeCase kGrades[] = {
    {FindingKind::sameHexenMap, Grade::stops},       {FindingKind::missingTexture, Grade::stops},
    {FindingKind::missingFlat, Grade::stops},        {FindingKind::missingThing, Grade::stops},
    {FindingKind::exit, Grade::stops},               {FindingKind::stairs, Grade::stops},
    {FindingKind::inertTeleport, Grade::stops},      {FindingKind::inertDoor, Grade::stops},
    {FindingKind::bossSector, Grade::stops},         {FindingKind::keyDoor, Grade::differs},
    {FindingKind::lineSpecial, Grade::differs},      {FindingKind::untranslatedSpecial, Grade::differs},
    {FindingKind::sectorSpecial, Grade::differs},    {FindingKind::wideTag, Grade::differs},
    {FindingKind::reusedLandingId, Grade::differs},  {FindingKind::multiplayerThing, Grade::differs},
    {FindingKind::deathmatchThing, Grade::differs},  {FindingKind::defaultThing, Grade::differs},
    {FindingKind::thingToDefault, Grade::differs},   {FindingKind::scroller, Grade::cosmetic},
    {FindingKind::defaultTexture, Grade::cosmetic},  {FindingKind::defaultFlat, Grade::cosmetic},
};
static_assert(std::size(kGrades) == kFindingKindCount, "a grade for every kind");

TEST(FindingKinds, GradesAsTheTableGivesThem) {
  for (const GradeCase& c : kGrades) {
    SCOPED_TRACE(std::string(findingKey(c.kind)));
    EXPECT_EQ(findingKindInfo(c.kind).grade, c.grade);
  }
}

// One map with a finding of the kind, located at one thing, counting one.
Report oneFinding(FindingKind kind, FixBy by = FixBy::hand) {
  Report report;
  report.source = "SRC.WAD";
  MapFindings map;
  map.marker = "E1M1";
  map.hexenMarker = "MAP01";
  Finding f;
  f.kind = kind;
  f.title = "Title of the finding.";
  f.fix = "Its fix.";
  f.by = by;
  FindingPlace p;
  p.kind = PlaceKind::thing;
  p.thing.index = 3;
  p.thing.type = 2035;
  p.thing.at = {64, 32};
  f.places.push_back(p);
  f.count = 1;
  map.findings.push_back(f);
  report.maps.push_back(map);
  return report;
}

TEST(FindingKinds, EveryKindAgreesInTextJsonAndPage) {
  std::set<std::string> keys, words;
  for (const FindingKindInfo& info : findingKinds()) {
    const std::string key(info.key);
    SCOPED_TRACE(key);
    EXPECT_TRUE(keys.insert(key).second) << "a key of its own";
    EXPECT_TRUE(words.insert(std::string(info.words)).second) << "words of their own";
    const Report report = oneFinding(info.kind);

    // The text: the finding under its grade's heading, and the summary's row
    // in the kind's words.
    const std::string text = reportText(report);
    const std::string heading = "  " + std::string(gradeWords(info.grade)) + ":\r\n  - Title of the finding.\r\n";
    EXPECT_NE(text.find(heading), std::string::npos) << text;
    const std::string row = "    " + std::string(info.words);
    const auto at = text.find("  Summary:\r\n" + row);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at + 12, text.find("\r\n", at + 12) - at - 12);
    EXPECT_TRUE(line.ends_with(" 1")) << line;
    EXPECT_NE(text.find("\r\n  " + std::string(info.words) + " "), std::string::npos) << "in the total";

    // The JSON: its key and grade, and its count under "kinds".
    const auto doc = nlohmann::json::parse(reportJson(report));
    const auto& map = doc["maps"][0];
    EXPECT_EQ(map["findings"][0]["kind"], key);
    EXPECT_EQ(map["findings"][0]["grade"], std::string(gradeKey(info.grade)));
    EXPECT_EQ(map["kinds"], nlohmann::json({{key, 1}}));
    EXPECT_EQ(doc["totalKinds"], nlohmann::json({{key, 1}}));

    // The page: its mark, grade and count, and the mark drawn in the kind's colour.
    const PageModel model = pageModel(report);
    ASSERT_EQ(model.maps.at(0).findings.size(), 1u);
    const PageFinding& page = model.maps[0].findings[0];
    EXPECT_EQ(page.kind, info.mark);
    EXPECT_EQ(page.grade, info.grade);
    EXPECT_EQ(countKinds(model.maps[0]).places[static_cast<std::size_t>(info.mark)], 1);
    const std::string html = renderPage(model);
    const std::string markKey = kindInfo(info.mark).key;
    EXPECT_NE(html.find("<li class=\"finding g-" + std::string(gradeKey(info.grade))), std::string::npos);
    EXPECT_NE(html.find("<span class=\"gr\" title=\"" + std::string(gradeWords(info.grade)) + "\">"),
              std::string::npos);
    if (info.mark != MarkKind::mapWide) {
      EXPECT_NE(html.find("class=\"k-" + markKey + " P"), std::string::npos);
    }

    // --strict: a finding that counts stands.
    EXPECT_TRUE(anythingStands(report));
  }
}

// A finding kolvard-finish fixes waits, folded, on the page; a cosmetic one
// is hidden until everything is shown; a finding that counts nothing does not
// stand for --strict.
TEST(FindingKinds, WhatThePageFoldsAndWhatStands) {
  const std::string fixed = renderPage(pageModel(oneFinding(FindingKind::deathmatchThing, FixBy::finish)));
  EXPECT_NE(fixed.find("<li class=\"finding g-differs fx\""), std::string::npos);
  EXPECT_NE(fixed.find(" P q\" d=\"M64-32h0\"/>"), std::string::npos);
  const std::string cosmetic = renderPage(pageModel(oneFinding(FindingKind::defaultFlat, FixBy::table)));
  EXPECT_NE(cosmetic.find("<li class=\"finding g-cosmetic cos\""), std::string::npos);
  EXPECT_NE(cosmetic.find("id=\"all\""), std::string::npos);
  const std::string open = renderPage(pageModel(oneFinding(FindingKind::exit, FixBy::hand)));
  EXPECT_NE(open.find("<li class=\"finding g-stops\""), std::string::npos);
  EXPECT_EQ(open.find("class=\"waiting\""), std::string::npos);

  Report none = oneFinding(FindingKind::lineSpecial, FixBy::none);
  none.maps[0].findings[0].count = 0;
  EXPECT_FALSE(anythingStands(none));
  EXPECT_NE(reportText(none).find("Summary: nothing to do."), std::string::npos);
}

// Worst first: the text and the JSON list findings by grade.
TEST(FindingKinds, TheTextListsTheWorstFirst) {
  Report report = oneFinding(FindingKind::defaultTexture);
  for (const FindingKind kind : {FindingKind::keyDoor, FindingKind::exit}) {
    Finding f = oneFinding(kind).maps[0].findings[0];
    f.title = std::string(findingKey(kind)) + " finding.";
    report.maps[0].findings.push_back(f);
  }
  // The report sorts what it locates; a hand-made map keeps its order, so sort as it does.
  auto& findings = report.maps[0].findings;
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return findingKindInfo(a.kind).grade < findingKindInfo(b.kind).grade;
  });
  const std::string text = reportText(report);
  const auto stops = text.find("The map cannot be finished"), differs = text.find("It plays differently");
  const auto cosmetic = text.find("Cosmetic:");
  EXPECT_LT(stops, differs);
  EXPECT_LT(differs, cosmetic);
  EXPECT_LT(text.find("exit finding."), text.find("key-door finding."));
}

}  // namespace
}  // namespace kolvard
