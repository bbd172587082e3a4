// The conversion table file "HEXEN.CS" and the lookups through it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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
  // Names are kept in blocks: a large table file grows without copies.
  std::deque<NameMapping> textureMap;
  std::deque<NameMapping> flatMap;
  std::vector<ThingMapping> thingMap;  // at most one entry per 16-bit type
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

// The lookups of one lump, remembered: a map's names repeat from record to
// record, and a name seen before costs one compare. The tables must not
// change while it is in use.
class LookupMemo {
 public:
  using Lookup = void (*)(const ConversionTables&, LumpName&);
  // Every slot starts out holding the empty name's lookup, so no slot is
  // ever unfilled.
  LookupMemo(const ConversionTables& tables, Lookup lookup) : tables_(tables), lookup_(lookup) {
    LumpName empty{};
    lookup_(tables_, empty);
    slots_.fill({0, empty});
  }

  // Renames the 8 bytes of a name inside a record.
  void renameAt(std::uint8_t* bytes) {
    std::uint64_t raw;
    std::memcpy(&raw, bytes, sizeof raw);
    Slot& slot = slots_[(raw * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (slot.from != raw) {
      LumpName name;
      std::memcpy(name.data(), bytes, name.size());
      lookup_(tables_, name);
      slot = {raw, name};
    }
    std::memcpy(bytes, slot.to.data(), slot.to.size());
  }

 private:
  static constexpr int kSlotBits = 8;
  struct Slot {
    std::uint64_t from;  // the name's 8 bytes as they stand
    LumpName to;
  };
  const ConversionTables& tables_;
  Lookup lookup_;
  std::array<Slot, std::size_t{1} << kSlotBits> slots_;
};

std::int16_t lookupThing(const ConversionTables& tables, std::int16_t type);

// The thing lookups of one lump, remembered the same way.
class ThingMemo {
 public:
  explicit ThingMemo(const ConversionTables& tables) : tables_(tables) {
    slots_.fill({0, lookupThing(tables_, 0)});
  }

  std::int16_t lookup(std::int16_t type) {
    Slot& slot = slots_[static_cast<std::uint16_t>(type) % slots_.size()];
    if (slot.from != type) slot = {type, lookupThing(tables_, type)};
    return slot.to;
  }

 private:
  struct Slot {
    std::int16_t from;
    std::int16_t to;
  };
  const ConversionTables& tables_;
  std::array<Slot, 64> slots_;
};
// Whether the texture, flat or thing type has an entry of its own.
bool hasTexture(const ConversionTables& tables, const LumpName& name);
bool hasFlat(const ConversionTables& tables, const LumpName& name);
bool hasThing(const ConversionTables& tables, std::int16_t type);

}  // namespace kolvard
