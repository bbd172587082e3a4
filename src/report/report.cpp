#include "report/report.h"

#include <nlohmann/json.hpp>

#include <sstream>

#include "convert/convert_wad.h"
#include "convert/linedefs.h"
#include "convert/lumps.h"
#include "convert/translate.h"
#include "program/program.h"

namespace kolvard {

extern const char* const kHexenTexturesText;
extern const char* const kHexenFlatsText;
extern const char* const kHexenThingsText;
extern const char* const kHereticLineSpecialsText;

namespace {

std::vector<std::string> dataLines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  const auto last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

ReferenceLists loadReferenceLists() {
  ReferenceLists lists;
  for (const std::string& l : dataLines(kHexenTexturesText)) lists.hexenTextures.insert(l);
  for (const std::string& l : dataLines(kHexenFlatsText)) lists.hexenFlats.insert(l);
  const auto things = dataLines(kHexenThingsText);
  for (std::size_t i = 1; i < things.size(); ++i)  // the first line names the columns
    lists.hexenThings.insert(static_cast<std::int16_t>(std::stoi(things[i].substr(0, things[i].find('\t')))));
  // Rows "| no. | trigger | action | ... |" of the Heretic line special table.
  for (const std::string& l : dataLines(kHereticLineSpecialsText)) {
    if (l.size() < 4 || l[0] != '|' || l[2] < '0' || l[2] > '9') continue;
    std::vector<std::string> cells;
    std::istringstream row(l.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() >= 3) lists.hereticLineSpecials[std::stoi(cells[0])] = cells[1] + " " + cells[2];
  }
  return lists;
}

// The group of lumps before the first map marker, when nothing was found there.
bool isEmptyUnnamed(const MapFindings& m) {
  if (!m.marker.empty() || m.lines != 0 || m.landings != 0) return false;
  return m.defaultThings.empty() && m.defaultTextures.empty() && m.defaultFlats.empty() && m.missingTextures.empty() &&
         m.missingFlats.empty() && m.missingThings.empty() && m.clearedSectorSpecials.empty();
}

class ReportObserver final : public ConversionObserver {
 public:
  explicit ReportObserver(Report& report) : report_(report) { report_.maps.emplace_back(); }

  void tables(const ConversionTables& tables) override {
    tables_ = &tables;
    report_.defaultTexture = tables.defaultTexture;
    report_.defaultFlat = tables.defaultFlat;
    report_.defaultThing = tables.defaultThing;
  }

  void lump(std::int64_t, LumpClass cls, const LumpName& name) override {
    if (cls != LumpClass::mapMarker) return;
    // Findings before the first marker stay in an unnamed map, dropped when empty.
    if (isEmptyUnnamed(current())) report_.maps.pop_back();
    report_.maps.push_back({});
    current().marker = nameToString(name);
    current().hexenMarker = nameToString(mapMarkerName(name));
  }

  void thing(std::int64_t, const HereticThing& in, const HexenThing& out) override {
    if (!hasThing(*tables_, in.type)) ++current().defaultThings[in.type];
    if (!lists().hexenThings.contains(out.type)) ++current().missingThings[out.type];
  }

  void landings(std::span<const TeleportLanding> table) override {
    MapFindings& map = current();
    map.landings += static_cast<std::int64_t>(table.size());
    std::set<std::int16_t> seen;
    for (const TeleportLanding& l : table) {
      if (!seen.insert(l.tid).second) ++map.reusedLandingIds;
      if (l.sector < 0) ++map.unresolvedLandings;
    }
  }

  void line(std::int64_t index, const HereticLinedef& in, const HexenLinedef&, const SpecialTranslation& special) override {
    MapFindings& map = current();
    ++map.lines;
    const auto inert = [&](std::vector<InertLine>& lines, InertReason reason) {
      lines.push_back({index, in.special, in.tag, reason});
    };
    switch (special.outcome) {
      case SpecialOutcome::none:
        break;
      case SpecialOutcome::unknown:
        ++map.unknownSpecials[in.special];
        break;
      case SpecialOutcome::teleportNoSector:
        inert(map.inertTeleports, InertReason::noSector);
        break;
      case SpecialOutcome::teleportNoLanding:
        inert(map.inertTeleports, InertReason::noLanding);
        break;
      case SpecialOutcome::teleportLandingUnresolved:
        inert(map.inertTeleports, InertReason::landingUnresolved);
        break;
      case SpecialOutcome::doorNoBackSide:
        inert(map.inertDoors, InertReason::noBackSide);
        break;
      case SpecialOutcome::doorBackSideOutside:
      case SpecialOutcome::doorSectorOutside:
        inert(map.inertDoors, InertReason::outsideLump);
        break;
      case SpecialOutcome::doorNoTagLeft:
        inert(map.inertDoors, InertReason::noTagLeft);
        break;
      case SpecialOutcome::translated:
        if (special.rule->arg1 == ArgSource::tag && !fitsByte(in.tag))
          map.wideTags.push_back({index, in.special, in.tag, false});
        if (special.door && !fitsByte(special.door->tag))
          map.wideTags.push_back({index, in.special, special.door->tag, true});
        break;
    }
  }

