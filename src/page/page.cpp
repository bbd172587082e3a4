/*
 * Builds a complete HTML report as one string from a PageModel. The page opens with a summary
 * (facts, warnings, a table of maps), then has a section per map with a legend, an SVG plan and a
 * list of findings. PageWriter appends to one buffer in document order, so the order of its calls
 * is the order of the page. Counts per kind are worked out in its constructor. Mark ids are worked
 * out at the start of each map's section, because the plan and the list both read them to link to
 * each other.
 */
#include "page/page.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "page/page_assets.h"
#include "page/page_geometry.h"
#include "text/text.h"

namespace kolvard {

namespace {

// Indexed by the numeric value of MarkKind, so a new kind needs its row at the matching position.
// The key becomes part of CSS class names and of the data-kind attribute, and the legend is
// written without escaping, so both must stay plain text. The closing flag is markEach: true gives
// each anchored place its own mark, false gives the whole finding one shared mark.
constexpr KindInfo kKinds[kMarkKindCount] = {
    {"exit", "exit", KindShape::line, "#00a24a", true},
    {"keydoor", "key door made unlocked", KindShape::line, "#ff8800", true},
    {"untranslated", "untranslated special", KindShape::line, "#e0201b", true},
    {"special", "special acting otherwise", KindShape::line, "#d4006a", true},
    {"teleport", "inert teleport", KindShape::line, "#9b30ff", true},
    {"door", "inert door", KindShape::line, "#a0522d", true},
    {"stairs", "stairs", KindShape::line, "#4b5dff", true},
    {"scroller", "wall scroller", KindShape::line, "#00b5cc", true},
    {"widetag", "wide tag", KindShape::line, "#ff1493", true},
    {"cleared", "cleared sector special", KindShape::area, "#1e78ff", true},
    {"boss", "boss-death sector", KindShape::area, "#c8102e", true},
    {"multiplayer", "multiplayer thing made dormant", KindShape::point, "#ff6f00", true},
    {"deathmatch", "thing left out of deathmatch", KindShape::point, "#c79100", true},
    {"landing", "landing id used again", KindShape::point, "#8a2be2", true},
    {"defthing", "thing taking the default", KindShape::point, "#e8112d", true},
    {"todefault", "thing mapped to the default", KindShape::point, "#b0306a", true},
    {"missthing", "thing Hexen lacks", KindShape::point, "#2e8b57", true},
    {"deftexture", "texture taking the default", KindShape::line, "#b3a000", false},
    {"misstexture", "texture Hexen lacks", KindShape::line, "#6b8e23", false},
    {"defflat", "flat taking the default", KindShape::area, "#c9a400", false},
    {"missflat", "flat Hexen lacks", KindShape::area, "#5f9e3a", false},
    {"limit", "what Hexen cannot do", KindShape::line, "#7a7a7a", false},
    {"map", "map-wide", KindShape::none, "#555555", false},
};

// A row left out would stand as an empty one at the end.
constexpr bool everyKindHasRow() {
  // Rows missing from the initializer are value-initialized, so their pointers are null and the
  // static_assert below stops the build. Two swapped rows would pass, since the order itself can't
  // be tested here.
  for (const KindInfo& k : kKinds)
    if (k.key == nullptr || k.legend == nullptr || k.colour == nullptr) return false;
  return true;
}
static_assert(everyKindHasRow(), "one row per MarkKind, in its order");

// Indices of a grouped finding's places listed before "and N more".
constexpr std::size_t kListedGroupPlaces = 12;
// Places of a finding listed open; more start folded.
constexpr std::size_t kUnfoldedPlaces = 10;

// Appends in place, so numbers can go straight into the page buffer between pieces of markup.
void appendInt(std::string& out, std::int64_t value) { out += std::to_string(value); }


// The CSS class of a mark's shape, from what it is drawn on.
const char* shapeClass(const PlanAnchor& anchor) {
  // The last return also takes an anchor that holds nothing. Marks are opened only for places that
  // passed drawn(), so that case never reaches the plan.
  if (std::holds_alternative<PlanArea>(anchor)) return "A";
  if (std::holds_alternative<PlanPoint>(anchor)) return "P";
  return "L";
}

const char* shapeClass(KindShape shape) {
  // This overload serves the legend and list swatches, which show the shape from the kind's table
  // row. A mark on the plan takes its letter from its own anchor instead, so the two can differ
  // within one kind.
  switch (shape) {
    case KindShape::line:
      return "L";
    case KindShape::area:
      return "A";
    case KindShape::point:
      return "P";
    case KindShape::none:
      break;
  }
  return "N";
}

// An anchor holding monostate has no position on the plan. This test decides which places get a
// mark id, and with it which list entries become links.
bool drawn(const PlanAnchor& anchor) { return !std::holds_alternative<std::monostate>(anchor); }

std::string swatch(MarkKind kind) {
  const KindInfo& info = kindInfo(kind);
  // The colour comes from the k-<key> rule that render() writes for each kind, so a swatch and its
  // marks can't drift apart.
  return std::string("<span class=\"sw ") + shapeClass(info.shape) + " k-" + info.key + "\"></span>";
}

std::string plural(std::int64_t n, const char* noun) {
  // Only n == 1 stays singular: 0 gives "0 lines", 3 gives "3 sidedefs", and a noun already ending
  // in s takes "es". The noun must not be empty, because its last character is read.
  std::string out = std::to_string(n) + " " + noun;
  if (n != 1) out += noun[std::char_traits<char>::length(noun) - 1] == 's' ? "es" : "s";
  return out;
}

// The noun of a finding's places when all are of one subject.
std::string placeCount(const PageFinding& f) {
  // Without places there is no first subject to read, so the text is empty. One differing subject
  // is enough for the neutral noun: two lines and a sector read "3 places", three lines read "3
  // lines".
  if (f.places.empty()) return {};
  const PlaceSubject subject = f.places.front().subject;
  for (const Place& p : f.places)
    if (p.subject != subject) return plural(static_cast<std::int64_t>(f.places.size()), "place");
  return plural(static_cast<std::int64_t>(f.places.size()), subjectName(subject));
}

// Cosmetic findings and those kolvard-finish fixes wait until the page is
// asked to show everything.
bool quiet(const PageFinding& f) { return f.grade == Grade::cosmetic || f.finishFixes; }

std::string placeName(const Place& p) {
  // The map as a whole has no index worth showing, so the number is left out.
  if (p.subject == PlaceSubject::map) return "the map";
  return std::string(subjectName(p.subject)) + " " + std::to_string(p.index);
}

class PageWriter {
 public:
  // Only a reference to the model is kept, so the model must outlive the writer. counts_ gets one
  // entry per map in the model's order and is later read by the same map index.
  explicit PageWriter(const PageModel& model) : model_(model) {
    for (const PageMap& map : model.maps) counts_.push_back(countKinds(map));
  }

