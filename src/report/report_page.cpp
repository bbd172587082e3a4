/*
 * Turns a report into the model of an HTML page and writes that page to disk. For each map the
 * geometry read from the source, if there is one, gives the lines of the plan, and each finding's
 * places are anchored to a line, a sector's area or a point on it. A place that cannot be located
 * keeps its text and has no anchor, so missing geometry thins out the drawing but loses no
 * finding. Writing goes through a temporary file that is renamed at the end.
 */
#include "report/report_page.h"

#include <optional>
#include <span>

#include "failure/failure.h"
#include "program/temporary.h"

namespace kolvard {

namespace {

MarkKind markKind(const Finding& f) {
  // A line special's finding without a fix is what Hexen cannot do.
  if (f.kind == FindingKind::lineSpecial && f.by == FixBy::none) return MarkKind::hexenLimit;
  // Other findings take the mark set for their kind, as does a line special that someone or
  // something can fix.
  return findingKindInfo(f.kind).mark;
}

PlanPoint planPoint(MapPoint p) { return {p.x, p.y}; }

// Gives nothing for an index outside the map or for a line with a missing vertex, so callers can
// pass indexes from the source unchecked.
std::optional<PlanSegment> lineSegment(const MapGeometry& map, std::int64_t line) {
  // The negative test comes first, because -1 cast to unsigned would be a huge number and the
  // meaning of the comparison would rest on that.
  if (line < 0 || static_cast<std::uint64_t>(line) >= map.linedefs.size()) return std::nullopt;
  const HereticLinedef& l = map.linedefs[static_cast<std::size_t>(line)];
  const auto a = vertexAt(map, l.v1), b = vertexAt(map, l.v2);
  if (!a || !b) return std::nullopt;
  return PlanSegment{planPoint(*a), planPoint(*b)};
}

// Without geometry the outline stays empty and the box stands in for it. With neither there is no
// anchor, even if a point inside is known. Facing lines that have no segment are left out of the
// outline.
PlanAnchor sectorAnchor(const MapGeometry* map, const SectorLocation& sector) {
  PlanArea area;
  if (map)
    for (const std::int64_t line : linesFacing(*map, sector.index))
      if (const auto s = lineSegment(*map, line)) area.outline.push_back(*s);
  if (sector.inside) area.inside = planPoint(*sector.inside);
  if (sector.box) area.box = {planPoint(sector.box->min), planPoint(sector.box->max)};
  if (area.outline.empty() && !sector.box) return std::monostate{};
  return area;
}

// Lines and things carry their own coordinates and can be anchored without the geometry; a sidedef
// needs it to find its line, and a sector to get its outline. A lump has no place on the plan.
Place pagePlace(const MapGeometry* map, const FindingPlace& p) {
  Place out;
  switch (p.kind) {
    case PlaceKind::line:
      out.subject = PlaceSubject::line;
      out.index = p.line.index;
      if (p.line.v1 && p.line.v2) out.anchor = PlanSegment{planPoint(*p.line.v1), planPoint(*p.line.v2)};
      break;
    case PlaceKind::sector:
      out.subject = PlaceSubject::sector;
      out.index = p.sector.index;
      out.anchor = sectorAnchor(map, p.sector);
      break;
    case PlaceKind::sidedef:
      out.subject = PlaceSubject::side;
      out.index = p.side.index;
      if (map)
        if (const auto s = lineSegment(*map, p.side.line)) out.anchor = *s;
      break;
    case PlaceKind::thing:
      out.subject = PlaceSubject::thing;
      out.index = p.thing.index;
      out.anchor = planPoint(p.thing.at);
      break;
    case PlaceKind::lump:
      out.subject = PlaceSubject::lump;
      out.index = p.entry;
      break;
  }
  // The list names the place ("line 12") and shows the rest of its text.
  std::string text = placeText(p);
  const std::string name = std::string(subjectName(out.subject)) + " " + std::to_string(out.index);
  if (text.starts_with(name)) text = trimLeft(text.substr(name.size()));
  out.detail = std::move(text);
  out.fix = p.fix;
  return out;
}

PageMap pageMap(const Report& report, const MapFindings& m) {
  PageMap map;
  map.marker = m.marker.empty() ? std::string("(lumps before the first map)") : m.marker;
  map.hexenMarker = m.hexenMarker;
  const auto found = report.geometries.find(m.linedefsEntry);
  // Null when the source gave no geometry for this map; the page then has the findings but no
  // lines to draw. The report still owns the geometry.
  const MapGeometry* geometry = found == report.geometries.end() ? nullptr : found->second.get();
  if (geometry) {
    for (std::size_t i = 0; i < geometry->linedefs.size(); ++i) {
      const auto s = lineSegment(*geometry, static_cast<std::int64_t>(i));
      if (!s) continue;
      const std::int16_t back = geometry->linedefs[i].backSide;
      // The flag says whether the line has a real back side. A back side of -1, or one past the
      // end of the sidedefs, counts as none.
      map.lines.push_back({*s, back >= 0 && static_cast<std::size_t>(back) < geometry->sidedefs.size()});
    }
  }
  for (const Finding& f : m.findings) {
    // The two empty braces are lists, filled just below. The last value marks findings whose fix
    // is left to the finishing step.
    PageFinding page{markKind(f), f.title, f.fix, {}, fixByText(f.by), {}, f.count,
                     findingKindInfo(f.kind).grade, f.by == FixBy::finish};
    for (const std::string& note : f.notes) page.notes.push_back(note + ".");
    for (const FindingPlace& p : f.places) page.places.push_back(pagePlace(geometry, p));
    map.findings.push_back(std::move(page));
  }
  return map;
}

}  // namespace

// Maps, findings and warnings keep the order they have in the report.
PageModel pageModel(const Report& report) {
  PageModel model;
  model.source = report.source;
  model.finished = report.finished;
  model.defaultTexture = nameToString(report.defaultTexture);
  model.defaultFlat = nameToString(report.defaultFlat);
  model.defaultThing = report.defaultThing;
  for (const Warning& w : report.warnings) model.warnings.push_back({w.text, w.fix});
  for (const MapFindings& m : report.maps) model.maps.push_back(pageMap(report, m));
  return model;
}

void writePage(FileSystem& files, const std::string& path, const Report& report) {
  // The page is rendered in full before any file is made, so a failure here leaves nothing to tidy
  // up.
  const std::string page = renderPage(pageModel(report));
  // Written beside the page and renamed over it when complete, so that a
  // failure or an interrupt leaves the old page as it was.
  const TemporaryFile temporary = createTemporary(files, path, ".writing", Where::createPage);
  // Tells the handler below whether the temporary file still has to be closed.
  bool open = true;
  try {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    if (const IoResult r = files.write(temporary.file, std::span(bytes, page.size())); r.error != 0)
      fail(r.error, Where::writePage);
    // Set before the close is tried, so that a close that fails is not tried a second time in the
    // handler.
    open = false;
    // The file is closed before the rename, and a failed close counts as a failed write: the old
    // page then stays in place.
    if (const IoResult r = files.close(temporary.file); r.error != 0) fail(r.error, Where::closePage);
    if (const IoResult r = renameTemporary(files, temporary, path); r.error != 0) fail(r.error, Where::renamePage);
  } catch (...) {
    // The result of this close is ignored, since the error that led here is the one to pass on.
    // The file is closed before it is dropped.
    if (open) files.close(temporary.file);
    dropTemporary(files, temporary);
    throw;
  }
}

}  // namespace kolvard
