/*
 * Turns a map's THINGS or LINEDEFS entry number and a record index into one decoded record, or
 * puts one sector back. Both ways find the lump through the source directory, and writeInput also
 * updates cached blocks, so a later read shows the change.
 */
#include "wad/map_access.h"

namespace kolvard {

HereticLinedef readSourceLinedef(WadFiles& run, std::int64_t t, std::int64_t i) {
  return readMapRecord<HereticLinedef>(run, t + kLinedefsFromThings, i);
}

Sidedef readSourceSidedefFromThings(WadFiles& run, std::int64_t t, std::int64_t i) {
  return readMapRecord<Sidedef>(run, t + kSidedefsFromThings, i);
}

Sidedef readSourceSidedef(WadFiles& run, std::int64_t l, std::int64_t i) {
  return readMapRecord<Sidedef>(run, l + kSidedefsFromLinedefs, i);
}

Sector readSourceSector(WadFiles& run, std::int64_t l, std::int64_t i) {
  return readMapRecord<Sector>(run, l + kSectorsFromLinedefs, i);
}

void writeSourceSector(WadFiles& run, std::int64_t l, std::int64_t i, const Sector& sector) {
  // Sector 3 starts 3 * 26 = 78 bytes into the lump.
  const std::int64_t position =
      sourceEntry(run, l + kSectorsFromLinedefs).filePos + i * static_cast<std::int64_t>(Sector::kSize);
  std::array<std::uint8_t, Sector::kSize> bytes;
  encode(sector, bytes);
  writeInput(run, position, bytes, Where::writeSector);
}

}  // namespace kolvard
