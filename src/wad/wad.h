// The WAD container: the working copy read through a block cache, the target
// written front to back through a buffer, and lump copying between them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/files.h"
#include "wad/records.h"

namespace kolvard {

// A bounded set-associative cache of the working copy's blocks. Writes go
// through to the file, so the file is always current.
struct BlockCache {
  static constexpr int kBlockShift = 15;
  static constexpr std::int64_t kBlockSize = std::int64_t{1} << kBlockShift;
  static constexpr std::size_t kWays = 4;
  static constexpr std::size_t kSets = 4;
  static constexpr std::size_t kSlots = kWays * kSets;
  // Each slot's block, taken from the heap when the slot is first used.
  std::array<std::unique_ptr<std::uint8_t[]>, kSlots> storage;
  std::int64_t block[kSlots] = {};
  std::uint64_t lastUse[kSlots] = {};
  // A pinned slot is never reloaded; record views pin the block they point
  // into. At most two views live at once (a scan and a search inside it),
  // so a set keeps a free way; should every way be pinned, the bytes are
  // read from the file instead.
  std::uint32_t pins[kSlots] = {};
  std::uint64_t clock = 0;
  std::size_t lastSlot = 0;
};

struct InputWad {
  FileId file;
  std::int64_t fileSize = 0;
  WadHeader header;
  // Entry n of the directory (from 1) is directory[n - 1]; every entry lies
  // within the file.
  std::vector<LumpEntry> directory;
  BlockCache cache;
  // Where the file's position stands after our own operations (it is moved
  // by nothing else), -1 when not known: a read that follows the last
  // needs no seek.
  std::int64_t position = -1;
};

struct OutputWad {
  static constexpr std::size_t kBufferSize = 256 * 1024;
  FileId file;
  WadHeader header;
  std::vector<LumpEntry> directory;
  std::int64_t dataOffset = WadHeader::kSize;  // the running data offset
  // The target's buffer: its first `pending` bytes are not yet written.
  std::vector<std::uint8_t> buffer;
  std::size_t pending = 0;
};

// What every converter works with: the two files and the console.
struct WadFiles {
  FileSystem& files;
  Console& console;
  InputWad input;
  OutputWad output;
};

void openInputWad(WadFiles& run, const std::string& path);
// The same for a file already open for reading and writing, which the input
// then owns.
void openInputWad(WadFiles& run, FileId file);
void closeInputWad(WadFiles& run);
void createOutputWad(WadFiles& run, const std::string& path);
void appendLumpEntry(WadFiles& run, const LumpName& name);
void setLumpSize(WadFiles& run, std::int64_t size);
void copyLump(WadFiles& run, std::int64_t entry);
void finishOutputWad(WadFiles& run);

// Number of entries in the source directory.
std::int64_t lumpCount(const WadFiles& run);
// Source entry n (from 1); an entry past the directory is an empty lump at 0.
LumpEntry sourceEntry(const WadFiles& run, std::int64_t entry);

// Reads the working copy at an absolute position through the cache; the part
// of the range outside the file reads as zero bytes.
void readInput(WadFiles& run, std::int64_t position, std::span<std::uint8_t> out, Where where);
// The cache slot holding the block (position / kBlockSize), loading it into
// the least recently used unpinned way of its set; none when every way of
// the set is pinned. The slot's bytes stay valid until the next block is
// loaded, or while the slot is pinned.
std::optional<std::size_t> cachedSlot(WadFiles& run, std::int64_t blockIndex, Where where);
inline const std::uint8_t* slotData(const WadFiles& run, std::size_t slot) {
  return run.input.cache.storage[slot].get();
}
inline void pinSlot(BlockCache& cache, std::size_t slot) { ++cache.pins[slot]; }
inline void unpinSlot(BlockCache& cache, std::size_t slot) { --cache.pins[slot]; }

// Writes into the working copy at an absolute position inside the file.
void writeInput(WadFiles& run, std::int64_t position, std::span<const std::uint8_t> bytes, Where where);

// Appends bytes to the target at the running write position.
void writeTarget(WadFiles& run, std::span<const std::uint8_t> bytes);
// Room for n more bytes at the end of the target's buffer (n below its
// size), written out first when they would not fit: the same bytes at the
// same moments as writeTarget of n bytes, filled in place.
inline std::span<std::uint8_t> targetSpace(WadFiles& run, std::size_t n);
// Writes out the buffered bytes. The buffer is written when it fills, before
// a lump that the host copies directly, and when the target is finished.
void flushTarget(WadFiles& run);

// "Copying Lump \"NAME\"... " style texts.
std::string progressText(std::string_view verb, const LumpName& name);

// Writes one target lump: appends its entry, shows its progress text, takes
// its bytes and, on finish(), sets its size and shows "done!". A size given
// up front is reserved before the text is shown; without one the lump's size
// is the bytes written.
class LumpWriter {
 public:
  LumpWriter(WadFiles& run, const LumpName& name, std::string_view progress,
             std::optional<std::int64_t> size = std::nullopt);
  LumpWriter(const LumpWriter&) = delete;
  LumpWriter& operator=(const LumpWriter&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  template <typename Record>
  void writeRecord(const Record& record) {
    encode(record, space<Record::kSize>());
  }
  // Room for the lump's next n bytes, to be filled in place.
  std::span<std::uint8_t> space(std::size_t n) {
    written_ += static_cast<std::int64_t>(n);
    return targetSpace(run_, n);
  }
  template <std::size_t N>
  std::span<std::uint8_t, N> space() {
    return std::span<std::uint8_t, N>(space(N).data(), N);
  }
  void finish();

 private:
  WadFiles& run_;
  bool sized_;
  std::int64_t written_ = 0;
};

inline std::span<std::uint8_t> targetSpace(WadFiles& run, std::size_t n) {
  OutputWad& out = run.output;
  if (out.pending + n > OutputWad::kBufferSize) flushTarget(run);
  const std::span<std::uint8_t> room(out.buffer.data() + out.pending, n);
  out.pending += n;
  return room;
}

}  // namespace kolvard
