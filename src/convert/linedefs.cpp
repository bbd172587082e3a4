#include "convert/linedefs.h"

#include <algorithm>

#include "convert/translate.h"
#include "wad/map_access.h"

namespace kolvard {

std::int64_t findSectorByTag(RunContext& run, const LinedefConversion& conversion, std::int16_t tag) {
  const std::int64_t sectors = conversion.linedefsEntry + kSectorsFromLinedefs;
  const std::int64_t count = recordCount<Sector>(run, sectors);
  RecordView<Sector> view(run, sectors);
  for (std::int64_t i = 0; i < count; ++i)
    if (view[i].tag == tag) return i;
  return -1;
}

std::int16_t nextFreeTag(LinedefConversion& conversion) {
  if (conversion.highestTag >= kHighestDoorTag) return 0;
  conversion.highestTag = static_cast<std::int16_t>(std::max<std::int16_t>(conversion.highestTag, 0) + 1);
  return conversion.highestTag;
}

DoorTag tagDoorSector(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line) {
  const std::int64_t l = conversion.linedefsEntry;
  // Nothing outside the map's SIDEDEFS and SECTORS lumps is read or written.
  if (line.backSide < 0) return {DoorTagResult::noBackSide};
  if (line.backSide >= recordCount<Sidedef>(run, l + kSidedefsFromLinedefs)) return {DoorTagResult::backSideOutside};
  const Sidedef side = readSourceSidedef(run, l, line.backSide);
  if (side.sector < 0 || side.sector >= recordCount<Sector>(run, l + kSectorsFromLinedefs))
    return {DoorTagResult::sectorOutside};
  Sector sector = readSourceSector(run, l, side.sector);
  if (sector.tag != 0) return {DoorTagResult::tagged, sector.tag, false};
  const std::int16_t tag = nextFreeTag(conversion);
  if (tag == 0) return {DoorTagResult::noTagLeft};
  sector.tag = tag;
  writeSourceSector(run, l, side.sector, sector);
  return {DoorTagResult::tagged, tag, true};
}

std::int16_t highestLineTag(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  const std::int64_t count = source.size / static_cast<std::int64_t>(HereticLinedef::kSize);
  std::int16_t highest = -1;
  RecordView<HereticLinedef> lines(run, entry);
  for (std::int64_t i = 0; i < count; ++i) highest = std::max(highest, lines[i].tag);
  return highest;
}

void convertLinedefs(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  LinedefConversion conversion;
  conversion.linedefsEntry = entry;
  conversion.recordCount = source.size / static_cast<std::int64_t>(HereticLinedef::kSize);

  const std::string text = progressText("Converting", source.name);
  run.console.write(text + "Pass #1... ");
  conversion.highestTag = highestLineTag(run, entry);
  run.console.line("done!");

  LumpWriter lump(run, source.name, text + "Pass #2... ");
  RecordView<HereticLinedef> lines(run, entry);
  for (std::int64_t i = 0; i < conversion.recordCount; ++i) {
    const HereticLinedef line = lines[i];
    HexenLinedef out;
    out.v1 = line.v1;
    out.v2 = line.v2;
    const SpecialTranslation special = translateSpecial(run, conversion, line, out);
    out.frontSide = line.frontSide;
    out.backSide = line.backSide;
    run.observer.line(i, line, out, special);
    lump.writeRecord(out);
  }
  lump.finish();
}

}  // namespace kolvard
