/*
 * Walks the source directory once, classes each entry by its name alone and hands it to one
 * converter, so the output follows the source's order. The converters share state only through the
 * run: a map's THINGS must come before its LINEDEFS, because teleport lines look up the landings
 * that the latest THINGS left there. Map markers are renamed and given a fixed text in place of
 * their source bytes.
 */
#include "convert/lumps.h"

#include "convert/linedefs.h"
#include "convert/script.h"
#include "convert/sides_sectors.h"
#include "convert/things.h"
#include "text/picture.h"

namespace kolvard {

namespace {

constexpr LumpName fixedName(std::string_view text) {
  LumpName name{};
  for (std::size_t i = 0; i < text.size(); ++i) name[i] = static_cast<std::uint8_t>(text[i]);
  return name;
}

}  // namespace

LumpClass classifyLump(LumpName name) {
  // The name up to its first zero byte, upper-cased, compared as a whole.
  std::size_t length = 0;
  while (length < name.size() && name[length] != 0) ++length;
  // Bytes behind the first zero are cleared because the comparisons below cover the whole array
  // and fixedName pads with zeros.
  for (std::size_t i = length; i < name.size(); ++i) name[i] = 0;
  for (std::uint8_t& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  // The digits are not looked at here; mapMarkerName reads them and takes anything that is not a
  // digit as 0.
  if (length >= 3 && name[0] == 'E' && name[2] == 'M') return LumpClass::mapMarker;
  if (name == fixedName("THINGS")) return LumpClass::things;
  if (name == fixedName("LINEDEFS")) return LumpClass::linedefs;
  if (name == fixedName("SIDEDEFS")) return LumpClass::sidedefs;
  if (name == fixedName("SECTORS")) return LumpClass::sectors;
  if (name == fixedName("BLOCKMAP")) return LumpClass::blockmap;
  return LumpClass::other;
}

LumpName mapMarkerName(const LumpName& heretic) {
  auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  const int episode = digit(heretic[1]);
  const int map = digit(heretic[3]);
  // An episode has nine maps, so E2M3 gives (2 - 1) * 9 + 3 = 12 and becomes MAP12.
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
