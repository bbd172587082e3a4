// The report as text: 80 columns, CR LF, worst findings first.
#include "report/report.h"

#include <algorithm>
#include <optional>

#include "text/layout.h"

namespace kolvard {

namespace {

// "1 line", "2 lines".
std::string count(std::int64_t n, const char* what) {
  // The singular is for exactly 1, so 0 reads "0 maps". The plural adds an "s", which limits the
  // words it can take.
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

namespace {

// Places a finding shows in the text without --all.
constexpr std::size_t kHandful = 5;

// The kinds of finding, worst grade first, in their order within a grade.
std::vector<FindingKind> kindsWorstFirst() {
  std::vector<FindingKind> kinds;
  for (const FindingKindInfo& k : findingKinds()) kinds.push_back(k.kind);
  // A lower grade value is worse and sorts first. The sort must be stable to keep the order of
  // findingKinds within a grade.
  std::stable_sort(kinds.begin(), kinds.end(), [](FindingKind a, FindingKind b) {
    return findingKindInfo(a).grade < findingKindInfo(b).grade;
  });
  return kinds;
}

// Rows "words  count" of a map's kinds of finding that count.
std::vector<std::vector<std::string>> summaryRows(const FindingCounts& counts) {
  // Kinds with count 0 get no row, so an empty result means that the map has nothing to do, and
  // reportText relies on that.
  std::vector<std::vector<std::string>> rows;
  for (const FindingKind kind : kindsWorstFirst())
    if (const std::int64_t n = counts[static_cast<std::size_t>(kind)]; n != 0)
      rows.push_back({std::string(findingKindInfo(kind).words), std::to_string(n)});
  return rows;
}

// An item with a directory entry is shown by number and name; one without is shown as the table
// has it, as section, name and value.
std::string warningItemText(const WarningItem& item) {
  if (item.entry > 0) return "entry " + std::to_string(item.entry) + " \"" + shownText(item.name) + "\": " + item.what;
  return item.section + " " + shownText(item.name) + "=" + shownText(item.hexen) + " (" + item.what + ")";
}

// Writes the lines of a list of places: a handful, then how many more.
template <typename Item, typename Show>
void appendPlaces(std::string& out, const std::vector<Item>& items, bool all, std::size_t indent, Show show) {
  // Without --all, 8 places show as 5 and a line "and 3 more (--all lists them)". With exactly 5
  // nothing is held back and that line is left out.
  const std::size_t shown = all ? items.size() : std::min(items.size(), kHandful);
  for (std::size_t i = 0; i < shown; ++i) appendWrapped(out, show(items[i]), indent, 4);
  if (shown < items.size())
    appendWrapped(out, "and " + std::to_string(items.size() - shown) + " more (--all lists them)", indent);
}

// The title stands at column 2, its places at 6, and the fix and notes at 4, which sets the places
// apart from the advice for all of them.
void appendFinding(std::string& out, const Finding& f, bool all) {
  appendWrapped(out, "- " + f.title, 2, 2);
  appendPlaces(out, f.places, all, 6, [](const FindingPlace& p) {
    return placeText(p) + (p.fix.empty() ? std::string() : "; fix: " + p.fix);
  });
  // May be empty; the blank before it is then left out too, so the line does not end in a space.
  const std::string by = fixByText(f.by);
  appendWrapped(out, "Fix: " + f.fix + (by.empty() ? "" : " " + by), 4);
  for (const std::string& note : f.notes) appendWrapped(out, "Note: " + note + ".", 4);
}

}  // namespace

// Builds the whole text in memory: the heading, the warnings, each map with its findings and
// summary, then the total. The option all lengthens the lists of places and changes no count.
std::string reportText(const Report& report, bool all) {
  std::string out;
  const std::string defaultTexture = shownText(nameToString(report.defaultTexture));
  const std::string defaultFlat = shownText(nameToString(report.defaultFlat));
  appendWrapped(out, "Conversion report for " + shownText(report.source) +
                         (report.finished.empty() ? "" : ", what still stands in " + shownText(report.finished)),
                0);
  out += kLineEnd;
  if (!report.warnings.empty()) {
    appendWrapped(out, "Warnings:", 0);
    for (const Warning& w : report.warnings) {
      appendWrapped(out, "! " + shownText(w.text), 2);
      appendPlaces(out, w.items, all, 6, warningItemText);
      appendWrapped(out, "To do: " + w.fix, 4);
    }
    out += kLineEnd;
  }
  for (const MapFindings& m : report.maps) {
    appendWrapped(out, "Map " + (m.marker.empty() ? std::string("(lumps before the first map)")
                                                  : shownText(m.marker) + " (becomes " + m.hexenMarker + ")") + ":",
                  0);
    // Worst first, under the heading of each grade.
    std::optional<Grade> grade;
    for (const Finding& f : m.findings) {
      // An empty optional differs from any grade, so the first finding always gets a heading. The
      // findings are not sorted here: they must come grouped by grade, or a heading would appear
      // again.
      if (findingKindInfo(f.kind).grade != grade) {
        grade = findingKindInfo(f.kind).grade;
        appendWrapped(out, std::string(gradeWords(*grade)) + ":", 2);
      }
      appendFinding(out, f, all);
    }
    // Made from the counts, not from the findings listed above, so a map that lists findings with
    // count 0 can still end in "nothing to do".
    const auto rows = summaryRows(kindCounts(m));
    if (rows.empty()) {
      appendWrapped(out, "Summary: nothing to do.", 2);
    } else {
      appendWrapped(out, "Summary:", 2);
      appendTable(out, rows, 4);
    }
    out += kLineEnd;
  }
  // The total: how often each finding stands and in how many maps.
  std::vector<std::vector<std::string>> rows;
  FindingCounts total{}, maps{};
  for (const MapFindings& m : report.maps) {
    const FindingCounts counts = kindCounts(m);
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      total[k] += counts[k];
      // The comparison adds 1 for a map where the kind counts at all. Counts of 3, 0 and 2 in
      // three maps give a total of 5 in 2 maps.
      maps[k] += counts[k] != 0;
    }
  }
  for (const FindingKind kind : kindsWorstFirst()) {
    const auto k = static_cast<std::size_t>(kind);
    if (total[k] != 0)
      rows.push_back({std::string(findingKindInfo(kind).words), std::to_string(total[k]), std::to_string(maps[k])});
  }
  const std::string over = "Total over " + count(static_cast<std::int64_t>(report.maps.size()), "map");
  // Warnings belong to no map and are not in the total, so the sentence points to them when they
  // are all that is left.
  if (rows.empty()) {
    appendWrapped(out, over + ": nothing to do" + (report.warnings.empty() ? "." : " beyond the warnings."), 0);
  } else {
    appendWrapped(out, over + ":", 0);
    // The heading goes in last, because the test for an empty table above would otherwise never
    // hold.
    rows.insert(rows.begin(), {"", "count", "maps"});
    appendTable(out, rows, 2);
  }
  return out;
}
}  // namespace kolvard
