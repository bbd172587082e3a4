#include "convert/sides_sectors.h"

#include <algorithm>
#include <cstring>

#include "wad/map_access.h"

namespace kolvard {

namespace {

// Streams the lump's whole records through the conversion; trailing bytes
// of a partial record are copied unchanged so the entry's size stays the
// source's. Unwatched, the records are changed in place as bytes
// (`changeBytes`); watched, decoded (`change`) so the observer sees them.
template <typename Record, typename Change, typename ChangeBytes, typename Observe>
void convertRecords(RunContext& run, std::int64_t entry, Change change, ChangeBytes changeBytes, Observe observe) {
  const LumpEntry source = sourceEntry(run, entry);
  LumpWriter lump(run, source.name, progressText("Converting", source.name), source.size);
  constexpr auto kSize = static_cast<std::int64_t>(Record::kSize);
  const std::int64_t count = source.size / kSize;
  RecordView<Record> records(run, entry);
  if (&run.observer == &noObserver()) {
    typename RecordView<Record>::Bytes scratch;
    for (std::int64_t i = 0; i < count;) {
      auto [bytes, inBlock] = records.run(i, scratch);
      const std::int64_t end = std::min(count, i + inBlock);
      for (; i < end; ++i, bytes += kSize) {
        const std::span<std::uint8_t, Record::kSize> out = lump.template space<Record::kSize>();
        std::memcpy(out.data(), bytes, Record::kSize);
        changeBytes(out.data());
      }
    }
  } else {
    for (std::int64_t i = 0; i < count; ++i) {
      const Record original = records[i];
      Record record = original;
      change(record);
      observe(i, original, record);
      lump.writeRecord(record);
    }
  }
  std::array<std::uint8_t, Record::kSize> rest{};
  const auto restSize = static_cast<std::size_t>(source.size - count * kSize);
  readInput(run, source.filePos + count * kSize, std::span(rest.data(), restSize), Where::readLumpData);
  lump.write(std::span<const std::uint8_t>(rest.data(), restSize));
  lump.finish();
}

}  // namespace

void convertSidedefs(RunContext& run, std::int64_t entry) {
  LookupMemo textures(run.tables, lookupTexture);
  convertRecords<Sidedef>(
      run, entry,
      [&](Sidedef& s) {
        textures.rename(s.upperTexture);
        textures.rename(s.lowerTexture);
        textures.rename(s.middleTexture);
      },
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
      [&](Sector& s) {
        flats.rename(s.ceilingFlat);
        flats.rename(s.floorFlat);
        s.special = 0;
      },
      [&](std::uint8_t* s) {
        flats.renameAt(s + Sector::kCeilingFlatAt);
        flats.renameAt(s + Sector::kFloorFlatAt);
        s[Sector::kSpecialAt] = 0;
        s[Sector::kSpecialAt + 1] = 0;
      },
      [&](std::int64_t i, const Sector& in, const Sector& out) { run.observer.sector(i, in, out); });
}

}  // namespace kolvard
