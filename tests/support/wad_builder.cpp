/*
 * Assembles WAD images in memory and takes them apart again for checking. Map geometry is first
 * collected as records, where each adding call returns the index that later calls use to refer to
 * the new record: vertices and sectors come before the sides and lines that name them. The
 * finished map is then packed into lumps of a WadBuilder, whose build() lays them out as one byte
 * string. parseWad goes the other way and throws on a layout it cannot slice.
 */
#include "support/wad_builder.h"

#include <stdexcept>

namespace kolvard::testing {

WadBuilder& WadBuilder::lump(const std::string& name, Bytes data) { return lump(makeName(name), std::move(data)); }

WadBuilder& WadBuilder::lump(const LumpName& name, Bytes data) {
  // Appended without a look-up, so lumps keep the order of the calls and a repeated name gives a
  // second entry.
  lumps_.emplace_back(name, std::move(data));
  return *this;
}

Bytes WadBuilder::build(const std::string& identification) const {
  // The header's space is reserved first, so out.size() is already the file position of the next
  // lump. With lumps of 10 and 4 bytes the entries get positions 12 and 22, and the directory
  // starts at 26.
  Bytes out(WadHeader::kSize);
  std::vector<LumpEntry> directory;
  for (const auto& [name, data] : lumps_) {
    directory.push_back({static_cast<std::int32_t>(out.size()), static_cast<std::int32_t>(data.size()), name});
    out.insert(out.end(), data.begin(), data.end());
  }
  WadHeader header;
  stringToId(identification, header.identification);
  header.lumpCount = static_cast<std::int32_t>(directory.size());
  header.directoryOffset = static_cast<std::int32_t>(out.size());
  const Bytes dir = pack(directory);
  out.insert(out.end(), dir.begin(), dir.end());
  // Written last, because the lump count and directory offset are known only now, and because the
  // inserts above may have moved the buffer that out.data() points to.
  encode(header, std::span<std::uint8_t, WadHeader::kSize>(out.data(), WadHeader::kSize));
  return out;
}

std::int16_t MapBuilder::vertex(std::int16_t x, std::int16_t y) {
  vertexes.push_back({x, y});
  return static_cast<std::int16_t>(vertexes.size() - 1);
}

std::int16_t MapBuilder::sector(const std::string& floor, const std::string& ceiling, std::int16_t tag,
                                std::int16_t special) {
  Sector s;
  s.floorHeight = 0;
  s.ceilingHeight = 128;
  s.floorFlat = makeName(floor);
  s.ceilingFlat = makeName(ceiling);
  s.lightLevel = 160;
  s.special = special;
  s.tag = tag;
  sectors.push_back(s);
  return static_cast<std::int16_t>(sectors.size() - 1);
}

std::int16_t MapBuilder::side(std::int16_t sectorIndex, const std::string& middle) {
  Sidedef s;
  s.upperTexture = makeName("-");
  s.lowerTexture = makeName("-");
  s.middleTexture = makeName(middle);
  s.sector = sectorIndex;
  sidedefs.push_back(s);
  return static_cast<std::int16_t>(sidedefs.size() - 1);
}

std::int16_t MapBuilder::line(std::int16_t a, std::int16_t b, std::int16_t front, std::int16_t back,
                              std::int16_t special, std::int16_t tag) {
  HereticLinedef l;
  l.v1 = a;
  l.v2 = b;
  // A negative back index means the line has no second side.
  l.flags = back < 0 ? 1 : 4;
  l.special = special;
  l.tag = tag;
  l.frontSide = front;
  l.backSide = back;
  linedefs.push_back(l);
  return static_cast<std::int16_t>(linedefs.size() - 1);
}

std::int16_t MapBuilder::room(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t tag) {
  const std::int16_t s = sector("FLOOR00", "FLAT504", tag);
  // The corners run clockwise when x0 < x1 and y0 < y1, which puts each line's front, its
  // right-hand side, inside the room. For 0,0 to 64,64 the first wall goes up from (0,0) to
  // (0,64), with the room to its right. Swapping just one pair of coordinates would turn the walls
  // outwards.
  const std::int16_t a = vertex(x0, y0), b = vertex(x0, y1), c = vertex(x1, y1), d = vertex(x1, y0);
  line(a, b, side(s));
  line(b, c, side(s));
  line(c, d, side(s));
  line(d, a, side(s));
  return s;
}

void MapBuilder::thing(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t options, std::int16_t angle) {
  // The record's order differs from the parameters': angle comes before type and options.
  things.push_back({x, y, angle, type, options});
}

void MapBuilder::addTo(WadBuilder& wad, const std::string& marker) const {
  wad.lump(marker)
      .lump("THINGS", pack(things))
      .lump("LINEDEFS", pack(linedefs))
      .lump("SIDEDEFS", pack(sidedefs))
      .lump("VERTEXES", pack(vertexes))
      .lump("SEGS", Bytes(12, 0x11))
      .lump("SSECTORS", Bytes(4, 0x22))
      .lump("NODES", Bytes(28, 0x33))
      .lump("SECTORS", pack(sectors))
      .lump("REJECT", Bytes(2, 0x44))
      .lump("BLOCKMAP", Bytes(10, 0x55));
}

Bytes ParsedWad::lump(std::size_t index) const {
  // at() throws for an index past the directory. The slice below has no check of its own and
  // relies on the entry ranges parseWad has verified.
  const LumpEntry& e = directory.at(index);
  return Bytes(bytes.begin() + e.filePos, bytes.begin() + e.filePos + e.size);
}

std::string ParsedWad::name(std::size_t index) const { return nameToString(directory.at(index).name); }

ParsedWad parseWad(const Bytes& bytes) {
  ParsedWad wad;
  wad.bytes = bytes;
  if (bytes.size() < WadHeader::kSize) throw std::runtime_error("no header");
  decode(std::span<const std::uint8_t, WadHeader::kSize>(bytes.data(), WadHeader::kSize), wad.header);
  const auto end = static_cast<std::size_t>(wad.header.directoryOffset) +
                   static_cast<std::size_t>(wad.header.lumpCount) * LumpEntry::kSize;
  if (end > bytes.size()) throw std::runtime_error("directory past the end");
  wad.directory = unpack<LumpEntry>(std::span(bytes.data() + wad.header.directoryOffset,
                                              static_cast<std::size_t>(wad.header.lumpCount) * LumpEntry::kSize));
  // An entry may end exactly at the file's end: in a 40-byte file, position 40 with size 0 passes,
  // while position 39 with size 2 throws.
  for (const LumpEntry& e : wad.directory)
    if (e.filePos < 0 || e.size < 0 || static_cast<std::size_t>(e.filePos) + static_cast<std::size_t>(e.size) > bytes.size())
      throw std::runtime_error("lump outside the file");
  return wad;
}

}  // namespace kolvard::testing
