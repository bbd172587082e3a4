// The run-wide state of one conversion, passed by reference to every
// converter.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/observer.h"
#include "tables/tables.h"
#include "wad/wad.h"

namespace kolvard {

struct TeleportLanding {
  std::int64_t thingIndex = 0;  // position of the landing's thing in its lump
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t sector = -1;  // the source sector holding the point, -1 if none
  std::int16_t tid = 0;
};

// The landings of the most recently converted THINGS lump.
using TeleportLandingTable = std::vector<TeleportLanding>;

// Landing thing ids stay within what a line's byte argument can name.
inline constexpr std::int16_t kHighestLandingTid = 255;

struct RunContext : WadFiles {
  RunContext(FileSystem& f, Console& c, ConversionObserver& o = noObserver()) : WadFiles{f, c, {}, {}}, observer(o) {}
  ConversionTables tables;
  TeleportLandingTable landings;
  std::int16_t nextTid = 0;  // the last thing id handed out
  ConversionObserver& observer;
};

}  // namespace kolvard
