// The names and numbers of both games bundled with the program, as the
// report asks them.
#include "report/report.h"

#include <algorithm>
#include <sstream>

namespace kolvard {

extern const char* const kHexenTexturesText;
extern const char* const kHexenFlatsText;
extern const char* const kHexenThingsText;
extern const char* const kHereticLineSpecialsText;
extern const char* const kHereticThingsText;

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

// Number: the short name of each thing of a list, from its description
// column ("Pod (explodes when shot...)" gives "Pod"); the first row of a
// number wins.
std::map<std::int16_t, std::string> thingNames(const char* text, std::size_t descriptionColumn) {
  std::map<std::int16_t, std::string> names;
  const auto rows = dataLines(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> cells;
    std::istringstream row(rows[i]);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() <= descriptionColumn) continue;
    std::string name = cells[descriptionColumn];
    name = trimmed(name.substr(0, std::min({name.find(" ("), name.find(';'), name.find(',')})));
    names.emplace(static_cast<std::int16_t>(std::stoi(cells[0])), name);
  }
  return names;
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
    if (cells.size() >= 4) lists.hexenSuggestions[std::stoi(cells[0])] = cells[3];
  }
  lists.hereticThingNames = thingNames(kHereticThingsText, 3);
  lists.hexenThingNames = thingNames(kHexenThingsText, 4);
  return lists;
}

}  // namespace

std::string hereticLineSpecialText(std::int16_t special) {
  auto it = referenceLists().hereticLineSpecials.find(special);
  if (it == referenceLists().hereticLineSpecials.end()) return "special " + std::to_string(special) + " (not a Heretic special)";
  // Scrollers have no trigger: their row reads "- scroll texture left (set
  // up at load)", which a scroller's finding says in its own words.
  std::string what = it->second;
  if (what.starts_with("- ")) what.erase(0, 2);
  if (const auto at = what.find(" (set up at load)"); at != std::string::npos) what.erase(at);
  return "special " + std::to_string(special) + " (" + what + ")";
}

std::string hereticThingText(std::int16_t type) {
  const auto& names = referenceLists().hereticThingNames;
  const auto it = names.find(type);
  return "type " + std::to_string(type) + (it == names.end() ? std::string() : " (" + it->second + ")");
}

std::string hexenThingText(std::int16_t type) {
  const auto& names = referenceLists().hexenThingNames;
  const auto it = names.find(type);
  return "type " + std::to_string(type) + (it == names.end() ? std::string() : " (" + it->second + ")");
}

const ReferenceLists& referenceLists() {
  static const ReferenceLists lists = loadReferenceLists();
  return lists;
}

bool hexenHasTexture(const ReferenceLists& lists, const std::string& name) {
  return name == "-" || lists.hexenTextures.contains(name);
}
bool hexenHasFlat(const ReferenceLists& lists, const std::string& name) { return lists.hexenFlats.contains(name); }
bool hexenHasThing(const ReferenceLists& lists, std::int16_t type) { return lists.hexenThings.contains(type); }
}  // namespace kolvard