  std::string render() {
    // Meant to run once per writer: it moves the buffer out at the end, and the map sections
    // append to markIds_ on the way.
    out_ += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
    // Nothing on the page may reach the network or the file system.
    out_ += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out_ += "<title>kolvard-report: " + htmlPathText(model_.source) + "</title>\n<style>\n";
    out_ += kPageStyle;
    // One colour rule and two visibility rules per kind. The visibility selectors name three
    // classes against the colour rule's one, and they act on a whole plan through a single on- or
    // off- class on its svg element.
    for (const KindInfo& k : kKinds) {
      const std::string key = k.key;
      out_ += ".k-" + key + "{color:" + k.colour + "}\n";
      // The legend hides a kind's marks, or shows a grouped kind's.
      out_ += ".plan.off-" + key + " .k-" + key + "{visibility:hidden}\n";
      out_ += ".plan.on-" + key + " .k-" + key + "{visibility:visible;pointer-events:auto}\n";
    }
    // Follows the generated rules because CSS lets the later of two equally specific rules win, so
    // this part can override them.
    out_ += kPageStyleLast;
    out_ += "</style></head>\n<body>\n";
    summary();
    // Maps must be visited in index order: each section appends its ids to markIds_ and then reads
    // them back at its own index.
    for (std::size_t m = 0; m < model_.maps.size(); ++m) mapSection(m);
    out_ += "<script>\n";
    out_ += kPageScript;
    out_ += "</script>\n</body></html>\n";
    // A member isn't moved implicitly on return, so without std::move the whole page would be
    // copied.
    return std::move(out_);
  }

