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
#include "text/text.h"

namespace kolvard {

namespace {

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
  for (const KindInfo& k : kKinds)
    if (k.key == nullptr || k.legend == nullptr || k.colour == nullptr) return false;
  return true;
}
static_assert(everyKindHasRow(), "one row per MarkKind, in its order");

// Indices of a grouped finding's places listed before "and N more".
constexpr std::size_t kListedGroupPlaces = 12;
// Places of a finding listed open; more start folded.
constexpr std::size_t kUnfoldedPlaces = 10;

void appendInt(std::string& out, std::int64_t value) { out += std::to_string(value); }

// Appends one path number: a minus sign separates it from the one before,
// otherwise a space does unless a command letter stands there.
void appendPathNumber(std::string& out, std::int64_t value) {
  if (value >= 0 && !out.empty()) {
    const char last = out.back();
    if (last != 'M' && last != 'l' && last != 'h' && last != 'v') out.push_back(' ');
  }
  appendInt(out, value);
}

void appendMove(std::string& out, PlanPoint p) {
  const PlanPoint d = toDrawing(p);
  out.push_back('M');
  appendPathNumber(out, d.x);
  appendPathNumber(out, d.y);
}

// A relative step; the caller writes the "l" when the command before was not one.
void appendStep(std::string& out, PlanPoint from, PlanPoint to) {
  const PlanPoint a = toDrawing(from), b = toDrawing(to);
  appendPathNumber(out, std::int64_t{b.x} - a.x);
  appendPathNumber(out, std::int64_t{b.y} - a.y);
}

struct Bounds {
  std::int64_t minX = std::numeric_limits<std::int64_t>::max();
  std::int64_t minY = std::numeric_limits<std::int64_t>::max();
  std::int64_t maxX = std::numeric_limits<std::int64_t>::min();
  std::int64_t maxY = std::numeric_limits<std::int64_t>::min();
  bool empty() const { return minX > maxX; }
  void add(PlanPoint p) {
    const PlanPoint d = toDrawing(p);
    minX = std::min<std::int64_t>(minX, d.x);
    maxX = std::max<std::int64_t>(maxX, d.x);
    minY = std::min<std::int64_t>(minY, d.y);
    maxY = std::max<std::int64_t>(maxY, d.y);
  }
};

void addAnchor(Bounds& b, const PlanAnchor& anchor) {
  if (const auto* s = std::get_if<PlanSegment>(&anchor)) {
    b.add(s->from);
    b.add(s->to);
  } else if (const auto* a = std::get_if<PlanArea>(&anchor)) {
    for (const PlanSegment& s2 : a->outline) {
      b.add(s2.from);
      b.add(s2.to);
    }
    if (a->outline.empty()) {
      b.add(a->box.min);
      b.add(a->box.max);
    }
  } else if (const auto* p = std::get_if<PlanPoint>(&anchor)) {
    b.add(*p);
  }
}

// A box as a closed path: the sector's place when its lines are not known.
void appendBox(std::string& out, const PlanBox& box) {
  appendMove(out, {box.min.x, box.max.y});
  out.push_back('h');
  appendPathNumber(out, std::int64_t{box.max.x} - box.min.x);
  out.push_back('v');
  appendPathNumber(out, std::int64_t{box.max.y} - box.min.y);
  out.push_back('h');
  appendPathNumber(out, std::int64_t{box.min.x} - box.max.x);
  out.push_back('z');
}

// The box of an area: of its outline when it has one.
PlanBox areaBox(const PlanArea& area) {
  if (area.outline.empty()) return area.box;
  PlanBox box{area.outline.front().from, area.outline.front().from};
  for (const PlanSegment& s : area.outline)
    for (const PlanPoint p : {s.from, s.to}) {
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
  return box;
}

// Drawing data of one anchor, appended to a mark's path. A grouped mark
// draws sectors as their boxes: its fix is in the table, not at the place,
// and outlines of every sector would weigh more than the plan.
void appendAnchor(std::string& out, const PlanAnchor& anchor, bool grouped = false) {
  if (const auto* s = std::get_if<PlanSegment>(&anchor)) {
    out += pathData(std::span(s, 1));
  } else if (const auto* a = std::get_if<PlanArea>(&anchor)) {
    if (a->outline.empty() || grouped)
      appendBox(out, areaBox(*a));
    else
      out += outlineData(a->outline);
  } else if (const auto* p = std::get_if<PlanPoint>(&anchor)) {
    // A zero-length step with round caps: a dot of the same size at any zoom.
    appendMove(out, *p);
    out += "h0";
  }
}

// What a place is drawn on, as a key: the segment, the sector, the point.
std::tuple<int, std::int64_t, std::int64_t, std::int64_t, std::int64_t> anchorKey(const Place& place) {
  if (const auto* s = std::get_if<PlanSegment>(&place.anchor)) {
    auto [a, b] = std::pair(s->from, s->to);
    if (std::pair(b.x, b.y) < std::pair(a.x, a.y)) std::swap(a, b);
    return {1, a.x, a.y, b.x, b.y};
  }
  if (std::holds_alternative<PlanArea>(place.anchor)) return {2, static_cast<int>(place.subject), place.index, 0, 0};
  if (const auto* p = std::get_if<PlanPoint>(&place.anchor)) return {3, p->x, p->y, 0, 0};
  return {0, 0, 0, 0, 0};
}

// The CSS class of a mark's shape, from what it is drawn on.
const char* shapeClass(const PlanAnchor& anchor) {
  if (std::holds_alternative<PlanArea>(anchor)) return "A";
  if (std::holds_alternative<PlanPoint>(anchor)) return "P";
  return "L";
}

const char* shapeClass(KindShape shape) {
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

bool drawn(const PlanAnchor& anchor) { return !std::holds_alternative<std::monostate>(anchor); }

std::string swatch(MarkKind kind) {
  const KindInfo& info = kindInfo(kind);
  return std::string("<span class=\"sw ") + shapeClass(info.shape) + " k-" + info.key + "\"></span>";
}

std::string plural(std::int64_t n, const char* noun) {
  std::string out = std::to_string(n) + " " + noun;
  if (n != 1) out += noun[std::char_traits<char>::length(noun) - 1] == 's' ? "es" : "s";
  return out;
}

// The noun of a finding's places when all are of one subject.
std::string placeCount(const PageFinding& f) {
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
  if (p.subject == PlaceSubject::map) return "the map";
  return std::string(subjectName(p.subject)) + " " + std::to_string(p.index);
}

class PageWriter {
 public:
  explicit PageWriter(const PageModel& model) : model_(model) {
    for (const PageMap& map : model.maps) counts_.push_back(countKinds(map));
  }

  std::string render() {
    out_ += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
    // Nothing on the page may reach the network or the file system.
    out_ += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out_ += "<title>kolvard-report: " + htmlPathText(model_.source) + "</title>\n<style>\n";
    out_ += kPageStyle;
    for (const KindInfo& k : kKinds) {
      const std::string key = k.key;
      out_ += ".k-" + key + "{color:" + k.colour + "}\n";
      // The legend hides a kind's marks, or shows a grouped kind's.
      out_ += ".plan.off-" + key + " .k-" + key + "{visibility:hidden}\n";
      out_ += ".plan.on-" + key + " .k-" + key + "{visibility:visible;pointer-events:auto}\n";
    }
    out_ += kPageStyleLast;
    out_ += "</style></head>\n<body>\n";
    summary();
    for (std::size_t m = 0; m < model_.maps.size(); ++m) mapSection(m);
    out_ += "<script>\n";
    out_ += kPageScript;
    out_ += "</script>\n</body></html>\n";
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
    KindCounts total;
    std::int64_t totalLines = 0;
    for (std::size_t m = 0; m < model_.maps.size(); ++m) {
      for (std::size_t k = 0; k < kMarkKindCount; ++k) total.places[k] += counts_[m].places[k];
      totalLines += static_cast<std::int64_t>(model_.maps[m].lines.size());
    }
    std::vector<std::size_t> columns;
    for (std::size_t k = 0; k < kMarkKindCount; ++k)
      if (total.places[k] != 0) columns.push_back(k);
    out_ += "<table id=\"maps\">\n<thead><tr><th>Map</th><th>Hexen</th><th>Lines</th>";
    for (std::size_t k : columns)
      out_ += "<th>" + swatch(static_cast<MarkKind>(k)) + kKinds[k].legend + "</th>";
    out_ += "<th>Findings</th></tr></thead>\n<tbody>\n";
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
      if (counts.places[k] == 0) continue;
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
    std::vector<PlanSegment> one, two;
    for (const PlanLine& l : map.lines) (l.twoSided ? two : one).push_back(l.segment);
    out_ += "<path class=\"two\" d=\"" + pathData(two) + "\"/>\n";
    out_ += "<path class=\"one\" d=\"" + pathData(one) + "\"/>\n";
    out_ += "<g class=\"marks\">\n";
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
      if (info.markEach != each) continue;
      if (each) {
        for (std::size_t p = 0; p < finding.places.size(); ++p) {
          const Place& place = finding.places[p];
          if (ids[f][p] < 0 || anchorShape(place.anchor) != layer) continue;
          openMark(m, ids[f][p], info, std::string(shapeClass(place.anchor)) + (quiet(finding) ? " q" : ""));
          appendAnchor(out_, place.anchor);
          out_ += "\"/>\n";
        }
      } else if (ids[f].front() >= 0) {
        // One mark of every anchored place; it goes in the layer of its first.
        const auto first = std::find_if(finding.places.begin(), finding.places.end(),
                                        [](const Place& p) { return drawn(p.anchor); });
        if (anchorShape(first->anchor) != layer) continue;
        openMark(m, ids[f].front(), info, std::string(shapeClass(first->anchor)) + " G" + (quiet(finding) ? " q" : ""));
        // A line or sector named twice (two fields of one sidedef, a floor
        // and a ceiling) is drawn once.
        std::set<std::tuple<int, std::int64_t, std::int64_t, std::int64_t, std::int64_t>> drawnAnchors;
        for (const Place& place : finding.places)
          if (drawnAnchors.insert(anchorKey(place)).second) appendAnchor(out_, place.anchor, true);
        out_ += "\"/>\n";
      }
    }
  }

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
    std::int64_t next = 0;
    for (const PageFinding& finding : map.findings) {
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
    const auto waiting = std::count_if(map.findings.begin(), map.findings.end(), quiet);
    if (waiting != 0)
      out_ += "<p class=\"waiting\">" + plural(waiting, "finding") +
              " cosmetic or fixed by kolvard-finish, folded or hidden: Show everything (at the top) opens them.</p>\n";
    out_ += "<ol class=\"findings\">\n";
    for (std::size_t f = 0; f < map.findings.size(); ++f) {
      const PageFinding& finding = map.findings[f];
      const bool each = kindInfo(finding.kind).markEach;
      out_ += "<li class=\"finding g-" + std::string(gradeKey(finding.grade)) +
              (finding.grade == Grade::cosmetic ? " cos" : "") + (finding.finishFixes ? " fx" : "") + "\"";
      if (!each && ids[f].front() >= 0) {
        out_ += " id=\"f" + mapId + "-";
        appendInt(out_, ids[f].front());
        out_ += '"';
      }
      out_ += "><div class=\"head\"><span class=\"gr\" title=\"" + std::string(gradeWords(finding.grade)) + "\">" +
              std::string(gradeKey(finding.grade)) + "</span>" + swatch(finding.kind);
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
    if (folded) out_ += "<details><summary>all " + placeCount(finding) + "</summary>";
    out_ += "<ul class=\"places\">";
    for (std::size_t p = 0; p < finding.places.size(); ++p) {
      const Place& place = finding.places[p];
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
    const std::string_view source = model_.source;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t found = source.empty() ? std::string_view::npos : text.find(source, at);
      out += htmlText(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
      if (found == std::string_view::npos) break;
      out += htmlPathText(source);
      at = found + source.size();
    }
    return out;
  }

  const PageModel& model_;
  std::vector<KindCounts> counts_;
  std::vector<std::vector<std::vector<std::int64_t>>> markIds_;
  std::string out_;
};

// The UTF-8 bytes of a character below U+0800.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The HTML for one printable ASCII character.
void appendAscii(std::string& out, char c) {
  switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out.push_back(c);
  }
}

}  // namespace

std::string_view gradeKey(Grade grade) {
  switch (grade) {
    case Grade::stops: return "stops";
    case Grade::differs: return "differs";
    case Grade::cosmetic: return "cosmetic";
  }
  return "differs";
}

std::string_view gradeWords(Grade grade) {
  switch (grade) {
    case Grade::stops: return "The map cannot be finished, or Hexen stops on it";
    case Grade::differs: return "It plays differently from Heretic";
    case Grade::cosmetic: return "Cosmetic";
  }
  return "";
}

const KindInfo& kindInfo(MarkKind kind) {
  const auto k = static_cast<std::size_t>(kind);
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
    case PlaceSubject::map:
      break;
  }
  return "map";
}

std::string htmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || (b >= 0x7F && b < 0xA0))
      out.push_back('?');
    else if (b >= 0xA0)
      appendUtf8(out, b);
    else
      appendAscii(out, ch);
  }
  return out;
}

