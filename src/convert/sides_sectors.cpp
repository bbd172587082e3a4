/*
 * Rewrites SIDEDEFS and SECTORS record by record without changing their size. Both converters
 * share one streaming loop and supply two callbacks, one that edits a record's bytes in the output
 * and one that reports it to the observer. Working on bytes means that fields the edit does not
 * touch pass through exactly as read.
 */
#include "convert/sides_sectors.h"

#include <algorithm>
#include <cstring>

#include "wad/map_access.h"

namespace kolvard {

namespace {

// Streams the lump's whole records through `change`, which converts a
// record in place as bytes; trailing bytes of a partial record are copied
// unchanged so the entry's size stays the source's. A watching observer
// sees each record decoded, before and after.
template <typename Record, typename Change, typename Observe>
void convertRecords(RunContext& run, std::int64_t entry, Change change, Observe observe) {
  const LumpEntry source = sourceEntry(run, entry);
  LumpWriter lump(run, source.name, progressText("Converting", source.name), source.size);
  constexpr auto kSize = static_cast<std::int64_t>(Record::kSize);
  const std::int64_t count = source.size / kSize;
  RecordView<Record> records(run, entry);
  // noObserver returns the same object each time, so comparing addresses tells whether anyone
  // listens; if not, decoding each record twice is skipped.
  const bool watched = &run.observer != &noObserver();
  typename RecordView<Record>::Bytes scratch;
  // There is no increment here: each pass fetches the records available from i onwards, and the
  // inner loop advances i through them, held to count by the minimum above it.
  for (std::int64_t i = 0; i < count;) {
    auto [bytes, inBlock] = records.run(i, scratch);
    const std::int64_t end = std::min(count, i + inBlock);
    for (; i < end; ++i, bytes += kSize) {
      const std::span<std::uint8_t, Record::kSize> out = lump.template space<Record::kSize>();
      std::memcpy(out.data(), bytes, Record::kSize);
      // The edit works on the copy in the output, so bytes still holds the source record for the
      // decoding below.
      change(out.data());
      if (watched) {
        Record before, after;
        decode(std::span<const std::uint8_t, Record::kSize>(bytes, Record::kSize), before);
        decode(std::span<const std::uint8_t, Record::kSize>(out), after);
        observe(i, before, after);
      }
    }
  }
  std::array<std::uint8_t, Record::kSize> rest{};
  const auto restSize = static_cast<std::size_t>(source.size - count * kSize);
  // At most one byte less than a record is left, so rest is large enough. A SECTORS lump of 60
  // bytes has two 26-byte records and 8 bytes left over.
  readInput(run, source.filePos + count * kSize, std::span(rest.data(), restSize), Where::readLumpData);
  lump.write(std::span<const std::uint8_t>(rest.data(), restSize));
  lump.finish();
}

}  // namespace

void convertSidedefs(RunContext& run, std::int64_t entry) {
  LookupMemo textures(run.tables, lookupTexture);
  convertRecords<Sidedef>(
      run, entry,
      [&](std::uint8_t* s) {
        textures.renameAt(s + Sidedef::kUpperTextureAt);
        textures.renameAt(s + Sidedef::kLowerTextureAt);
        textures.renameAt(s + Sidedef::kMiddleTextureAt);
      },
      [&](std::int64_t i, const Sidedef& in, const Sidedef& out) { run.observer.sidedef(i, in, out); });
}

void convertSectors(RunContext& run, std::int64_t entry) {
  LookupMemo flats(run.tables, lookupFlat);
  convertRecords<Sector>(
      run, entry,
      [&](std::uint8_t* s) {
        flats.renameAt(s + Sector::kCeilingFlatAt);
        flats.renameAt(s + Sector::kFloorFlatAt);
        // Both bytes of the 16-bit special are cleared. The tag is left alone, as it may be one
        // that tagDoorSector gave the sector for a door line.
        s[Sector::kSpecialAt] = 0;
        s[Sector::kSpecialAt + 1] = 0;
      },
      [&](std::int64_t i, const Sector& in, const Sector& out) { run.observer.sector(i, in, out); });
}

}  // namespace kolvard