 private:
  void summary() {
    out_ += "<header id=\"summary\">\n<h1>Conversion report</h1>\n<table class=\"facts\">\n";
    out_ += "<tr><th>Source</th><td>" + htmlPathText(model_.source) + "</td></tr>\n";
    if (!model_.finished.empty())
      out_ += "<tr><th>Findings still standing in</th><td>" + htmlPathText(model_.finished) + "</td></tr>\n";
    out_ += "<tr><th>Table defaults</th><td>texture <code>" + htmlText(model_.defaultTexture) +
            "</code>, flat <code>" + htmlText(model_.defaultFlat) + "</code>, thing " +
            std::to_string(model_.defaultThing) + "</td></tr>\n</table>\n";
    out_ += "<h2>Warnings</h2>\n";
    if (model_.warnings.empty()) {
      out_ += "<p id=\"warnings\">No warnings.</p>\n";
    } else {
      out_ += "<ul id=\"warnings\">\n";
      for (const PageWarning& w : model_.warnings) {
        // Both the text and the fix may quote the source path, so both go through namingSource()
        // rather than plain htmlText().
        out_ += "<li><b>" + namingSource(w.text) + "</b>";
        if (!w.fix.empty()) out_ += "<div class=\"fix\">" + namingSource(w.fix) + "</div>";
        out_ += "</li>\n";
      }
      out_ += "</ul>\n";
    }
    mapTable();
    out_ += "<p class=\"showall\"><label><input type=\"checkbox\" id=\"all\"> Show everything: also cosmetic "
            "findings, and the places of those kolvard-finish fixes (folded until then)</label></p>\n";
    out_ += "</header>\n";
  }

  void mapTable() {
    out_ += "<h2>Maps</h2>\n";
    if (model_.maps.empty()) {
      out_ += "<p>The source holds no map.</p>\n";
      return;
    }
    // The totals are summed before any markup is written, because they decide which columns the
    // table has.
    KindCounts total;
    std::int64_t totalLines = 0;
    for (std::size_t m = 0; m < model_.maps.size(); ++m) {
      for (std::size_t k = 0; k < kMarkKindCount; ++k) total.places[k] += counts_[m].places[k];
      totalLines += static_cast<std::int64_t>(model_.maps[m].lines.size());
    }
    // Only kinds with a nonzero total get a column. Counts are never negative, so a zero total
    // means zero in every map and dropping the column loses nothing.
    std::vector<std::size_t> columns;
    for (std::size_t k = 0; k < kMarkKindCount; ++k)
      if (total.places[k] != 0) columns.push_back(k);
    out_ += "<table id=\"maps\">\n<thead><tr><th>Map</th><th>Hexen</th><th>Lines</th>";
    for (std::size_t k : columns)
      out_ += "<th>" + swatch(static_cast<MarkKind>(k)) + kKinds[k].legend + "</th>";
    out_ += "<th>Findings</th></tr></thead>\n<tbody>\n";
    // Shared by the map rows and the footer, so their cells line up with the same columns. A zero
    // is left as a blank cell, while the closing sum is written even when it is 0.
    auto row = [&](const KindCounts& counts) {
      std::int64_t all = 0;
      for (std::size_t k : columns) {
        all += counts.places[k];
        out_ += "<td>";
        if (counts.places[k] != 0) appendInt(out_, counts.places[k]);
        out_ += "</td>";
      }
      out_ += "<td>";
      appendInt(out_, all);
      out_ += "</td></tr>\n";
    };
    for (std::size_t m = 0; m < model_.maps.size(); ++m) {
      const PageMap& map = model_.maps[m];
      // The link uses the map's index, matching the id that mapSection() writes, so two maps with
      // the same marker still get separate targets.
      out_ += "<tr><td><a href=\"#map" + std::to_string(m) + "\">" + htmlText(map.marker) + "</a></td><td>" +
              htmlText(map.hexenMarker) + "</td><td>" + std::to_string(map.lines.size()) + "</td>";
      row(counts_[m]);
    }
    out_ += "</tbody>\n<tfoot><tr><td>All</td><td></td><td>" + std::to_string(totalLines) + "</td>";
    row(total);
    out_ += "</tfoot></table>\n";
  }

