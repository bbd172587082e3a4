#include "page/page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kolvard {

void PrintTo(const PlanView& v, std::ostream* os) { *os << v.x << " " << v.y << " " << v.width << " " << v.height; }

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

PlanSegment seg(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) { return {{x1, y1}, {x2, y2}}; }

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

TEST(PageText, WadBytesBecomeHtmlText) {
  const struct {
    std::string bytes;
    std::string html;
  } cases[] = {
      {"ROCK1", "ROCK1"},
      {"A<B>", "A&lt;B&gt;"},
      {"R&D", "R&amp;D"},
      {"\"'", "&quot;&#39;"},
      {std::string("A\0B", 3), "A?B"},
      {"\t\n\r\x1F", "????"},
      {"\x7F", "?"},
      {"\x80\x9F", "??"},
      {"\xA0", "\xC2\xA0"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"\xFF", "\xC3\xBF"},
      // UTF-8 in a name is two Latin-1 characters, as the console shows it.
      {"\xC3\xA9", "\xC3\x83\xC2\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(htmlText(c.bytes), c.html);
  }
}

TEST(PageText, HostPathsKeepValidUtf8Only) {
  const struct {
    std::string path;
    std::string html;
  } cases[] = {
      {"maps/e1.wad", "maps/e1.wad"},
      {"a<b>&\"'.wad", "a&lt;b&gt;&amp;&quot;&#39;.wad"},
      {"s\xC3\xBC" "d.wad", "s\xC3\xBC" "d.wad"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE9.wad", "?.wad"},           // Latin-1, not UTF-8
      {"\xC0\x80", "??"},              // overlong
      {"\xED\xA0\x80", "???"},         // a surrogate
      {"\xE2\x82", "??"},              // cut short
      {"\xF4\x90\x80\x80", "????"},    // past U+10FFFF
      {"\xC2\x85", "??"},              // a C1 control
      {"a\x01\x7F" "b", "a??b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(htmlPathText(c.path), c.html);
  }
}

TEST(PagePlan, MapYAxisPointsUp) {
  EXPECT_EQ(toDrawing({5, 7}), (PlanPoint{5, -7}));
  EXPECT_EQ(toDrawing({-3, -32768}), (PlanPoint{-3, 32768}));
  // The higher of two lines is drawn nearer the top of the viewBox.
  PageMap map;
  map.lines = {{seg(0, 0, 1000, 0), false}, {seg(0, 500, 1000, 500), false}};
  const PlanView view = planView(map);
  EXPECT_EQ(view.y, -500 - 25);
  EXPECT_THAT(pathData(std::vector{map.lines[1].segment}), "M0-500l1000 0");
}

TEST(PagePlan, ViewBoxFitsLinesAndPlacesWithAMargin) {
  PageMap wide;
  wide.lines = {{seg(0, 0, 1000, 500), false}};
  PageMap withThing = wide;
  withThing.findings.push_back({MarkKind::reusedLandingId, "landing", "", {{PlaceSubject::thing, 0, PlanPoint{2000, -100}, "", ""}}});
  PageMap withSector = wide;
  PlanArea area;
  area.box = {{-1000, 0}, {0, 300}};
  withSector.findings.push_back({MarkKind::clearedSectorSpecial, "", "", {{PlaceSubject::sector, 0, area, "", ""}}});
  PageMap thin;
  thin.lines = {{seg(0, 0, 0, 1000), true}};
  PageMap tiny;
  tiny.lines = {{seg(10, 10, 20, 20), false}};
  const struct {
    const char* name;
    const PageMap& map;
    PlanView view;
  } cases[] = {
      {"lines", wide, {-25, -525, 1050, 550}},
      {"a thing outside the lines", withThing, {-50, -550, 2100, 700}},
      {"a sector box", withSector, {-1050, -550, 2100, 600}},
      {"a line without width", thin, {-57, -1025, 114, 1050}},
      {"smaller than the least extent", tiny, {-25, -55, 80, 80}},
      {"nothing", PageMap{}, {-40, -40, 80, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planView(c.map), c.view);
  }
}

TEST(PagePlan, PathDataJoinsSegmentsThatMeet) {
  const struct {
    const char* name;
    std::vector<PlanSegment> segments;
    std::string data;
  } cases[] = {
      {"none", {}, ""},
      {"one", {seg(0, 0, 10, 0)}, "M0 0l10 0"},
      {"chained, then apart", {seg(0, 0, 10, 0), seg(10, 0, 10, 10), seg(0, 20, 5, 20)}, "M0 0l10 0 0-10M0-20l5 0"},
      {"a line drawn the other way", {seg(0, 0, 10, 0), seg(20, 0, 10, 0)}, "M0 0l10 0 10 0"},
      {"negative coordinates", {seg(-32768, -32768, 32767, 32767)}, "M-32768 32768l65535-65535"},
      {"a point", {seg(5, 5, 5, 5)}, "M5-5l0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathData(c.segments), c.data);
  }
}

TEST(PagePlan, OutlinesCloseInAnyOrderAndDirection) {
  const struct {
    const char* name;
    std::vector<PlanSegment> outline;
    std::string data;
  } cases[] = {
      {"a square, mixed", {seg(0, 0, 64, 0), seg(64, 64, 0, 64), seg(64, 0, 64, 64), seg(0, 0, 0, 64)},
       "M0 0l64 0 0-64-64 0 0 64z"},
      {"a square with a hole",
       {seg(0, 0, 64, 0), seg(64, 0, 64, 64), seg(64, 64, 0, 64), seg(0, 64, 0, 0), seg(16, 16, 16, 32),
        seg(16, 32, 32, 32), seg(32, 32, 16, 16)},
       "M0 0l64 0 0-64-64 0 0 64zM16-16l0-16 16 0-16 16z"},
      {"open", {seg(0, 0, 10, 0), seg(10, 0, 10, 10)}, "M0 0l10 0 0-10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outlineData(c.outline), c.data);
  }
}

// A map with findings of each way a place can be drawn.
PageMap findingsMap() {
  PageMap map;
  map.marker = "E1M1";
  map.hexenMarker = "MAP01";
  for (std::int32_t i = 0; i < 8; ++i) map.lines.push_back({seg(i * 64, 0, i * 64 + 64, 0), i % 2 == 1});
  map.findings.push_back({MarkKind::exit, "special 11", "",
                          {{PlaceSubject::line, 3, map.lines[3].segment, "", "give line 3 special 74"},
                           {PlaceSubject::line, 99, std::monostate{}, "no vertexes", ""}}});
  PlanArea area;
  area.box = {{0, 0}, {64, 64}};
  map.findings.push_back({MarkKind::clearedSectorSpecial, "sector special 9", "count it",
                          {{PlaceSubject::sector, 0, area, "", ""}, {PlaceSubject::sector, 1, area, "", ""}}});
  PageFinding texture{MarkKind::defaultTexture, "ODDTEX", "add ODDTEX", {}};
  for (std::size_t i = 0; i < 5; ++i)
    texture.places.push_back({PlaceSubject::side, static_cast<std::int64_t>(i), map.lines[i].segment, "", ""});
  map.findings.push_back(texture);
  map.findings.push_back({MarkKind::defaultTexture, "NOPLACE", "", {{PlaceSubject::side, 7, std::monostate{}, "", ""}}});
  map.findings.push_back({MarkKind::mapWide, "E1M1 and E2M1 both become MAP01", "", {}});
  map.findings.push_back({MarkKind::reusedLandingId, "landing id 1 used again", "", {{PlaceSubject::thing, 4, PlanPoint{1, 2}, "", ""}}});
  // Stairs: the line counts, its step sector is drawn but not counted.
  map.findings.push_back({MarkKind::stairs, "special 7", "", {{PlaceSubject::line, 2, map.lines[2].segment, "", ""},
                                                             {PlaceSubject::sector, 0, area, "", "sector special 26"}},
                          "", {}, 1});
  return map;
}

TEST(PageCounts, PlacesAndMarksPerKind) {
  const KindCounts counts = countKinds(findingsMap());
  const struct {
    MarkKind kind;
    std::int64_t places, marks;
  } cases[] = {
      {MarkKind::exit, 2, 1},                  // the place without vertexes is listed only
      {MarkKind::clearedSectorSpecial, 2, 2},  // a mark each
      {MarkKind::defaultTexture, 6, 1},        // one mark for the drawn finding, none for the other
      {MarkKind::mapWide, 1, 0},               // a finding without places counts once
      {MarkKind::reusedLandingId, 1, 1},
      {MarkKind::stairs, 1, 2},                // as the finding counts, with a mark per place
      {MarkKind::keyDoor, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kindInfo(c.kind).key);
    EXPECT_EQ(counts.places[static_cast<std::size_t>(c.kind)], c.places);
    EXPECT_EQ(counts.marks[static_cast<std::size_t>(c.kind)], c.marks);
  }
}

TEST(PageRender, EveryMarkHasItsListEntryAndLink) {
  PageModel model;
  model.source = "src.wad";
  model.maps = {findingsMap(), findingsMap()};
  const std::string page = renderPage(model);
  const std::vector<std::string> marks = matches(page, "<path id=\"(m[0-9]+-[0-9]+)\"");
  const std::vector<std::string> entries = matches(page, "<li[^>]* id=\"(f[0-9]+-[0-9]+)\"");
  const std::vector<std::string> links = matches(page, "href=\"#(m[0-9]+-[0-9]+)\"");
  ASSERT_EQ(marks.size(), 14u);  // 7 per map: exit, two sectors, a texture, a landing, stairs and step
  const std::set<std::string> markSet(marks.begin(), marks.end());
  EXPECT_EQ(markSet.size(), marks.size());
  std::set<std::string> entrySet, linkSet(links.begin(), links.end());
  for (const std::string& e : entries) entrySet.insert("m" + e.substr(1));
  EXPECT_EQ(entrySet, markSet);
  EXPECT_EQ(linkSet, markSet);
  // The exit place without vertexes is listed without a link.
  EXPECT_THAT(page, HasSubstr("<li>line 99 no vertexes</li>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"#m0-0\">line 3</a><div class=\"fix\">give line 3 special 74</div>"));
  // The summary links each map to its section.
  for (const char* id : {"map0", "map1"}) {
    EXPECT_THAT(page, HasSubstr(std::string("href=\"#") + id + "\""));
    EXPECT_THAT(page, HasSubstr(std::string("<section class=\"map\" id=\"") + id + "\""));
  }
}

TEST(PageRender, LinesWithoutMarksAreTwoPathsWhateverTheirNumber) {
  PageModel model;
  PageMap map;
  for (std::int32_t i = 0; i < 1000; ++i) map.lines.push_back({seg(i, 0, i, 100), i % 3 == 0});
  model.maps.push_back(map);
  const std::string page = renderPage(model);
  EXPECT_EQ(occurrences(page, "<path"), 2u);
  EXPECT_EQ(occurrences(page, "<path class=\"one\""), 1u);
  EXPECT_EQ(occurrences(page, "<path class=\"two\""), 1u);
  // Each line costs its own integers in the path, nothing more.
  PageModel twice = model;
  for (std::int32_t i = 0; i < 1000; ++i) twice.maps[0].lines.push_back({seg(i, 200, i, 300), i % 3 == 0});
  EXPECT_LE(renderPage(twice).size() - page.size(), 1000u * 16);
}

TEST(PageRender, EveryWadTextIsEscaped) {
  const std::string evil = "<x&\"'>\xE9\x01";
  const std::string shown = "&lt;x&amp;&quot;&#39;&gt;\xC3\xA9?";
  PageModel model;
  model.source = evil;
  model.defaultTexture = evil;
  model.defaultFlat = evil;
  model.warnings = {{evil, evil}};
  PageMap map = findingsMap();
  map.marker = evil;
  map.hexenMarker = evil;
  for (PageFinding& f : map.findings) {
    f.title = evil;
    f.fix = evil;
    f.fixBy = evil;
    f.notes = {evil};
    for (Place& p : f.places) {
      p.detail = evil;
      p.fix = evil;
    }
  }
  model.maps.push_back(map);
  const std::string page = renderPage(model);
  EXPECT_THAT(page, Not(HasSubstr("<x")));
  EXPECT_THAT(page, Not(HasSubstr("\x01")));
  // Two defaults, marker and Hexen marker (each in the table and the
  // heading), seven titles and seven fixes, who fixes and a note of each
  // finding, and the details and fixes of the seven places listed one by one.
  EXPECT_EQ(occurrences(page, shown), 2u + 4 + 14 + 14 + 14);
  // The source is a host path, where 0xE9 is not UTF-8: title, table, and
  // the warning's text and fix, which here name nothing but the source.
  EXPECT_EQ(occurrences(page, "&lt;x&amp;&quot;&#39;&gt;??"), 4u);
}

TEST(PageRender, WarningsShowTheSourceAsAHostPath) {
  // The source's UTF-8 stays UTF-8 in a warning; the WAD names round it are
  // bytes, so 0xE9 there is shown as U+00E9.
  PageModel model;
  model.source = "maps/caf\xC3\xA9.wad";
  model.warnings = {{"maps/caf\xC3\xA9.wad is an IWAD; lump \xE9 and maps/caf\xC3\xA9.wad again.", "fix maps/caf\xC3\xA9.wad"}};
  const std::string page = renderPage(model);
  EXPECT_THAT(page, HasSubstr("<b>maps/caf\xC3\xA9.wad is an IWAD; lump \xC3\xA9 and maps/caf\xC3\xA9.wad again.</b>"));
  EXPECT_THAT(page, HasSubstr("<div class=\"fix\">fix maps/caf\xC3\xA9.wad</div>"));
  EXPECT_THAT(page, Not(HasSubstr("caf\xC3\x83")));
}

TEST(PageRender, NoExternalReference) {
  PageModel model;
  model.source = "http://example.com/x.wad";
  model.maps.push_back(findingsMap());
  model.maps[0].findings[0].title = "see https://example.com";
  const std::string page = renderPage(model);
  // Texts may hold such words; no attribute or style value may.
  EXPECT_TRUE(matches(page, "(?:src|href|action|data)\\s*=\\s*\"((?:https?:|//|file:)[^\"]*)\"").empty());
  EXPECT_THAT(page, Not(HasSubstr("url(")));
  EXPECT_THAT(page, Not(HasSubstr("@import")));
  for (const std::string& href : matches(page, "href=\"([^\"]*)\"")) EXPECT_EQ(href.substr(0, 1), "#") << href;
  EXPECT_THAT(page, Not(HasSubstr(" src=")));
  EXPECT_THAT(page, HasSubstr("default-src 'none'"));
}

}  // namespace
}  // namespace kolvard
