#include "convert/sides_sectors.h"

#include <algorithm>

#include "wad/map_access.h"

namespace kolvard {

namespace {

// Streams the lump's whole records through `change`; trailing bytes of a
// partial record are copied unchanged so the entry's size stays the source's.
template <typename Record, typename Change, typename Observe>
void convertRecords(RunContext& run, std::int64_t entry, Change change, Observe observe) {
  const LumpEntry source = sourceEntry(run, entry);
  LumpWriter lump(run, source.name, progressText("Converting", source.name), source.size);
  constexpr auto kSize = static_cast<std::int64_t>(Record::kSize);
  const std::int64_t count = source.size / kSize;
  RecordView<Record> records(run, entry);
  for (std::int64_t i = 0; i < count; ++i) {
    const Record original = records[i];
    Record record = original;
    change(record);
    observe(i, original, record);
    lump.writeRecord(record);
  }
  std::array<std::uint8_t, Record::kSize> rest{};
  const auto restSize = static_cast<std::size_t>(source.size - count * kSize);
  readInput(run, source.filePos + count * kSize, std::span(rest.data(), restSize), Where::readLumpData);
  lump.write(std::span<const std::uint8_t>(rest.data(), restSize));
  lump.finish();
}

}  // namespace

void convertSidedef(const ConversionTables& tables, Sidedef& side) {
  lookupTexture(tables, side.upperTexture);
  lookupTexture(tables, side.lowerTexture);
  lookupTexture(tables, side.middleTexture);
}

void convertSector(const ConversionTables& tables, Sector& sector) {
  lookupFlat(tables, sector.ceilingFlat);
  lookupFlat(tables, sector.floorFlat);
  sector.special = 0;
}

void convertSidedefs(RunContext& run, std::int64_t entry) {
  convertRecords<Sidedef>(
      run, entry, [&](Sidedef& s) { convertSidedef(run.tables, s); },
      [&](std::int64_t i, const Sidedef& in, const Sidedef& out) { run.observer.sidedef(i, in, out); });
}

void convertSectors(RunContext& run, std::int64_t entry) {
  convertRecords<Sector>(
      run, entry, [&](Sector& s) { convertSector(run.tables, s); },
      [&](std::int64_t i, const Sector& in, const Sector& out) { run.observer.sector(i, in, out); });
}

}  // namespace kolvard
