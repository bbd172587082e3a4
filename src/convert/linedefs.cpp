/*
 * Converts a map's Heretic linedefs to Hexen ones in two passes over the same source lump. The
 * first pass records which tags the lines use and the highest of them; the second writes one
 * output record per line and hands those whose special has a rule to translateSpecial. A
 * LinedefConversion carries the state: the taken tags, from which new door tags are drawn, and the
 * teleport lookups, built on first use. Giving a sector a tag changes the source SECTORS lump, so
 * the lookups are corrected in the same step.
 */
#include "convert/linedefs.h"

#include <algorithm>
#include <cstring>

#include "convert/translate.h"
#include "wad/map_access.h"

namespace kolvard {

namespace {

// Returns 0 when 1 to kHighestDoorTag are all taken; 0 can't be a result otherwise, since it marks
// a sector as untagged.
std::int16_t lowestFreeTag(const std::bitset<256>& taken) {
  for (std::int16_t t = 1; t <= kHighestDoorTag; ++t)
    if (!taken.test(static_cast<std::size_t>(t))) return t;
  return 0;
}

// Runs once per conversion, so the landings must have their sectors by then. try_emplace keeps the
// first entry for a key: sector tags 5, 0, 5 give 5 -> sector 0 and 0 -> sector 1. Landings
// without a sector are filed under their negative number.
void gatherTeleportTargets(RunContext& run, LinedefConversion& conversion) {
  LinedefConversion::TeleportTargets& targets = conversion.teleports;
  if (targets.gathered) return;
  const std::int64_t sectors = conversion.linedefsEntry + kSectorsFromLinedefs;
  const std::int64_t count = recordCount<Sector>(run, sectors);
  RecordView<Sector> view(run, sectors);
  for (std::int64_t i = 0; i < count; ++i) targets.firstSectorOfTag.try_emplace(view.field16(i, Sector::kTagAt), i);
  for (std::size_t i = 0; i < run.landings.size(); ++i) {
    targets.firstLandingOfSector.try_emplace(run.landings[i].sector, i);
    targets.someLandingUnresolved = targets.someLandingUnresolved || run.landings[i].sector < 0;
  }
  targets.gathered = true;
}

// A door sector that had no tag now carries `tag`: the first sector of each
// of the two tags may change. The first untagged sector only moves forward
// (tags are never taken away), so its searches cost one pass in all.
void noteDoorTag(RunContext& run, LinedefConversion& conversion, std::int64_t sector, std::int16_t tag) {
  LinedefConversion::TeleportTargets& targets = conversion.teleports;
  // Nothing to correct yet: a later gathering reads the tag from the lump itself.
  if (!targets.gathered) return;
  auto [first, added] = targets.firstSectorOfTag.try_emplace(tag, sector);
  // If tag 7 was first found on sector 5 and sector 3 now gets it, sector 3 becomes the first.
  if (!added) first->second = std::min(first->second, sector);
  const auto untagged = targets.firstSectorOfTag.find(0);
  if (untagged == targets.firstSectorOfTag.end() || untagged->second != sector) return;
  const std::int64_t sectors = conversion.linedefsEntry + kSectorsFromLinedefs;
  const std::int64_t count = recordCount<Sector>(run, sectors);
  RecordView<Sector> view(run, sectors);
  // With sectors 2, 4 and 6 untagged, tagging 4 leaves the entry at 2; tagging 2 afterwards passes
  // over 4 and stops at 6.
  for (std::int64_t i = sector + 1; i < count; ++i)
    if (view.field16(i, Sector::kTagAt) == 0) {
      untagged->second = i;
      return;
    }
  // No untagged sector is left, so a lookup of tag 0 must give -1.
  targets.firstSectorOfTag.erase(untagged);
}

}  // namespace

// Tag 0 is looked up like the others and gives the first untagged sector; -1 means no sector
// carries the tag.
std::int64_t firstSectorWithTag(RunContext& run, LinedefConversion& conversion, std::int16_t tag) {
  gatherTeleportTargets(run, conversion);
  const auto found = conversion.teleports.firstSectorOfTag.find(tag);
  return found == conversion.teleports.firstSectorOfTag.end() ? -1 : found->second;
}

// The pointer leads into run.landings and holds only while that vector is not resized.
const TeleportLanding* firstLandingIn(RunContext& run, LinedefConversion& conversion, std::int64_t sector) {
  gatherTeleportTargets(run, conversion);
  const auto found = conversion.teleports.firstLandingOfSector.find(sector);
  return found == conversion.teleports.firstLandingOfSector.end() ? nullptr : &run.landings[found->second];
}

bool someLandingUnresolved(RunContext& run, LinedefConversion& conversion) {
  gatherTeleportTargets(run, conversion);
  return conversion.teleports.someLandingUnresolved;
}

// Counts up from the highest line tag (12 gives 13, then 14; -1 or 0 gives 1). Once that reaches
// kHighestDoorTag, it fills the lowest gap instead, and returns 0 when there is none.
std::int16_t nextFreeTag(LinedefConversion& conversion) {
  std::int16_t tag = 0;
  if (conversion.highestTag < kHighestDoorTag) {
    tag = static_cast<std::int16_t>(std::max<std::int16_t>(conversion.highestTag, 0) + 1);
    conversion.highestTag = tag;
  } else {
    tag = lowestFreeTag(conversion.takenTags);
    if (tag == 0) return 0;
  }
  // Marked on both paths, or the gap search could hand the same tag out twice.
  conversion.takenTags.set(static_cast<std::size_t>(tag));
  return tag;
}

void noteSectorTags(RunContext& run, LinedefConversion& conversion) {
  const std::int64_t sectors = conversion.linedefsEntry + kSectorsFromLinedefs;
  const std::int64_t count = recordCount<Sector>(run, sectors);
  RecordView<Sector> view(run, sectors);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int16_t tag = view.field16(i, Sector::kTagAt);
    // Tags outside the range can't clash with one handed out, and would not fit the bitset.
    if (tag >= 1 && tag <= kHighestDoorTag) conversion.takenTags.set(static_cast<std::size_t>(tag));
  }
  conversion.sectorTagsNoted = true;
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
  // A second line with the same sector behind it ends here and shares the tag the first one wrote;
  // false tells the caller that the tag is not new.
  if (sector.tag != 0) return {DoorTagResult::tagged, sector.tag, false};
  // Sectors count only once the tags pass 255; up to there the tags follow
  // the highest line tag. Later writes are this pass's own, noted as handed out.
  if (conversion.highestTag >= kHighestDoorTag && !conversion.sectorTagsNoted) noteSectorTags(run, conversion);
  const std::int16_t tag = nextFreeTag(conversion);
  if (tag == 0) return {DoorTagResult::noTagLeft};
  sector.tag = tag;
  writeSourceSector(run, l, side.sector, sector);
  noteDoorTag(run, conversion, side.sector, tag);
  return {DoorTagResult::tagged, tag, true};
}