  void legend(const KindCounts& counts) {
    out_ += "<ul class=\"legend\">";
    out_ += "<li><span class=\"sw L one\"></span>one-sided line</li>";
    out_ += "<li><span class=\"sw L two\"></span>two-sided line</li>";
    for (std::size_t k = 0; k < kMarkKindCount; ++k) {
      // Kinds with no places in this map are left out, unlike the table of maps, where a kind
      // found in any map has a column.
      if (counts.places[k] == 0) continue;
      // A kind without a shape has nothing to show or hide, so its entry lacks the toggle class
      // and data-kind. Grouped kinds start with the "off" class, in step with their marks being
      // hidden at first.
      if (kKinds[k].shape == KindShape::none)
        out_ += "<li>";
      else
        out_ += std::string("<li class=\"tg") + (kKinds[k].markEach ? "" : " off") + "\" data-kind=\"" + kKinds[k].key +
                "\">";
      out_ += swatch(static_cast<MarkKind>(k)) + kKinds[k].legend + " <span class=\"n\">";
      appendInt(out_, counts.places[k]);
      out_ += "</span></li>";
    }
    out_ += "</ul>\n";
  }

  // The plan: two paths for the lines, then the marks.
  void plan(std::size_t m) {
    const PageMap& map = model_.maps[m];
    // The four numbers of the view become the viewBox in the order SVG requires: x, y, width,
    // height.
    const PlanView view = planView(map);
    out_ += "<svg class=\"plan\" id=\"plan" + std::to_string(m) + "\" viewBox=\"";
    appendInt(out_, view.x);
    out_ += ' ';
    appendInt(out_, view.y);
    out_ += ' ';
    appendInt(out_, view.width);
    out_ += ' ';
    appendInt(out_, view.height);
    out_ += "\" preserveAspectRatio=\"xMidYMid meet\" role=\"img\">\n";
    // The lines are sorted into two lists so that each sort is a single path element, however many
    // lines the map has. SVG paints in document order, so one-sided lines end up over two-sided
    // ones.
    std::vector<PlanSegment> one, two;
    for (const PlanLine& l : map.lines) (l.twoSided ? two : one).push_back(l.segment);
    out_ += "<path class=\"two\" d=\"" + pathData(two) + "\"/>\n";
    out_ += "<path class=\"one\" d=\"" + pathData(one) + "\"/>\n";
    out_ += "<g class=\"marks\">\n";
    // Each layer takes two passes over the findings, grouped marks first, so within a layer the
    // single marks are painted on top.
    for (KindShape layer : {KindShape::area, KindShape::line, KindShape::point}) {
      marks(m, layer, false);
      marks(m, layer, true);
    }
    out_ += "</g></svg>\n";
  }

  static KindShape anchorShape(const PlanAnchor& anchor) {
    if (std::holds_alternative<PlanArea>(anchor)) return KindShape::area;
    if (std::holds_alternative<PlanPoint>(anchor)) return KindShape::point;
    if (std::holds_alternative<PlanSegment>(anchor)) return KindShape::line;
    // An empty anchor gives none, which is not among the layers plan() asks for, so it matches no
    // pass.
    return KindShape::none;
  }

  // Sectors below lines below things; in each layer the grouped marks (class
  // G, hidden until shown) below the marks of single places.
  // Mark ids are "m<map>-<n>", n counting the map's marks in list order; the
  // list entry of mark n is "f<map>-<n>". The layers draw in another order,
  // so the ids are handed out by markIds() first.
  void marks(std::size_t m, KindShape layer, bool each) {
    const PageMap& map = model_.maps[m];
    const std::vector<std::vector<std::int64_t>>& ids = markIds_[m];
    for (std::size_t f = 0; f < map.findings.size(); ++f) {
      const PageFinding& finding = map.findings[f];
      const KindInfo& info = kindInfo(finding.kind);
      // Both kinds of marks share this loop; a finding belongs to exactly one of the two passes of
      // a layer.
      if (info.markEach != each) continue;
      if (each) {
        for (std::size_t p = 0; p < finding.places.size(); ++p) {
          const Place& place = finding.places[p];
          // The layer follows the place's anchor, not the kind's table shape, so one finding's
          // marks may be spread over several layers.
          if (ids[f][p] < 0 || anchorShape(place.anchor) != layer) continue;
          openMark(m, ids[f][p], info, std::string(shapeClass(place.anchor)) + (quiet(finding) ? " q" : ""));
          appendAnchor(out_, place.anchor);
          out_ += "\"/>\n";
        }
      } else if (ids[f].front() >= 0) {
        // One mark of every anchored place; it goes in the layer of its first.
        const auto first = std::find_if(finding.places.begin(), finding.places.end(),
                                        [](const Place& p) { return drawn(p.anchor); });
        // An id of 0 or more means markIds() found a drawn place, so first never points past the
        // end here. If the first anchored place is a sector and a later one a line, the whole mark
        // still goes in the area layer.
        if (anchorShape(first->anchor) != layer) continue;
        openMark(m, ids[f].front(), info, std::string(shapeClass(first->anchor)) + " G" + (quiet(finding) ? " q" : ""));
        // A line or sector named twice (two fields of one sidedef, a floor
        // and a ceiling) is drawn once.
        std::set<std::tuple<int, std::int64_t, std::int64_t, std::int64_t, std::int64_t>> drawnAnchors;
        // The shared path element collects the shapes of the finding's distinct anchors in its one
        // d attribute, so they show, hide and link as a unit.
        for (const Place& place : finding.places)
          if (drawnAnchors.insert(anchorKey(place)).second) appendAnchor(out_, place.anchor, true);
        out_ += "\"/>\n";
      }
    }
  }