  void sidedef(std::int64_t, const Sidedef& in, const Sidedef& out) override {
    const LumpName* ins[] = {&in.upperTexture, &in.lowerTexture, &in.middleTexture};
    const LumpName* outs[] = {&out.upperTexture, &out.lowerTexture, &out.middleTexture};
    for (int i = 0; i < 3; ++i) {
      if (!hasTexture(*tables_, *ins[i])) ++current().defaultTextures[nameToString(*ins[i])];
      const std::string hexen = nameToString(*outs[i]);
      if (hexen != "-" && !lists().hexenTextures.contains(hexen)) ++current().missingTextures[hexen];
    }
  }

  void sector(std::int64_t, const Sector& in, const Sector& out) override {
    for (const LumpName* flat : {&in.floorFlat, &in.ceilingFlat})
      if (!hasFlat(*tables_, *flat)) ++current().defaultFlats[nameToString(*flat)];
    for (const LumpName* flat : {&out.floorFlat, &out.ceilingFlat})
      if (!lists().hexenFlats.contains(nameToString(*flat))) ++current().missingFlats[nameToString(*flat)];
    if (in.special != 0) ++current().clearedSectorSpecials[in.special];
  }

 private:
  static bool fitsByte(std::int16_t tag) { return tag >= 0 && tag <= 255; }
  MapFindings& current() { return report_.maps.back(); }
  static const ReferenceLists& lists() { return referenceLists(); }

