#include "convert/lumps.h"

#include "convert/linedefs.h"
#include "convert/script.h"
#include "convert/sides_sectors.h"
#include "convert/things.h"
#include "text/picture.h"

namespace kolvard {

LumpClass classifyLump(LumpName name) {
  const std::string text = upperCase(nameToString(name));
  if (text.size() >= 3 && text[0] == 'E' && text[2] == 'M') return LumpClass::mapMarker;
  if (text == "THINGS") return LumpClass::things;
  if (text == "LINEDEFS") return LumpClass::linedefs;
  if (text == "SIDEDEFS") return LumpClass::sidedefs;
  if (text == "SECTORS") return LumpClass::sectors;
  if (text == "BLOCKMAP") return LumpClass::blockmap;
  return LumpClass::other;
}

LumpName mapMarkerName(const LumpName& heretic) {
  auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  const int episode = digit(heretic[1]);
  const int map = digit(heretic[3]);
  const auto number = static_cast<std::int16_t>((episode - 1) * 9 + map);
  return makeName("MAP" + formatPicture(intToString(number), "~~"));
}

void convertMapMarker(RunContext& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  LumpWriter lump(run, mapMarkerName(source.name), progressText("Converting", source.name), kMapMarkerText.size());
  lump.write(kMapMarkerText);
  lump.finish();
}

void convertLumps(RunContext& run) {
  const std::int64_t count = lumpCount(run);
  for (std::int64_t i = 1; i <= count; ++i) {
    const LumpName name = sourceEntry(run, i).name;
    const LumpClass cls = classifyLump(name);
    run.observer.lump(i, cls, name);
    switch (cls) {
      case LumpClass::other: copyLump(run, i); break;
      case LumpClass::mapMarker: convertMapMarker(run, i); break;
      case LumpClass::things: convertThings(run, i); break;
      case LumpClass::linedefs: convertLinedefs(run, i); break;
      case LumpClass::sidedefs: convertSidedefs(run, i); break;
      case LumpClass::sectors: convertSectors(run, i); break;
      case LumpClass::blockmap: addScriptLump(run, i); break;
    }
  }
}

}  // namespace kolvard