  // Leaves the d attribute open. The caller must append path data and then close both the
  // attribute and the element.
  void openMark(std::size_t m, std::int64_t id, const KindInfo& info, const std::string& shape) {
    out_ += "<path id=\"m" + std::to_string(m) + "-";
    appendInt(out_, id);
    out_ += "\" class=\"k-";
    out_ += info.key;
    out_ += ' ';
    out_ += shape;
    out_ += "\" d=\"";
  }

  // For each finding, the mark id of each place (markEach) or of the whole
  // finding (front()), -1 where nothing is drawn.
  void markIds(std::size_t m) {
    const PageMap& map = model_.maps[m];
    std::vector<std::vector<std::int64_t>> ids;
    // The counter runs through all of the map's findings. For example, a markEach finding with
    // three places, the second without an anchor, gets 0, -1, 1; a grouped finding after it gets
    // 2, or -1 if none of its places has an anchor.
    std::int64_t next = 0;
    for (const PageFinding& finding : map.findings) {
      // A grouped finding ends up with exactly one entry even without places, so front() is valid
      // for it. A markEach finding without places ends up with none, so front() must not be called
      // there.
      std::vector<std::int64_t> each;
      if (kindInfo(finding.kind).markEach) {
        for (const Place& p : finding.places) each.push_back(drawn(p.anchor) ? next++ : -1);
      } else {
        const bool any =
            std::any_of(finding.places.begin(), finding.places.end(), [](const Place& p) { return drawn(p.anchor); });
        each.push_back(any ? next++ : -1);
      }
      ids.push_back(std::move(each));
    }
    // Appending puts the ids at index m only if this runs once per map, in map order.
    markIds_.push_back(std::move(ids));
  }

