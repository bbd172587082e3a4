// The plan's geometry: its view, and its lines, sectors and things as SVG
// path data in drawing space.
#include "page/page_geometry.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace kolvard {

namespace {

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

}  // namespace

// Drawing data of one anchor, appended to a mark's path. A grouped mark
// draws sectors as their boxes: its fix is in the table, not at the place,
// and outlines of every sector would weigh more than the plan.
void appendAnchor(std::string& out, const PlanAnchor& anchor, bool grouped) {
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

}  // namespace kolvard