std::string htmlPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const auto b = static_cast<std::uint8_t>(path[i]);
    if (b >= 0x20 && b < 0x7F) {
      appendAscii(out, path[i]);
      ++i;
    } else if (const std::size_t n = b >= 0x80 ? utf8Length(path, i) : 0; n != 0) {
      if (const std::uint32_t c = utf8CodePoint(path, i, n); invisible(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "&lt;U+%04X&gt;", static_cast<unsigned>(c));
        out += code;
      } else {
        out.append(path.substr(i, n));
      }
      i += n;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

PlanView planView(const PageMap& map) {
  Bounds b;
  for (const PlanLine& l : map.lines) {
    b.add(l.segment.from);
    b.add(l.segment.to);
  }
  for (const PageFinding& f : map.findings)
    for (const Place& p : f.places) addAnchor(b, p.anchor);
  if (b.empty()) b = Bounds{0, 0, 0, 0};
  std::int64_t width = b.maxX - b.minX, height = b.maxY - b.minY;
  std::int64_t x = b.minX, y = b.minY;
  if (width < kMinPlanExtent) {
    x -= (kMinPlanExtent - width) / 2;
    width = kMinPlanExtent;
  }
  if (height < kMinPlanExtent) {
    y -= (kMinPlanExtent - height) / 2;
    height = kMinPlanExtent;
  }
  const std::int64_t margin = std::max<std::int64_t>(8, std::max(width, height) / 40);
  return {x - margin, y - margin, width + 2 * margin, height + 2 * margin};
}

std::string pathData(std::span<const PlanSegment> segments) {
  std::string out;
  out.reserve(segments.size() * 16);
  bool have = false;
  PlanPoint end;
  for (const PlanSegment& s : segments) {
    // A segment that ends where the last one ended is drawn backwards.
    PlanPoint from = s.from, to = s.to;
    if (have && to == end && from != end) std::swap(from, to);
    if (!have || from != end) {
      appendMove(out, from);
      out.push_back('l');
    }
    appendStep(out, from, to);
    end = to;
    have = true;
  }
  return out;
}

std::string outlineData(std::span<const PlanSegment> outline) {
  // Segments by each of their ends, so a chain can continue from either; at
  // each end the segments still unused start at `next`, which only moves
  // forward, so a vertex that many segments share costs their number once.
  struct End {
    std::vector<std::size_t> segments;
    std::size_t next = 0;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, End> byEnd;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    byEnd[std::pair(outline[i].from.x, outline[i].from.y)].segments.push_back(i);
    byEnd[std::pair(outline[i].to.x, outline[i].to.y)].segments.push_back(i);
  }
  std::vector<bool> used(outline.size(), false);
  std::string out;
  for (std::size_t start = 0; start < outline.size(); ++start) {
    if (used[start]) continue;
    used[start] = true;
    const PlanPoint first = outline[start].from;
    PlanPoint at = outline[start].to;
    appendMove(out, first);
    out.push_back('l');
    appendStep(out, first, at);
    while (at != first) {
      std::size_t next = outline.size();
      End& end = byEnd.find(std::pair(at.x, at.y))->second;
      while (end.next < end.segments.size() && used[end.segments[end.next]]) ++end.next;
      if (end.next < end.segments.size()) next = end.segments[end.next];
      if (next == outline.size()) break;
      used[next] = true;
      const PlanPoint to = outline[next].from == at ? outline[next].to : outline[next].from;
      appendStep(out, at, to);
      at = to;
    }
    if (at == first) out.push_back('z');
  }
  return out;
}

KindCounts countKinds(const PageMap& map) {
  KindCounts counts;
  for (const PageFinding& f : map.findings) {
    const auto k = static_cast<std::size_t>(f.kind);
    // A finding without places (one of the whole map) counts once.
    const std::int64_t places = f.count >= 0 ? f.count : static_cast<std::int64_t>(f.places.size());
    counts.places[k] += f.places.empty() && f.count < 0 ? 1 : places;
    const auto anchored =
        std::count_if(f.places.begin(), f.places.end(), [](const Place& p) { return drawn(p.anchor); });
    counts.marks[k] += kindInfo(f.kind).markEach ? anchored : (anchored > 0 ? 1 : 0);
  }
  return counts;
}

std::string renderPage(const PageModel& model) { return PageWriter(model).render(); }

}  // namespace kolvard