  void findingList(std::size_t m) {
    const PageMap& map = model_.maps[m];
    const std::string mapId = std::to_string(m);
    const std::vector<std::vector<std::int64_t>>& ids = markIds_[m];
    out_ += "<div class=\"side\"><h3>Findings</h3>\n";
    if (map.findings.empty()) {
      out_ += "<p>Nothing to do in this map.</p></div>\n";
      return;
    }
    // Counts findings, not places, with the same test that puts the "q" class on their marks.
    const auto waiting = std::count_if(map.findings.begin(), map.findings.end(), quiet);
    if (waiting != 0)
      out_ += "<p class=\"waiting\">" + plural(waiting, "finding") +
              " cosmetic or fixed by kolvard-finish, folded or hidden: Show everything (at the top) opens them.</p>\n";
    out_ += "<ol class=\"findings\">\n";
    for (std::size_t f = 0; f < map.findings.size(); ++f) {
      const PageFinding& finding = map.findings[f];
      const bool each = kindInfo(finding.kind).markEach;
      // The grade gives one class, while "cos" and "fx" are added separately, so a cosmetic
      // finding that kolvard-finish also fixes carries both.
      out_ += "<li class=\"finding g-" + std::string(gradeKey(finding.grade)) +
              (finding.grade == Grade::cosmetic ? " cos" : "") + (finding.finishFixes ? " fx" : "") + "\"";
      // The test of each comes first because ids[f] may be empty for a markEach finding. Those
      // findings carry their ids on the places instead.
      if (!each && ids[f].front() >= 0) {
        out_ += " id=\"f" + mapId + "-";
        appendInt(out_, ids[f].front());
        out_ += '"';
      }
      out_ += "><div class=\"head\"><span class=\"gr\" title=\"" + std::string(gradeWords(finding.grade)) + "\">" +
              std::string(gradeKey(finding.grade)) + "</span>" + swatch(finding.kind);
      // The title links to the shared mark. A grouped finding without a drawn place keeps a plain
      // title, since a link would have no target.
      if (!each && ids[f].front() >= 0) {
        out_ += "<a href=\"#m" + mapId + "-";
        appendInt(out_, ids[f].front());
        out_ += "\"><b>" + htmlText(finding.title) + "</b></a>";
      } else {
        out_ += "<b>" + htmlText(finding.title) + "</b>";
      }
      if (!finding.places.empty()) out_ += " <span class=\"n\">" + placeCount(finding) + "</span>";
      if (!finding.fix.empty()) out_ += "<div class=\"fix\">" + htmlText(finding.fix) + "</div>";
      if (!finding.fixBy.empty()) out_ += "<div class=\"by\">" + htmlText(finding.fixBy) + "</div>";
      for (const std::string& note : finding.notes) out_ += "<div class=\"note\">" + htmlText(note) + "</div>";
      out_ += "</div>";
      // The choice has to match markIds(): placeList() expects one id per place, while a grouped
      // finding has just one id for all of them.
      if (each)
        placeList(mapId, finding, ids[f]);
      else
        groupedPlaces(finding);
      out_ += "</li>\n";
    }
    out_ += "</ol></div>\n";
  }

  void placeList(const std::string& mapId, const PageFinding& finding, const std::vector<std::int64_t>& ids) {
    if (finding.places.empty()) return;
    // A long list starts folded: the browser then lays it out only when opened.
    const bool folded = finding.places.size() > kUnfoldedPlaces;
    // Ten places are listed open; from eleven on, the list sits inside a details element whose
    // summary gives the count, such as "all 11 lines".
    if (folded) out_ += "<details><summary>all " + placeCount(finding) + "</summary>";
    out_ += "<ul class=\"places\">";
    for (std::size_t p = 0; p < finding.places.size(); ++p) {
      const Place& place = finding.places[p];
      // The entry's own id and its link differ only in the leading letter, f for the list and m
      // for the plan. A place without an anchor is still listed, but as plain text.
      if (ids[p] >= 0) {
        const std::string id = mapId + "-" + std::to_string(ids[p]);
        out_ += "<li id=\"f" + id + "\"><a href=\"#m" + id + "\">" + placeName(place) + "</a>";
      } else {
        out_ += "<li>" + placeName(place);
      }
      if (!place.detail.empty()) out_ += " " + htmlText(place.detail);
      if (!place.fix.empty()) out_ += "<div class=\"fix\">" + htmlText(place.fix) + "</div>";
      out_ += "</li>";
    }
    out_ += "</ul>";
    if (folded) out_ += "</details>";
  }

  void groupedPlaces(const PageFinding& finding) {
    if (finding.places.empty()) return;
    out_ += "<div class=\"idx\">";
    // With 15 places, 12 are named and the text ends in "and 3 more"; with 12 or fewer, all are
    // named and the ending is left out.
    const std::size_t shown = std::min(finding.places.size(), kListedGroupPlaces);
    for (std::size_t p = 0; p < shown; ++p) {
      if (p != 0) out_ += ", ";
      out_ += placeName(finding.places[p]);
    }
    if (shown < finding.places.size()) out_ += " and " + std::to_string(finding.places.size() - shown) + " more";
    out_ += "</div>";
  }

  void mapSection(std::size_t m) {
    const PageMap& map = model_.maps[m];
    const std::string id = std::to_string(m);
    // Must come before plan() and findingList(), which both read markIds_[m].
    markIds(m);
    out_ += "<section class=\"map\" id=\"map" + id + "\">\n<h2>" + htmlText(map.marker) +
            " <span class=\"to\">becomes " + htmlText(map.hexenMarker) + "</span> <a class=\"up\" href=\"#summary\">"
            "summary</a></h2>\n";
    legend(counts_[m]);
    out_ += "<div class=\"row\"><div class=\"planbox\">\n";
    plan(m);
    out_ += "<div class=\"info\" id=\"info" + id +
            "\">Point at a mark or a finding. Wheel: zoom, drag: move, double click: whole map. Click a legend entry to show or hide its marks.</div>\n</div>\n";
    findingList(m);
    out_ += "</div></section>\n";
  }

