// The conversion table file "HEXEN.CS" and the lookups through it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/files.h"
#include "tables/first_entry_index.h"
#include "text/text.h"

namespace kolvard {

inline constexpr const char* kTableFileName = "HEXEN.CS";

struct NameMapping {
  LumpName heretic{};
  LumpName hexen{};
};

struct ThingMapping {
  std::int16_t heretic = 0;
  std::int16_t hexen = 0;
};

struct ConversionTables {
  // Entries in the order of their lines. The first entry of a key is the
  // one every lookup finds, so a later line for the same key is not kept.
  // Kept in blocks: a large table file grows without copies.
  std::deque<NameMapping> textureMap;
  std::deque<NameMapping> flatMap;
  std::deque<ThingMapping> thingMap;
  LumpName defaultTexture{};
  LumpName defaultFlat{};
  std::int16_t defaultThing = 0;
  bool defaultsSection = false;  // whether the file has a [DEFAULTS] line
  // The entry of each key, so a lookup costs no scan.
  FirstEntryIndex textureIndex;
  FirstEntryIndex flatIndex;
  FirstEntryIndex thingIndex;
};

// Reads the table file's text into the tables.
void parseConversionTables(std::string_view text, ConversionTables& tables);
// Opens, reads and closes "HEXEN.CS" in the current directory.
void loadConversionTables(FileSystem& files, ConversionTables& tables);
// Splits the file's text into lines: CR, CR LF or LF end a line, 0x1A ends
// the file, lines are cut to 255 characters.
std::vector<std::string> tableFileLines(std::string_view text);

void lookupTexture(const ConversionTables& tables, LumpName& name);
void lookupFlat(const ConversionTables& tables, LumpName& name);
std::int16_t lookupThing(const ConversionTables& tables, std::int16_t type);
// Whether the texture, flat or thing type has an entry of its own.
bool hasTexture(const ConversionTables& tables, const LumpName& name);
bool hasFlat(const ConversionTables& tables, const LumpName& name);
bool hasThing(const ConversionTables& tables, std::int16_t type);

}  // namespace kolvard
