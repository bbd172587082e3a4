// Single records of a map's lumps, read from (and, for sectors, written back
// into) the working copy. A map's lumps are found by their distance from its
// THINGS (t) or LINEDEFS (l) entry, never by name.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "wad/records.h"
#include "wad/wad.h"

namespace kolvard {

// Entries of a map's lumps after its marker, in Heretic's order; the node
// builder's (SEGS, SSECTORS, NODES) only the companions read.
inline constexpr std::size_t kThingsAfterMarker = 1, kLinedefsAfterMarker = 2, kSidedefsAfterMarker = 3,
                             kVertexesAfterMarker = 4, kSegsAfterMarker = 5, kSubsectorsAfterMarker = 6,
                             kNodesAfterMarker = 7, kSectorsAfterMarker = 8;
// The same distances between two of them.
constexpr std::int64_t lumpDistance(std::size_t from, std::size_t to) {
  return static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
}
inline constexpr std::int64_t kLinedefsFromThings = lumpDistance(kThingsAfterMarker, kLinedefsAfterMarker);
inline constexpr std::int64_t kSidedefsFromThings = lumpDistance(kThingsAfterMarker, kSidedefsAfterMarker);
inline constexpr std::int64_t kVertexesFromThings = lumpDistance(kThingsAfterMarker, kVertexesAfterMarker);
inline constexpr std::int64_t kSidedefsFromLinedefs = lumpDistance(kLinedefsAfterMarker, kSidedefsAfterMarker);
inline constexpr std::int64_t kSectorsFromLinedefs = lumpDistance(kLinedefsAfterMarker, kSectorsAfterMarker);
inline constexpr std::int64_t kSegsFromLinedefs = lumpDistance(kLinedefsAfterMarker, kSegsAfterMarker);
inline constexpr std::int64_t kSubsectorsFromLinedefs = lumpDistance(kLinedefsAfterMarker, kSubsectorsAfterMarker);
inline constexpr std::int64_t kNodesFromLinedefs = lumpDistance(kLinedefsAfterMarker, kNodesAfterMarker);
static_assert(kLinedefsFromThings == 1 && kSidedefsFromThings == 2 && kVertexesFromThings == 3 &&
              kSidedefsFromLinedefs == 1 && kSectorsFromLinedefs == 6 && kSegsFromLinedefs == 3 &&
              kSubsectorsFromLinedefs == 4 && kNodesFromLinedefs == 5);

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

// Records of one lump read through the cache. The view pins the block it used
// last and keeps a window of it (the record starts whose whole record lies in
// that block and in the file), so a record inside the window costs one
// compare. Reads exactly what readMapRecord reads.
template <typename Record>
class RecordView {
 public:
  static constexpr auto kSize = static_cast<std::int64_t>(Record::kSize);
  using Bytes = std::array<std::uint8_t, Record::kSize>;

  RecordView(WadFiles& run, std::int64_t lump) : run_(run), base_(sourceEntry(run, lump).filePos) {}
  ~RecordView() { unpin(); }
  RecordView(const RecordView&) = delete;
  RecordView& operator=(const RecordView&) = delete;

  // The record's bytes: inside the cache, or in `scratch` when the record
  // crosses a block or the file's end.
  const std::uint8_t* bytes(std::int64_t index, Bytes& scratch) {
    const std::int64_t position = base_ + index * kSize;
    const auto offset = static_cast<std::uint64_t>(position - windowStart_);
    if (offset < windowLength_) return window_ + offset;
    return refill(position, scratch);
  }

  // Records index, index + 1, ... that lie in the pinned window, back to
  // back: their bytes and how many (at least 1).
  std::pair<const std::uint8_t*, std::int64_t> run(std::int64_t index, Bytes& scratch) {
    const std::uint8_t* first = bytes(index, scratch);
    if (first == scratch.data()) return {first, 1};
    const auto offset = static_cast<std::int64_t>(first - window_);
    return {first, (static_cast<std::int64_t>(windowLength_) - 1 - offset) / kSize + 1};
  }

  // A 16-bit field of record index, read alone.
  std::int16_t field16(std::int64_t index, std::size_t at) {
    Bytes scratch;
    return readLe16s(std::span<const std::uint8_t>(bytes(index, scratch), Record::kSize), at);
  }

  Record operator[](std::int64_t index) {
    Bytes scratch;
    Record record;
    decode(std::span<const std::uint8_t, Record::kSize>(bytes(index, scratch), Record::kSize), record);
    return record;
  }

 private:
  // Out of line: the common case above stays small enough for registers.
  [[gnu::noinline]] const std::uint8_t* refill(std::int64_t position, Bytes& scratch) {
    const std::int64_t block = position >> BlockCache::kBlockShift;
    const std::int64_t blockStart = block << BlockCache::kBlockShift;
    const std::int64_t usable = std::min(blockStart + BlockCache::kBlockSize, run_.input.fileSize);
    if (position < 0 || position + kSize > usable) {
      readInput(run_, position, scratch, Where::readRecord);
      return scratch.data();
    }
    unpin();
    const auto slot = cachedSlot(run_, block, Where::readRecord);
    if (!slot) {
      readInput(run_, position, scratch, Where::readRecord);
      return scratch.data();
    }
    slot_ = *slot;
    pinSlot(run_.input.cache, slot_);
    pinned_ = true;
    windowStart_ = blockStart;
    windowLength_ = static_cast<std::uint64_t>(usable - kSize - blockStart + 1);
    window_ = slotData(run_, slot_);
    return window_ + (position - blockStart);
  }

  void unpin() {
    if (pinned_) unpinSlot(run_.input.cache, slot_);
    pinned_ = false;
    windowLength_ = 0;
  }

  WadFiles& run_;
  std::int64_t base_;
  std::size_t slot_ = 0;
  bool pinned_ = false;
  std::int64_t windowStart_ = 0;
  std::uint64_t windowLength_ = 0;
  const std::uint8_t* window_ = nullptr;
};

// Number of whole records of the given kind in the lump at entry `lump`.
template <typename Record>
std::int64_t recordCount(const WadFiles& run, std::int64_t lump) {
  return sourceEntry(run, lump).size / static_cast<std::int64_t>(Record::kSize);
}

HereticLinedef readSourceLinedef(WadFiles& run, std::int64_t t, std::int64_t i);
// From THINGS (t) or from LINEDEFS (l): the SIDEDEFS lump is t + 2 or l + 1.
Sidedef readSourceSidedefFromThings(WadFiles& run, std::int64_t t, std::int64_t i);
Sidedef readSourceSidedef(WadFiles& run, std::int64_t l, std::int64_t i);
Sector readSourceSector(WadFiles& run, std::int64_t l, std::int64_t i);
// Replaces sector i of the working copy's SECTORS lump (l + 6).
void writeSourceSector(WadFiles& run, std::int64_t l, std::int64_t i, const Sector& sector);

}  // namespace kolvard