  // A warning's text: where it names the source, the path is shown as a
  // host path (UTF-8 kept), the rest as WAD bytes.
  std::string namingSource(std::string_view text) const {
    // Copies the text piece by piece. With the source "a.wad", the text "open a.wad now" is
    // written as "open " escaped as WAD bytes, the path escaped as a host path, then " now" as WAD
    // bytes again.
    const std::string_view source = model_.source;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      // An empty source is treated as not found. Searching for an empty string would match at the
      // current position, and the loop would never advance.
      const std::size_t found = source.empty() ? std::string_view::npos : text.find(source, at);
      out += htmlText(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
      if (found == std::string_view::npos) break;
      out += htmlPathText(source);
      // Continues after the path just written, so later mentions are found too. If the text ends
      // with the path, the loop condition ends the work.
      at = found + source.size();
    }
    return out;
  }

  const PageModel& model_;
  std::vector<KindCounts> counts_;
  // Indexed by map, then finding, then place; a grouped finding has a single entry at the last
  // level.
  std::vector<std::vector<std::vector<std::int64_t>>> markIds_;
  std::string out_;
};

}  // namespace

std::string_view gradeKey(Grade grade) {
  // The key is used both as the visible label and as the end of a g- class. A value outside the
  // enumerators falls through to "differs", so the class is never left without a grade.
  switch (grade) {
    case Grade::stops: return "stops";
    case Grade::differs: return "differs";
    case Grade::cosmetic: return "cosmetic";
  }
  return "differs";
}

std::string_view gradeWords(Grade grade) {
  // These words become the tooltip of the grade label. A value outside the enumerators gives an
  // empty tooltip.
  switch (grade) {
    case Grade::stops: return "The map cannot be finished, or Hexen stops on it";
    case Grade::differs: return "It plays differently from Heretic";
    case Grade::cosmetic: return "Cosmetic";
  }
  return "";
}

const KindInfo& kindInfo(MarkKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  // The kind must be a real MarkKind below the count. The assert checks this only in builds
  // without NDEBUG, and the value is used directly as an index. The reference returned points into
  // a static table, so it stays valid for the whole run.
  assert(k < kMarkKindCount);
  return kKinds[k];
}

const char* subjectName(PlaceSubject subject) {
  switch (subject) {
    case PlaceSubject::line:
      return "line";
    case PlaceSubject::side:
      return "sidedef";
    case PlaceSubject::sector:
      return "sector";
    case PlaceSubject::thing:
      return "thing";
    case PlaceSubject::lump:
      return "lump";
    // A map place shares the return after the switch with values outside the enumerators.
    case PlaceSubject::map:
      break;
  }
  return "map";
}

KindCounts countKinds(const PageMap& map) {
  KindCounts counts;
  for (const PageFinding& f : map.findings) {
    const auto k = static_cast<std::size_t>(f.kind);
    // A finding without places (one of the whole map) counts once.
    const std::int64_t places = f.count >= 0 ? f.count : static_cast<std::int64_t>(f.places.size());
    // Examples: count 40 with 12 places adds 40; count -1 with 7 places adds 7; count -1 without
    // places adds 1; count 0 without places adds 0.
    counts.places[k] += f.places.empty() && f.count < 0 ? 1 : places;
    const auto anchored =
        std::count_if(f.places.begin(), f.places.end(), [](const Place& p) { return drawn(p.anchor); });
    // Follows the same rule as markIds(), so it equals the number of ids handed out for the
    // finding: one per anchored place, or at most one for a grouped finding.
    counts.marks[k] += kindInfo(f.kind).markEach ? anchored : (anchored > 0 ? 1 : 0);
  }
  return counts;
}

// The writer is a temporary that lives until the end of this expression, so its reference to the
// model can't dangle, and each call starts with an empty buffer and no ids.
std::string renderPage(const PageModel& model) { return PageWriter(model).render(); }

}  // namespace kolvard