// Must finish before any door tag is handed out, since a later line may hold a higher tag.
void scanLineTags(RunContext& run, LinedefConversion& conversion) {
  RecordView<HereticLinedef> lines(run, conversion.linedefsEntry);
  std::int16_t highest = -1;
  for (std::int64_t i = 0; i < conversion.recordCount; ++i) {
    const std::int16_t tag = lines.field16(i, HereticLinedef::kTagAt);
    highest = std::max(highest, tag);
    // Tags are marked by their low byte: 300 marks 44, and -1 marks 255.
    conversion.takenTags.set(static_cast<std::uint16_t>(tag) & 0xFFu);
  }
  conversion.takenTags.reset(0);
  conversion.highestTag = highest;
}

void convertLinedefs(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  LinedefConversion conversion;
  conversion.linedefsEntry = entry;
  // The division drops an incomplete record at the end of the lump.
  conversion.recordCount = source.size / static_cast<std::int64_t>(HereticLinedef::kSize);

  const std::string text = progressText("Converting", source.name);
  run.console.write(text + "Pass #1... ");
  scanLineTags(run, conversion);
  run.console.line("done!");

  LumpWriter lump(run, source.name, text + "Pass #2... ");
  const bool watched = &run.observer != &noObserver();
  RecordView<HereticLinedef> lines(run, entry);
  RecordView<HereticLinedef>::Bytes scratch;
  for (std::int64_t i = 0; i < conversion.recordCount;) {
    auto [bytes, inBlock] = lines.run(i, scratch);
    // The block may reach past the last whole record, so it is cut to the count; the inner loop
    // moves i on to the next block.
    const std::int64_t end = std::min(conversion.recordCount, i + inBlock);
    for (; i < end; ++i, bytes += HereticLinedef::kSize) {
      const std::span<const std::uint8_t, HereticLinedef::kSize> in(bytes, HereticLinedef::kSize);
      // Most lines have no special the table knows: they keep their flags
      // and lose the special, which unwatched is a copy of their bytes.
      if (!watched && findSpecialRule(readLe16s(in, HereticLinedef::kSpecialAt)) == nullptr) {
        std::uint8_t* o = lump.space<HexenLinedef::kSize>().data();
        // The copy below takes everything before the special in one piece, which needs that field
        // at the same offset in both formats.
        static_assert(HexenLinedef::kSpecialAt == HereticLinedef::kSpecialAt);
        std::memcpy(o, bytes, HereticLinedef::kSpecialAt);  // the vertices and the flags
        std::memset(o + HexenLinedef::kSpecialAt, 0, HexenLinedef::kFrontSideAt - HexenLinedef::kSpecialAt);
        std::memcpy(o + HexenLinedef::kFrontSideAt, bytes + HereticLinedef::kFrontSideAt, 4);  // the sides
        continue;
      }
      HereticLinedef line;
      decode(in, line);
      HexenLinedef out;
      out.v1 = line.v1;
      out.v2 = line.v2;
      // Only the vertices and sides are copied here; the flags and the special are left to this
      // call.
      const SpecialTranslation special = translateSpecial(run, conversion, line, out);
      out.frontSide = line.frontSide;
      out.backSide = line.backSide;
      // Comes after the sides are set, so the observer sees the record as it will be written.
      run.observer.line(i, line, out, special);
      lump.writeRecord(out);
    }
  }
  lump.finish();
}

}  // namespace kolvard
