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

// Records of one lump read through the cache; keeps a pointer into the block
// it used last, so reading the next record costs no lookup. Reads exactly
// what readMapRecord reads.
template <typename Record>
class RecordView {
 public:
  static constexpr auto kSize = static_cast<std::int64_t>(Record::kSize);

  RecordView(WadFiles& run, std::int64_t lump) : run_(run), base_(sourceEntry(run, lump).filePos) {}
  // A view of the records from an absolute position on.
  RecordView(WadFiles& run, std::int64_t position, int) : run_(run), base_(position) {}

  Record operator[](std::int64_t index) {
    const std::int64_t position = base_ + index * kSize;
    const std::int64_t block = position >> BlockCache::kBlockShift;
    const std::int64_t offset = position & (BlockCache::kBlockSize - 1);
    Record record;
    if (block != block_ || run_.input.cache.block[slot_] != block || offset + kSize > BlockCache::kBlockSize ||
        position < 0 || position + kSize > run_.input.fileSize) {
      if (position < 0 || position + kSize > run_.input.fileSize || offset + kSize > BlockCache::kBlockSize) {
        std::array<std::uint8_t, Record::kSize> bytes;
        readInput(run_, position, bytes, Where::readRecord);
        decode(bytes, record);
        return record;
      }
      slot_ = cachedSlot(run_, block, Where::readRecord);
      block_ = block;
    }
    decode(std::span<const std::uint8_t, Record::kSize>(slotData(run_, slot_) + offset, Record::kSize), record);
    return record;
  }

 private:
  WadFiles& run_;
  std::int64_t base_;
  std::int64_t block_ = -1;
  std::size_t slot_ = 0;
};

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
