#include "convert/things.h"

#include "convert/landings.h"
#include "wad/map_access.h"

namespace kolvard {

std::int16_t convertThingFlags(std::int16_t options) {
  auto r = static_cast<std::uint16_t>(static_cast<std::uint16_t>(options) | 0x03E0u);
  if (options & 0x0010) r |= 0x0400u;
  if (r & 0x0400u) r &= 0xFCFFu;
  return static_cast<std::int16_t>(r);
}

HexenThing convertThing(const ConversionTables& tables, const HereticThing& thing) {
  HexenThing out;
  out.x = thing.x;
  out.y = thing.y;
  out.angle = thing.angle;
  out.type = lookupThing(tables, thing.type);
  out.options = convertThingFlags(thing.options);
  if (out.type == kLitWallTorchType || out.type == kUnlitWallTorchType) out.z = kWallTorchHeight;
  return out;
}

std::int16_t takeLandingTid(RunContext& run) {
  run.nextTid = run.nextTid >= kHighestLandingTid ? std::int16_t{1} : static_cast<std::int16_t>(run.nextTid + 1);
  return run.nextTid;
}

void convertThings(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  run.landings.clear();
  LumpWriter lump(run, source.name, progressText("Converting", source.name));
  const std::int64_t count = source.size / static_cast<std::int64_t>(HereticThing::kSize);
  RecordView<HereticThing> things(run, entry);
  for (std::int64_t i = 0; i < count; ++i) {
    const HereticThing thing = things[i];
    HexenThing out = convertThing(run.tables, thing);
    if (out.type == kTeleportLandingType) {
      out.tid = takeLandingTid(run);
      run.landings.push_back(TeleportLanding{i, thing.x, thing.y, -1, out.tid});
    }
    run.observer.thing(i, thing, out);
    lump.writeRecord(out);
  }
  lump.finish();
  resolveTeleportLandings(run, entry);
}

}  // namespace kolvard
