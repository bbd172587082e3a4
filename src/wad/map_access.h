// Single records of a map's lumps, read from (and, for sectors, written back
// into) the working copy. A map's lumps are found by their distance from its
// THINGS (t) or LINEDEFS (l) entry, never by name.
#pragma once

#include <cstdint>

#include "wad/records.h"
#include "wad/wad.h"

namespace kolvard {

// Distances in the directory, in Heretic's map lump order.
inline constexpr std::int64_t kLinedefsFromThings = 1;
inline constexpr std::int64_t kSidedefsFromThings = 2;
inline constexpr std::int64_t kVertexesFromThings = 3;
inline constexpr std::int64_t kSectorsFromThings = 7;
inline constexpr std::int64_t kSidedefsFromLinedefs = 1;
inline constexpr std::int64_t kSectorsFromLinedefs = 6;

// Record i of the lump at directory entry `lump`; bytes outside the file read
// as zero. The index is not compared with the lump's record count.
template <typename Record>
Record readMapRecord(WadFiles& run, std::int64_t lump, std::int64_t index) {
  const std::int64_t position = sourceEntry(run, lump).filePos + index * static_cast<std::int64_t>(Record::kSize);
  std::array<std::uint8_t, Record::kSize> bytes;
  readInput(run, position, bytes, Where::readRecord);
  Record record;
  decode(bytes, record);
  return record;
}

// Number of whole records of the given kind in the lump at entry `lump`.
template <typename Record>
std::int64_t recordCount(const WadFiles& run, std::int64_t lump) {
  return sourceEntry(run, lump).size / static_cast<std::int64_t>(Record::kSize);
}

HereticLinedef readSourceLinedef(WadFiles& run, std::int64_t t, std::int64_t i);
Vertex readSourceVertex(WadFiles& run, std::int64_t t, std::int64_t i);
// From THINGS (t) or from LINEDEFS (l): the SIDEDEFS lump is t + 2 or l + 1.
Sidedef readSourceSidedefFromThings(WadFiles& run, std::int64_t t, std::int64_t i);
Sidedef readSourceSidedef(WadFiles& run, std::int64_t l, std::int64_t i);
Sector readSourceSector(WadFiles& run, std::int64_t l, std::int64_t i);
// Replaces sector i of the working copy's SECTORS lump (l + 6).
void writeSourceSector(WadFiles& run, std::int64_t l, std::int64_t i, const Sector& sector);

}  // namespace kolvard