  Report& report_;
  const ConversionTables* tables_ = nullptr;  // set once the run has loaded them
};

// Discards the converters' progress lines.
class SilentConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

template <typename Map>
std::int64_t total(const Map& m) {
  std::int64_t n = 0;
  for (const auto& [key, count] : m) n += count;
  return n;
}

struct ReasonWords {
  const char* key;
  const char* text;
};

// In the order of InertReason.
constexpr std::array<ReasonWords, 6> kReasons = {{
    {"no-sector", "no sector carries the line's tag"},
    {"no-landing", "no landing stands in the first sector with the tag"},
    {"landing-unresolved",
     "no landing in the first sector with the tag; a landing of the map lies in no sector the ray finds"},
    {"no-back-side", "the door has no back side"},
    {"outside-lump", "its back side or back sector lies outside its lump"},
    {"no-tag-left", "no tag is left in 1 to 255"},
}};

template <typename Container>
std::int64_t entries(const Container& c) {
  return static_cast<std::int64_t>(c.size());
}

// "1 line", "2 lines".
std::string count(std::int64_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string hereticLineSpecial(std::int16_t special) {
  auto it = referenceLists().hereticLineSpecials.find(special);
  return it == referenceLists().hereticLineSpecials.end() ? "not a Heretic special" : it->second;
}

}  // namespace

const char* reasonKey(InertReason reason) { return kReasons[static_cast<std::size_t>(reason)].key; }
const char* reasonText(InertReason reason) { return kReasons[static_cast<std::size_t>(reason)].text; }

const std::array<SummaryField, 10> kSummaryFields = {{
    {&Summary::defaultThings, "defaultThings", "default things", [](const MapFindings& m) { return total(m.defaultThings); }},
    {&Summary::defaultTextures, "defaultTextures", "default textures",
     [](const MapFindings& m) { return total(m.defaultTextures); }},
    {&Summary::defaultFlats, "defaultFlats", "default flats", [](const MapFindings& m) { return total(m.defaultFlats); }},
    {&Summary::missingInHexen, "missingInHexen", "missing in Hexen",
     [](const MapFindings& m) { return total(m.missingTextures) + total(m.missingFlats) + total(m.missingThings); }},
    {&Summary::unknownSpecials, "unknownSpecials", "untranslated specials",
     [](const MapFindings& m) { return total(m.unknownSpecials); }},
    {&Summary::inertTeleports, "inertTeleports", "inert teleports", [](const MapFindings& m) { return entries(m.inertTeleports); }},
    {&Summary::inertDoors, "inertDoors", "inert doors", [](const MapFindings& m) { return entries(m.inertDoors); }},
    {&Summary::clearedSectorSpecials, "clearedSectorSpecials", "sector specials cleared",
     [](const MapFindings& m) { return total(m.clearedSectorSpecials); }},
    {&Summary::wideTags, "wideTags", "wide tags", [](const MapFindings& m) { return entries(m.wideTags); }},
    {&Summary::reusedLandingIds, "reusedLandingIds", "reused landing ids",
     [](const MapFindings& m) { return m.reusedLandingIds; }},
}};

const ReferenceLists& referenceLists() {
  static const ReferenceLists lists = loadReferenceLists();
  return lists;
}

std::string hereticSectorSpecial(std::int16_t special) {
  switch (special) {
    case 1: return "flickering light";
    case 2: return "fast strobe";
    case 3: return "slow strobe";
    case 4: return "fast strobe, scroll east and lava damage";
    case 5: return "weak lava damage";
    case 7: return "sludge damage";
    case 8: return "glowing light";
    case 9: return "secret";
    case 10: return "door closes after 30 seconds";
    case 11: return "damage and exit";
    case 12: return "synchronised slow strobe";
    case 13: return "synchronised fast strobe";
    case 14: return "door opens after 5 minutes";
    case 15: return "low friction (ice)";
    case 16: return "strong lava damage";
    default: break;
  }
  if (special >= 20 && special <= 24) return "scroll east";
  if (special >= 25 && special <= 29) return "scroll north";
  if (special >= 30 && special <= 34) return "scroll south";
  if (special >= 35 && special <= 39) return "scroll west";
  if (special >= 40 && special <= 51) return "wind";
  return "not a Heretic special";
}

Summary summarise(const MapFindings& m) {
  Summary s;
  for (const SummaryField& f : kSummaryFields) s.*f.member = f.of(m);
  return s;
}

Summary summarise(const Report& report) {
  Summary all;
  for (const MapFindings& m : report.maps) {
    const Summary s = summarise(m);
    for (const SummaryField& f : kSummaryFields) all.*f.member += s.*f.member;
  }
  return all;
}

Report buildReport(FileSystem& files, const std::string& source) {
  Report report;
  report.source = source;
  SilentConsole silent;
  ReportObserver observer(report);
  RunContext run(files, silent, observer);
  convertWad(run, source, "target");
  if (!report.maps.empty() && isEmptyUnnamed(report.maps.front())) report.maps.erase(report.maps.begin());
  return report;
}

namespace {

std::string summaryText(const Summary& s) {
  std::ostringstream out;
  const char* separator = "";
  for (const SummaryField& f : kSummaryFields) {
    out << separator << f.words << " " << s.*f.member;
    separator = ", ";
  }
  return out.str();
}

}  // namespace

std::string reportText(const Report& report) {
  std::ostringstream out;
  const char* end = "\r\n";
  const std::string defaultTexture = nameToString(report.defaultTexture);
  const std::string defaultFlat = nameToString(report.defaultFlat);
  out << "Conversion report for " << report.source << end << end;
  for (const MapFindings& m : report.maps) {
    out << "Map " << (m.marker.empty() ? std::string("(lumps before the first map)") : m.marker + " (becomes " + m.hexenMarker + ")")
        << ":" << end;
    if (!m.defaultThings.empty()) {
      out << "  Thing types the table lacks, given the default " << report.defaultThing << ":" << end;
      for (const auto& [type, n] : m.defaultThings) out << "    type " << type << ": " << count(n, "thing") << end;
    }
    if (!m.defaultTextures.empty()) {
      out << "  Textures the table lacks, given the default \"" << defaultTexture << "\""
          << (defaultTexture == "-" ? " (no texture)" : "") << ":" << end;
      for (const auto& [name, n] : m.defaultTextures) out << "    \"" << name << "\": " << count(n, "sidedef field") << end;
    }
    if (!m.defaultFlats.empty()) {
      out << "  Flats the table lacks, given the default \"" << defaultFlat << "\""
          << (defaultFlat == "-" ? " (\"-\" is no flat)" : "") << ":" << end;
      for (const auto& [name, n] : m.defaultFlats) out << "    \"" << name << "\": " << count(n, "sector field") << end;
    }
    if (!m.missingTextures.empty() || !m.missingFlats.empty() || !m.missingThings.empty()) {
      out << "  Names and types Hexen does not have (Hexen stops loading the map):" << end;
      for (const auto& [name, n] : m.missingTextures) out << "    texture \"" << name << "\": " << count(n, "sidedef field") << end;
      for (const auto& [name, n] : m.missingFlats) out << "    flat \"" << name << "\": " << count(n, "sector field") << end;
      for (const auto& [type, n] : m.missingThings) out << "    thing type " << type << ": " << count(n, "thing") << end;
    }
    if (!m.unknownSpecials.empty()) {
      out << "  Line specials without a Hexen translation, made inert:" << end;
      for (const auto& [special, n] : m.unknownSpecials)
        out << "    special " << special << " (" << hereticLineSpecial(special) << "): " << count(n, "line") << end;
    }
    if (!m.inertTeleports.empty()) {
      out << "  Teleport lines made inert:" << end;
      for (const InertLine& l : m.inertTeleports)
        out << "    line " << l.line << " (special " << l.special << ", tag " << l.tag << "): " << reasonText(l.reason) << end;
    }
    if (!m.inertDoors.empty()) {
      out << "  Manual doors left inert:" << end;
      for (const InertLine& l : m.inertDoors)
        out << "    line " << l.line << " (special " << l.special << "): " << reasonText(l.reason) << end;
    }
    if (!m.clearedSectorSpecials.empty()) {
      out << "  Sector specials cleared:" << end;
      for (const auto& [special, n] : m.clearedSectorSpecials)
        out << "    special " << special << " (" << hereticSectorSpecial(special) << "): " << count(n, "sector") << end;
    }
    if (!m.wideTags.empty()) {
      out << "  Tags a byte argument cannot carry (the line names tag mod 256):" << end;
      for (const WideTag& t : m.wideTags)
        out << "    line " << t.line << " (special " << t.special << "): " << (t.door ? "back sector tag " : "tag ")
            << t.tag << " becomes " << (static_cast<std::uint16_t>(t.tag) & 0xFF) << end;
    }
    if (m.reusedLandingIds > 0)
      out << "  Landing ids reused: " << m.landings << " landings, " << m.reusedLandingIds
          << " share an id with an earlier one (ids run 1 to 255)" << end;
    out << "  Summary: " << summaryText(summarise(m)) << "." << end << end;
  }
  out << "Total over " << count(static_cast<std::int64_t>(report.maps.size()), "map") << ": " << summaryText(summarise(report)) << "." << end;
  return out.str();
}

std::string reportJson(const Report& report) {
  using nlohmann::ordered_json;
  auto summaryJson = [](const Summary& s) {
    ordered_json o = ordered_json::object();
    for (const SummaryField& f : kSummaryFields) o[f.key] = s.*f.member;
    return o;
  };
  auto named = [](const std::map<std::string, std::int64_t>& m) {
    ordered_json a = ordered_json::array();
    for (const auto& [name, n] : m) a.push_back({{"name", name}, {"count", n}});
    return a;
  };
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
  ordered_json maps = ordered_json::array();
  for (const MapFindings& m : report.maps) {
    ordered_json missing = ordered_json::array();
    for (const auto& [name, n] : m.missingTextures) missing.push_back({{"kind", "texture"}, {"name", name}, {"count", n}});
    for (const auto& [name, n] : m.missingFlats) missing.push_back({{"kind", "flat"}, {"name", name}, {"count", n}});
    for (const auto& [type, n] : m.missingThings) missing.push_back({{"kind", "thing"}, {"type", type}, {"count", n}});
    ordered_json unknown = ordered_json::array();
    for (const auto& [special, n] : m.unknownSpecials)
      unknown.push_back({{"special", special}, {"count", n}, {"heretic", hereticLineSpecial(special)}});
    ordered_json cleared = ordered_json::array();
    for (const auto& [special, n] : m.clearedSectorSpecials)
      cleared.push_back({{"special", special}, {"count", n}, {"heretic", hereticSectorSpecial(special)}});
    ordered_json wide = ordered_json::array();
    for (const WideTag& t : m.wideTags)
      wide.push_back({{"line", t.line}, {"special", t.special}, {"tag", t.tag},
                      {"argument", static_cast<std::uint16_t>(t.tag) & 0xFF}, {"door", t.door}});
    maps.push_back({{"marker", m.marker},
                    {"hexenMarker", m.hexenMarker},
                    {"lines", m.lines},
                    {"landings", m.landings},
                    {"unresolvedLandings", m.unresolvedLandings},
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
                    {"summary", summaryJson(summarise(m))}});
  }
  const ordered_json doc = {{"source", report.source},
                            {"defaults",
                             {{"texture", nameToString(report.defaultTexture)},
                              {"flat", nameToString(report.defaultFlat)},
                              {"thing", report.defaultThing}}},
                            {"maps", maps},
                            {"total", summaryJson(summarise(report))}};
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int runReport(FileSystem& files, Console& console, const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  bool json = false;
  for (const std::string& a : arguments) {
    if (a == "--json") json = true;
    else paths.push_back(a);
  }
  if (paths.size() != 1) {
    console.line("KOLVARD-REPORT - what a Heretic to Hexen conversion leaves to do, version 1.00");
    console.line();
    console.line("Usage: KOLVARD-REPORT [--json] <source_wad>");
    console.line();
    console.line(" source_wad : The pwad to examine");
    console.line(" --json     : The findings as one JSON document");
    return 1;
  }
  const std::string source = normalisePath(paths[0]);
  if (!checkSourceExists(files, console, source)) return 1;
  return runOnConsole(console, [&] {
    const Report report = buildReport(files, source);
    console.write(json ? reportJson(report) : reportText(report));
  });
}

}  // namespace kolvard
