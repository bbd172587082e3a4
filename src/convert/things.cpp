/*
 * Converts a THINGS lump and leaves behind the table of teleport landings that the map's LINEDEFS
 * will need. Each landing gets an id and is recorded while the things are written, and its sector
 * is filled in once the lump is finished. The table describes one map at a time, but the id
 * counter runs on through the whole conversion.
 */
#include "convert/things.h"

#include "convert/landings.h"
#include "wad/map_access.h"

namespace kolvard {

std::int16_t convertThingFlags(std::int16_t options) {
  // Present for every class; in single-player and cooperative games unless
  // only in multiplayer, then in deathmatch only.
  const auto o = static_cast<std::uint16_t>(options);
  std::uint16_t r = o | HexenThing::kFighterClericMage | HexenThing::kSinglePlayer | HexenThing::kCooperative;
  if (o & HereticThing::kMultiplayerOnly) r |= HexenThing::kDeathmatch;
  // The test is on the result, so an option word that arrives with the deathmatch bit already set
  // loses the other two modes as well.
  if (r & HexenThing::kDeathmatch) r &= static_cast<std::uint16_t>(~(HexenThing::kSinglePlayer | HexenThing::kCooperative));
  return static_cast<std::int16_t>(r);
}

HexenThing convertThing(const HereticThing& thing, std::int16_t hexenType) {
  HexenThing out;
  out.x = thing.x;
  out.y = thing.y;
  out.angle = thing.angle;
  out.type = hexenType;
  out.options = convertThingFlags(thing.options);
  if (out.type == kLitWallTorchType || out.type == kUnlitWallTorchType) out.z = kWallTorchHeight;
  return out;
}

std::int16_t takeLandingTid(RunContext& run) {
  // The counter starts at 0, so the first id is 1 and 0 is never given out. After 255 ids repeat.
  run.nextTid = run.nextTid >= kHighestLandingTid ? std::int16_t{1} : static_cast<std::int16_t>(run.nextTid + 1);
  return run.nextTid;
}

namespace {

// The view over the things ends with this function, before the landing
// search opens two views of its own.
void writeThings(RunContext& run, std::int64_t entry, std::int64_t count, LumpWriter& lump) {
  RecordView<HereticThing> things(run, entry);
  ThingMemo types(run.tables);
  for (std::int64_t i = 0; i < count; ++i) {
    const HereticThing thing = things[i];
    HexenThing out = convertThing(thing, types.lookup(thing.type));
    if (out.type == kTeleportLandingType) {
      out.tid = takeLandingTid(run);
      // The sector stays -1 until resolveTeleportLandings has run.
      run.landings.push_back(TeleportLanding{i, thing.x, thing.y, -1, out.tid});
    }
    run.observer.thing(i, thing, out);
    lump.writeRecord(out);
  }
}

}  // namespace

void convertThings(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  // Landings of the previous map must go first, or this map's teleport lines could find them.
  run.landings.clear();
  LumpWriter lump(run, source.name, progressText("Converting", source.name));
  writeThings(run, entry, source.size / static_cast<std::int64_t>(HereticThing::kSize), lump);
  lump.finish();
  resolveTeleportLandings(run, entry);
}

}  // namespace kolvard
