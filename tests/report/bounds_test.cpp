// The report's output on WADs crafted to make it large (tests/support/
// crafted_wads.h): its places, text, JSON and page grow at most linearly
// with what the source holds. Sizes and counts, never times.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "files/read_only_overlay.h"
#include "report/report.h"
#include "report/report_page.h"
#include "support/crafted_wads.h"
#include "support/fake_files.h"

namespace kolvard {
namespace {

using testing::Bytes;

struct Measured {
  std::int64_t places = 0;          // over every finding of every map
  std::int64_t pointsInside = 0;    // sector places found by a ray cast
  std::size_t distinctGeometries = 0;
  std::size_t text = 0, json = 0, page = 0;
};

Measured measure(const Bytes& source) {
  testing::FakeFileSystem fake;
  fake.files["SRC.WAD"] = source;
  std::ifstream in(std::string(KOLVARD_DATA_DIR) + "/HEXEN.CS", std::ios::binary);
  fake.files["HEXEN.CS"] = Bytes(std::istreambuf_iterator<char>(in), {});
  ReadOnlyOverlay files(fake);
  const Report report = buildReport(files, "SRC.WAD");
  Measured m;
  for (const MapFindings& map : report.maps)
    for (const Finding& f : map.findings) {
      m.places += static_cast<std::int64_t>(f.places.size());
      for (const FindingPlace& p : f.places) m.pointsInside += p.kind == PlaceKind::sector && p.sector.inside;
    }
  std::set<const MapGeometry*> geometries;
  for (const auto& [base, g] : report.geometries) geometries.insert(g.get());
  m.distinctGeometries = geometries.size();
  m.text = reportText(report, true).size();
  m.json = reportJson(report).size();
  m.page = renderPage(pageModel(report)).size();
  return m;
}

// Doubling the shape's size at most doubles each measure (with a margin
// for what every report holds once).
void expectLinear(const Measured& small, const Measured& large) {
  EXPECT_LE(large.places, 2 * small.places + 8);
  EXPECT_LE(large.text, 2 * small.text + 4096);
  EXPECT_LE(large.json, 2 * small.json + 4096);
  EXPECT_LE(large.page, 2 * small.page + 65536);
}

TEST(ReportBounds, ManyMapsOfOneMarkerAreOneFinding) {
  const Measured small = measure(testing::sameMarkerMaps(100)), large = measure(testing::sameMarkerMaps(200));
  expectLinear(small, large);
  EXPECT_EQ(large.places, 200);  // each marker once, in the group's one finding
  EXPECT_LT(large.json, 200u * 1500);
}

TEST(ReportBounds, AStairChainListsItsStepsOnce) {
  const Measured small = measure(testing::stairChain(100, 100)), large = measure(testing::stairChain(200, 200));
  expectLinear(small, large);
  EXPECT_EQ(large.places, 200 + 200);  // the lines, and the steps under the first
}

TEST(ReportBounds, ASectorFacedByManyLinesOnOneVertex) {
  const Measured small = measure(testing::secretFan(4000)), large = measure(testing::secretFan(8000));
  expectLinear(small, large);
  EXPECT_EQ(large.places, 1);
  EXPECT_LT(large.page, 8000u * 40 + 65536);  // its outline: a step or two per line
}

TEST(ReportBounds, EntriesSharingTheirLumpsShareOneGeometry) {
  const Measured one = measure(testing::sharedLumps(1, 2000)), sixteen = measure(testing::sharedLumps(16, 2000));
  EXPECT_EQ(sixteen.distinctGeometries, 1u);
  EXPECT_LE(sixteen.places, 16 * one.places);
  EXPECT_LE(sixteen.json, 16 * one.json + 4096);
  EXPECT_LE(sixteen.page, 16 * one.page + 65536);
}

TEST(ReportBounds, TheRayCastsOfAListingHaveABudgetOfLineTests) {
  const int lines = 20000;
  const Measured m = measure(testing::manyLines(lines));
  EXPECT_GT(m.pointsInside, 0);
  EXPECT_LE(m.pointsInside, kListingLineTests / lines);
}

}  // namespace
}  // namespace kolvard
