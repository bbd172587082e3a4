// The report as one JSON document, written a map at a time.
#include "report/report.h"

#include <nlohmann/json.hpp>

#include "facts/facts.h"

namespace kolvard {

namespace {

// An unknown number gives a fixed phrase instead of an empty string, so the "heretic" key of an
// unknown special has words to show.
std::string hereticLineSpecial(std::int16_t special) {
  auto it = referenceLists().hereticLineSpecials.find(special);
  return it == referenceLists().hereticLineSpecials.end() ? "not a Heretic special" : it->second;
}

}  // namespace

namespace {

using nlohmann::ordered_json;

// A missing point becomes null, so the key stays in the document and a reader need not test for
// its absence.
ordered_json pointJson(const std::optional<MapPoint>& p) {
  return p ? ordered_json{{"x", p->x}, {"y", p->y}} : ordered_json(nullptr);
}

// The keys depend on the kind of place, and a reader must look at "kind" first. All kinds then
// share "text", "detail" and "fix".
ordered_json placeJson(const FindingPlace& p) {
  ordered_json o = ordered_json::object();
  switch (p.kind) {
    case PlaceKind::line:
      o = {{"kind", "line"},        {"index", p.line.index},     {"v1", pointJson(p.line.v1)},
           {"v2", pointJson(p.line.v2)}, {"special", p.line.special}, {"tag", p.line.tag}};
      break;
    case PlaceKind::sector:
      o = {{"kind", "sector"},
           {"index", p.sector.index},
           {"tag", p.sector.tag ? ordered_json(*p.sector.tag) : ordered_json(nullptr)},
           {"inside", pointJson(p.sector.inside)},
           {"box", p.sector.box ? ordered_json{{"min", pointJson(p.sector.box->min)}, {"max", pointJson(p.sector.box->max)}}
                                : ordered_json(nullptr)}};
      break;
    case PlaceKind::sidedef:
      o = {{"kind", "sidedef"}, {"index", p.side.index}, {"line", p.side.line}, {"slot", slotText(p.side.slot)}};
      break;
    case PlaceKind::thing:
      o = {{"kind", "thing"}, {"index", p.thing.index}, {"type", p.thing.type}, {"x", p.thing.at.x}, {"y", p.thing.at.y}};
      break;
    case PlaceKind::lump:
      o = {{"kind", "lump"}, {"entry", p.entry}, {"name", p.lump}};
      break;
  }
  // The shared keys are set after the switch because each case assigns a whole new object, which
  // would drop keys set earlier.
  o["text"] = placeLocationText(p);
  o["detail"] = p.detail;
  o["fix"] = p.fix;
  return o;
}

// Every string of the document as shownText shows it: names, paths and
// table entries from outside reach a terminal that shows the JSON as "?",
// as in the text, never as an escaped control character.
void showStrings(ordered_json& j) {
  // Works in place and from the top down: a string is replaced, an array or object is entered, and
  // numbers, booleans and null stay as they are. The loop over an object visits its values, so its
  // keys are not changed.
  if (j.is_string()) {
    std::string& s = j.get_ref<std::string&>();
    s = shownText(s);
  } else if (j.is_structured()) {
    for (auto& element : j) showStrings(element);
  }
}

// "count" is the finding's own count and is written beside the places, so a reader should not take
// the length of "places" for it.
ordered_json findingsJson(const std::vector<Finding>& findings) {
  ordered_json a = ordered_json::array();
  for (const Finding& f : findings) {
    ordered_json places = ordered_json::array();
    for (const FindingPlace& p : f.places) places.push_back(placeJson(p));
    a.push_back({{"kind", findingKey(f.kind)},
                 {"grade", gradeKey(findingKindInfo(f.kind).grade)},
                 {"title", f.title},
                 {"fix", f.fix},
                 {"by", fixByKey(f.by)},
                 {"notes", f.notes},
                 {"count", f.count},
                 {"places", places}});
  }
  return a;
}

}  // namespace

// Gathers the pieces of writeReportJson into one string, so both give the same text; this one
// holds the whole document in memory.
std::string reportJson(const Report& report) {
  std::string out;
  writeReportJson(report, [&out](std::string_view piece) { out += piece; });
  return out;
}

// Lays out the document with an empty maps array, cuts the text at that array and writes the maps
// into the gap one by one. The pieces passed to write must be joined in order, and a single piece
// is not valid JSON by itself when there are maps. A piece is a view that may end with the call,
// so write must use or copy it before returning.
void writeReportJson(const Report& report, const std::function<void(std::string_view)>& write) {
  // The places each kind counts, by its key, for the kinds that count.
  auto kindsJson = [](const FindingCounts& counts) {
    ordered_json o = ordered_json::object();
    // The keys follow the order of findingKinds, and a kind with count 0 is left out, unlike in
    // the summary, where a field of 0 is written.
    for (const FindingKindInfo& k : findingKinds())
      if (const std::int64_t n = counts[static_cast<std::size_t>(k.kind)]; n != 0) o[std::string(k.key)] = n;
    return o;
  };
  // Added up over all maps before anything is written, since the totals are part of the document
  // that is laid out first.
  FindingCounts totalKinds{};
  for (const MapFindings& m : report.maps) {
    const FindingCounts counts = kindCounts(m);
    for (std::size_t k = 0; k < kFindingKindCount; ++k) totalKinds[k] += counts[k];
  }
  auto summaryJson = [](const Summary& s) {
    ordered_json o = ordered_json::object();
    for (const SummaryField& f : kSummaryFields) o[f.key] = s.*f.member;
    return o;
  };
  ordered_json warnings = ordered_json::array();
  for (const Warning& w : report.warnings) {
    ordered_json items = ordered_json::array();
    for (const WarningItem& item : w.items) {
      ordered_json i = ordered_json::object();
      // An item is placed by its directory entry or by a section of the table. An entry number of
      // 0 or less means there is none to show, and the "hexen" value is written just for items
      // with a section.
      if (item.entry > 0) i["entry"] = item.entry;
      if (!item.section.empty()) i["section"] = item.section;
      i["name"] = shownText(item.name);
      if (!item.section.empty()) i["hexen"] = shownText(item.hexen);
      i["what"] = item.what;
      items.push_back(i);
    }
    warnings.push_back({{"kind", warningKey(w.kind)}, {"text", w.text}, {"fix", w.fix}, {"items", items}});
  }
  // A std::map is sorted by key, so the output is in order of name and does not depend on the
  // order of the findings.
  auto named = [](const std::map<std::string, std::int64_t>& m) {
    ordered_json a = ordered_json::array();
    for (const auto& [name, n] : m) a.push_back({{"name", shownText(name)}, {"count", n}});
    return a;
  };
  // The caller names the key the number is written under, such as "type" for things.
  auto numbered = [](const std::map<std::int16_t, std::int64_t>& m, const char* key) {
    ordered_json a = ordered_json::array();
    for (const auto& [number, n] : m) a.push_back({{key, number}, {"count", n}});
    return a;
  };
  auto inert = [](const std::vector<InertLine>& v) {
    ordered_json a = ordered_json::array();
    for (const InertLine& l : v) a.push_back({{"line", l.line}, {"special", l.special}, {"tag", l.tag}, {"reason", reasonKey(l.reason)}});
    return a;
  };
  // Each map is laid out on its own, as the whole document would lay it out,
  // and written at once, so that only one map's tree is held at a time.
  auto mapText = [&](const MapFindings& map) {
    const FindingLists m = findingLists(map);
    // One array for three lists: textures first, then flats, then things. Textures and flats carry
    // a "name", things a "type", and "kind" tells which to expect.
    ordered_json missing = ordered_json::array();
    for (const auto& [name, n] : m.missingTextures)
      missing.push_back({{"kind", "texture"}, {"name", shownText(name)}, {"count", n}});
    for (const auto& [name, n] : m.missingFlats) missing.push_back({{"kind", "flat"}, {"name", shownText(name)}, {"count", n}});
    for (const auto& [type, n] : m.missingThings) missing.push_back({{"kind", "thing"}, {"type", type}, {"count", n}});
    ordered_json unknown = ordered_json::array();
    for (const auto& [special, n] : m.unknownSpecials)
      unknown.push_back({{"special", special}, {"count", n}, {"heretic", hereticLineSpecial(special)}});
    ordered_json cleared = ordered_json::array();
    for (const auto& [special, n] : m.clearedSectorSpecials)
      cleared.push_back({{"special", special}, {"count", n}, {"heretic", sectorFacts(special).heretic}});
    ordered_json wide = ordered_json::array();
    // "argument" is the low byte of the tag, what is left when it must fit in 8 bits. Tag 300
    // gives 300 - 256 = 44. The cast to unsigned comes first, so a tag of -1 is 65535 and gives
    // 255.
    for (const WideTag& t : m.wideTags)
      wide.push_back({{"line", t.line}, {"special", t.special}, {"tag", t.tag},
                      {"argument", static_cast<std::uint16_t>(t.tag) & 0xFF}, {"door", t.door}});
    ordered_json out = {{"marker", shownText(map.marker)},
                              {"hexenMarker", shownText(map.hexenMarker)},
                              {"lines", map.lines},
                              {"landings", map.landings},
                              {"unresolvedLandings", map.unresolvedLandings},
                              {"defaultThings", numbered(m.defaultThings, "type")},
                              {"defaultTextures", named(m.defaultTextures)},
                              {"defaultFlats", named(m.defaultFlats)},
                              {"missingInHexen", missing},
                              {"unknownSpecials", unknown},
                              {"inertTeleports", inert(m.inertTeleports)},
                              {"inertDoors", inert(m.inertDoors)},
                              {"clearedSectorSpecials", cleared},
                              {"wideTags", wide},
                              {"reusedLandingIds", m.reusedLandingIds},
                              {"findings", findingsJson(map.findings)},
                              {"summary", summaryJson(summarise(map))},
                              {"kinds", kindsJson(kindCounts(map))}};
    // Runs once the tree is complete, so that strings added by any of the helpers above are
    // covered too.
    showStrings(out);
    // Indents by two and leaves characters beyond ASCII as they are. With the replace handler,
    // bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw and end the report.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // The maps array stays empty here and marks the place where the maps go. It must not be the last
  // key, as the text searched for below ends with the comma after it.
  ordered_json doc = {{"version", kReportJsonVersion},
                            {"source", report.source},
                            {"finished", report.finished.empty() ? ordered_json(nullptr) : ordered_json(report.finished)},
                            {"defaults",
                             {{"texture", shownName(report.defaultTexture)},
                              {"flat", shownName(report.defaultFlat)},
                              {"thing", report.defaultThing}}},
                            {"warnings", warnings},
                            {"maps", ordered_json::array()},
                            {"total", summaryJson(summarise(report))},
                            {"totalKinds", kindsJson(totalKinds)}};
  showStrings(doc);
  const std::string whole = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // No string holds a line end, so the empty maps array is found only there.
  const std::string empty = "\n  \"maps\": [],";
  const std::size_t at = whole.find(empty);
  // With no maps the empty array is already the right text, and the document goes out in one
  // piece.
  if (report.maps.empty() || at == std::string::npos) {
    write(whole);
    return;
  }
  // Ends just before the line end that leads to "maps"; the next piece supplies that line end
  // itself.
  write(std::string_view(whole).substr(0, at));
  write("\n  \"maps\": [");
  for (std::size_t i = 0; i < report.maps.size(); ++i) {
    std::string text = mapText(report.maps[i]);
    // The comma goes before each map but the first, so none follows the last one.
    std::string indented = i == 0 ? "\n    " : ",\n    ";
    // Room for the added spaces, guessed at an eighth of the text; a wrong guess costs a
    // reallocation and nothing else.
    indented.reserve(text.size() + text.size() / 8);
    // Moves the map's lines four columns to the right, the depth of an element of "maps". Each
    // turn copies one line with its line end and adds four spaces for the next: lines at columns
    // 0, 2 and 0 end up at 4, 6 and 4. The last line has no line end and leaves the loop.
    for (std::size_t from = 0;;) {
      const std::size_t end = text.find('\n', from);
      indented.append(text, from, end == std::string::npos ? std::string::npos : end + 1 - from);
      if (end == std::string::npos) break;
      indented += "    ";
      from = end + 1;
    }
    write(indented);
  }
  write("\n  ],");
  // Goes on right after the empty array and its comma, with the totals and the closing brace.
  write(std::string_view(whole).substr(at + empty.size()));
}
}  // namespace kolvard
