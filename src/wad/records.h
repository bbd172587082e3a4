// On-disk records of WAD files and maps: layout, size and codec together.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "text/text.h"
#include "wad/bytes.h"

namespace kolvard {

// kSize is the length on disk, here and in the records below. The codecs place each field by its
// own offset, so the struct's layout in memory does not matter and sizeof must not stand in for
// kSize.
struct WadHeader {
  static constexpr std::size_t kSize = 12;
  WadId identification{};
  std::int32_t lumpCount = 0;
  // Counted from the start of the file. In a target it is first written as 12, just past the
  // header, and replaced once the lumps are out and the directory's real place is known.
  std::int32_t directoryOffset = 0;
};

// The span's length is part of its type, so a buffer of another record's size does not compile.
// The second parameter picks the overload, which lets templates call decode for whichever record
// they are given.
inline void decode(std::span<const std::uint8_t, WadHeader::kSize> in, WadHeader& h) {
  readBytes(in, 0, h.identification);
  h.lumpCount = readLe32s(in, 4);
  h.directoryOffset = readLe32s(in, 8);
}

// Mirrors decode offset by offset; change both together. As the fields cover every byte of the
// record, decoding and encoding again gives the same bytes.
inline void encode(const WadHeader& h, std::span<std::uint8_t, WadHeader::kSize> out) {
  writeBytes(out, 0, h.identification);
  writeLe32(out, 4, h.lumpCount);
  writeLe32(out, 8, h.directoryOffset);
}

// A default entry is also what sourceEntry returns for a number outside the directory. Its size of
// 0 makes recordCount give 0 there.
struct LumpEntry {
  static constexpr std::size_t kSize = 16;
  // For a target this is the data offset when the lump was begun. setLumpSize keeps the running
  // offset within 32 signed bits, so the value fits.
  std::int32_t filePos = 0;
  std::int32_t size = 0;
  LumpName name{};
};

// The name is copied raw, padding included: it is neither cut at a zero byte nor changed in case.
inline void decode(std::span<const std::uint8_t, LumpEntry::kSize> in, LumpEntry& e) {
  e.filePos = readLe32s(in, 0);
  e.size = readLe32s(in, 4);
  readBytes(in, 8, e.name);
}

inline void encode(const LumpEntry& e, std::span<std::uint8_t, LumpEntry::kSize> out) {
  writeLe32(out, 0, e.filePos);
  writeLe32(out, 4, e.size);
  writeBytes(out, 8, e.name);
}

// Five 16-bit fields, 10 bytes. HexenThing has these same fields but at other offsets, so the
// bytes of one cannot be copied over the other as a block.
struct HereticThing {
  static constexpr std::size_t kSize = 10;
  // Option bits Heretic gives a meaning the conversion changes.
  static constexpr std::uint16_t kMultiplayerOnly = 0x0010;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t angle = 0;
  std::int16_t type = 0;
  // Signed like the other fields, while the masks are unsigned. Only the bit pattern matters here.
  std::int16_t options = 0;
};

inline void decode(std::span<const std::uint8_t, HereticThing::kSize> in, HereticThing& t) {
  t.x = readLe16s(in, 0);
  t.y = readLe16s(in, 2);
  t.angle = readLe16s(in, 4);
  t.type = readLe16s(in, 6);
  t.options = readLe16s(in, 8);
}

inline void encode(const HereticThing& t, std::span<std::uint8_t, HereticThing::kSize> out) {
  writeLe16(out, 0, t.x);
  writeLe16(out, 2, t.y);
  writeLe16(out, 4, t.angle);
  writeLe16(out, 6, t.type);
  writeLe16(out, 8, t.options);
}

// Seven 16-bit fields, then six single bytes: 14 + 1 + 5 = 20. Against HereticThing it gains tid,
// z, special and args, and x moves from byte 0 to byte 2.
struct HexenThing {
  static constexpr std::size_t kSize = 20;
  // Option bits: the classes and the game types the thing is present in.
  static constexpr std::uint16_t kFighterClericMage = 0x00E0;
  // These three bits and the class mask do not overlap; together they make 0x07E0, a thing present
  // for all classes in all game types.
  static constexpr std::uint16_t kSinglePlayer = 0x0100;
  static constexpr std::uint16_t kCooperative = 0x0200;
  static constexpr std::uint16_t kDeathmatch = 0x0400;
  std::int16_t tid = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
  std::int16_t angle = 0;
  std::int16_t type = 0;
  std::int16_t options = 0;
  std::uint8_t special = 0;
  std::array<std::uint8_t, 5> args{};
};

inline void decode(std::span<const std::uint8_t, HexenThing::kSize> in, HexenThing& t) {
  t.tid = readLe16s(in, 0);
  t.x = readLe16s(in, 2);
  t.y = readLe16s(in, 4);
  t.z = readLe16s(in, 6);
  t.angle = readLe16s(in, 8);
  t.type = readLe16s(in, 10);
  t.options = readLe16s(in, 12);
  // From here on the fields are single bytes, which need no byte order: special at 14, args at 15
  // to 19.
  t.special = in[14];
  readBytes(in, 15, t.args);
}

inline void encode(const HexenThing& t, std::span<std::uint8_t, HexenThing::kSize> out) {
  writeLe16(out, 0, t.tid);
  writeLe16(out, 2, t.x);
  writeLe16(out, 4, t.y);
  writeLe16(out, 6, t.z);
  writeLe16(out, 8, t.angle);
  writeLe16(out, 10, t.type);
  writeLe16(out, 12, t.options);
  out[14] = t.special;
  writeBytes(out, 15, t.args);
}

// Seven 16-bit fields, 14 bytes. The offsets are shared by the codec and the code that reads raw
// bytes, so a change here reaches both.
struct HereticLinedef {
  static constexpr std::size_t kSize = 14;
  // Where the fields lie, for the landing search and the linedef
  // conversion that read them straight from the record's bytes.
  static constexpr std::size_t kV1At = 0;
  static constexpr std::size_t kV2At = 2;
  static constexpr std::size_t kFlagsAt = 4;
  static constexpr std::size_t kSpecialAt = 6;
  static constexpr std::size_t kTagAt = 8;
  static constexpr std::size_t kFrontSideAt = 10;
  static constexpr std::size_t kBackSideAt = 12;
  std::int16_t v1 = 0;
  std::int16_t v2 = 0;
  std::int16_t flags = 0;
  std::int16_t special = 0;
  std::int16_t tag = 0;
  std::int16_t frontSide = 0;
  std::int16_t backSide = -1;  // below 0: no sidedef
};

inline void decode(std::span<const std::uint8_t, HereticLinedef::kSize> in, HereticLinedef& l) {
  l.v1 = readLe16s(in, HereticLinedef::kV1At);
  l.v2 = readLe16s(in, HereticLinedef::kV2At);
  l.flags = readLe16s(in, HereticLinedef::kFlagsAt);
  l.special = readLe16s(in, HereticLinedef::kSpecialAt);
  l.tag = readLe16s(in, HereticLinedef::kTagAt);
  l.frontSide = readLe16s(in, HereticLinedef::kFrontSideAt);
  l.backSide = readLe16s(in, HereticLinedef::kBackSideAt);
}

inline void encode(const HereticLinedef& l, std::span<std::uint8_t, HereticLinedef::kSize> out) {
  writeLe16(out, HereticLinedef::kV1At, l.v1);
  writeLe16(out, HereticLinedef::kV2At, l.v2);
  writeLe16(out, HereticLinedef::kFlagsAt, l.flags);
  writeLe16(out, HereticLinedef::kSpecialAt, l.special);
  writeLe16(out, HereticLinedef::kTagAt, l.tag);
  writeLe16(out, HereticLinedef::kFrontSideAt, l.frontSide);
  writeLe16(out, HereticLinedef::kBackSideAt, l.backSide);
}

// Two bytes longer than HereticLinedef: special shrinks from two bytes to one and the tag goes,
// but five args come in, so 14 - 1 - 2 + 5 = 16. v1, v2 and flags stay at 0, 2 and 4, while the
// side numbers move from 10 and 12 to 12 and 14.
struct HexenLinedef {
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kSpecialAt = 6;
  static constexpr std::size_t kArgsAt = 7;
  static constexpr std::size_t kFrontSideAt = 12;
  std::int16_t v1 = 0;
  std::int16_t v2 = 0;
  std::int16_t flags = 0;
  // One byte, unsigned: 200 stays 200, and nothing above 255 can be held.
  std::uint8_t special = 0;
  std::array<std::uint8_t, 5> args{};
  std::int16_t frontSide = 0;
  // No sidedef; on disk this is FF FF.
  std::int16_t backSide = -1;
};

inline void decode(std::span<const std::uint8_t, HexenLinedef::kSize> in, HexenLinedef& l) {
  l.v1 = readLe16s(in, 0);
  l.v2 = readLe16s(in, 2);
  l.flags = readLe16s(in, 4);
  l.special = in[HexenLinedef::kSpecialAt];
  readBytes(in, HexenLinedef::kArgsAt, l.args);
  l.frontSide = readLe16s(in, HexenLinedef::kFrontSideAt);
  l.backSide = readLe16s(in, 14);
}

inline void encode(const HexenLinedef& l, std::span<std::uint8_t, HexenLinedef::kSize> out) {
  writeLe16(out, 0, l.v1);
  writeLe16(out, 2, l.v2);
  writeLe16(out, 4, l.flags);
  out[HexenLinedef::kSpecialAt] = l.special;
  writeBytes(out, HexenLinedef::kArgsAt, l.args);
  writeLe16(out, HexenLinedef::kFrontSideAt, l.frontSide);
  writeLe16(out, 14, l.backSide);
}

// Two offsets, three 8-byte names and the sector number: 4 + 24 + 2 = 30. The names lie in the
// order upper, lower, middle, which is easy to mix up when they are handled by offset.
struct Sidedef {
  static constexpr std::size_t kSize = 30;
  // Where the names lie, for the conversion that renames them in place.
  static constexpr std::size_t kUpperTextureAt = 4;
  static constexpr std::size_t kLowerTextureAt = 12;
  static constexpr std::size_t kMiddleTextureAt = 20;
  std::int16_t xOffset = 0;
  std::int16_t yOffset = 0;
  LumpName upperTexture{};
  LumpName lowerTexture{};
  LumpName middleTexture{};
  // Index into the same map's SECTORS lump.
  std::int16_t sector = 0;
};

inline void decode(std::span<const std::uint8_t, Sidedef::kSize> in, Sidedef& s) {
  s.xOffset = readLe16s(in, 0);
  s.yOffset = readLe16s(in, 2);
  readBytes(in, Sidedef::kUpperTextureAt, s.upperTexture);
  readBytes(in, Sidedef::kLowerTextureAt, s.lowerTexture);
  readBytes(in, Sidedef::kMiddleTextureAt, s.middleTexture);
  s.sector = readLe16s(in, 28);
}

inline void encode(const Sidedef& s, std::span<std::uint8_t, Sidedef::kSize> out) {
  writeLe16(out, 0, s.xOffset);
  writeLe16(out, 2, s.yOffset);
  writeBytes(out, Sidedef::kUpperTextureAt, s.upperTexture);
  writeBytes(out, Sidedef::kLowerTextureAt, s.lowerTexture);
  writeBytes(out, Sidedef::kMiddleTextureAt, s.middleTexture);
  writeLe16(out, 28, s.sector);
}

// Two heights, two 8-byte names and three 16-bit fields: 4 + 16 + 6 = 26.
struct Sector {
  static constexpr std::size_t kSize = 26;
  // Where the names and the special lie, for the conversion that changes
  // them in place; the tag, for the tag searches that read it alone.
  static constexpr std::size_t kFloorFlatAt = 4;
  static constexpr std::size_t kCeilingFlatAt = 12;
  static constexpr std::size_t kSpecialAt = 22;
  static constexpr std::size_t kTagAt = 24;
  std::int16_t floorHeight = 0;
  std::int16_t ceilingHeight = 0;
  LumpName floorFlat{};
  LumpName ceilingFlat{};
  std::int16_t lightLevel = 0;
  std::int16_t special = 0;
  std::int16_t tag = 0;
};

inline void decode(std::span<const std::uint8_t, Sector::kSize> in, Sector& s) {
  s.floorHeight = readLe16s(in, 0);
  s.ceilingHeight = readLe16s(in, 2);
  readBytes(in, Sector::kFloorFlatAt, s.floorFlat);
  readBytes(in, Sector::kCeilingFlatAt, s.ceilingFlat);
  s.lightLevel = readLe16s(in, 20);
  s.special = readLe16s(in, Sector::kSpecialAt);
  s.tag = readLe16s(in, Sector::kTagAt);
}

// Writes the whole record, so a caller that wants to change one field of a stored sector must
// start from the decoded one; fields left at their defaults would replace the stored values.
inline void encode(const Sector& s, std::span<std::uint8_t, Sector::kSize> out) {
  writeLe16(out, 0, s.floorHeight);
  writeLe16(out, 2, s.ceilingHeight);
  writeBytes(out, Sector::kFloorFlatAt, s.floorFlat);
  writeBytes(out, Sector::kCeilingFlatAt, s.ceilingFlat);
  writeLe16(out, 20, s.lightLevel);
  writeLe16(out, Sector::kSpecialAt, s.special);
  writeLe16(out, Sector::kTagAt, s.tag);
}

// Linedefs and segs refer to a vertex by its index in the lump, so the order of these records
// carries meaning.
struct Vertex {
  static constexpr std::size_t kSize = 4;
  static constexpr std::size_t kXAt = 0;
  static constexpr std::size_t kYAt = 2;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

inline void decode(std::span<const std::uint8_t, Vertex::kSize> in, Vertex& v) {
  v.x = readLe16s(in, Vertex::kXAt);
  v.y = readLe16s(in, Vertex::kYAt);
}

inline void encode(const Vertex& v, std::span<std::uint8_t, Vertex::kSize> out) {
  writeLe16(out, Vertex::kXAt, v.x);
  writeLe16(out, Vertex::kYAt, v.y);
}

// The map's BSP as the node builder leaves it, which the engine finds a
// point's sector by (H/r_main.c R_PointInSubsector, H/p_setup.c
// P_LoadSegs, P_LoadSubsectors, P_LoadNodes).
struct Seg {
  // Six 16-bit fields, 12 bytes.
  static constexpr std::size_t kSize = 12;
  std::int16_t v1 = 0;
  std::int16_t v2 = 0;
  std::int16_t angle = 0;
  std::int16_t linedef = 0;
  std::int16_t side = 0;  // 0: the line's front side, 1: its back
  // Distance along the linedef from the start of the chosen side to the start of this seg.
  std::int16_t offset = 0;
};

inline void decode(std::span<const std::uint8_t, Seg::kSize> in, Seg& s) {
  s.v1 = readLe16s(in, 0);
  s.v2 = readLe16s(in, 2);
  s.angle = readLe16s(in, 4);
  s.linedef = readLe16s(in, 6);
  s.side = readLe16s(in, 8);
  s.offset = readLe16s(in, 10);
}

inline void encode(const Seg& s, std::span<std::uint8_t, Seg::kSize> out) {
  writeLe16(out, 0, s.v1);
  writeLe16(out, 2, s.v2);
  writeLe16(out, 4, s.angle);
  writeLe16(out, 6, s.linedef);
  writeLe16(out, 8, s.side);
  writeLe16(out, 10, s.offset);
}

// A run of neighbouring segs: segCount 3 and firstSeg 10 mean segs 10, 11 and 12. The count comes
// first on disk.
struct Subsector {
  static constexpr std::size_t kSize = 4;
  std::int16_t segCount = 0;
  std::int16_t firstSeg = 0;
};

inline void decode(std::span<const std::uint8_t, Subsector::kSize> in, Subsector& s) {
  s.segCount = readLe16s(in, 0);
  s.firstSeg = readLe16s(in, 2);
}

inline void encode(const Subsector& s, std::span<std::uint8_t, Subsector::kSize> out) {
  writeLe16(out, 0, s.segCount);
  writeLe16(out, 2, s.firstSeg);
}

struct Node {
  static constexpr std::size_t kSize = 28;
  // A child with this bit is a subsector (H/r_bsp.c NF_SUBSECTOR).
  static constexpr std::uint16_t kSubsector = 0x8000;
  // The partition line: a point and its direction.
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  // Child c has its four values from index 4 * c, so the left child's left edge is boxes[6], at
  // byte 8 + 2 * 6 = 20.
  std::array<std::int16_t, 8> boxes{};  // top, bottom, left, right of the right child, then of the left
  // Unsigned, unlike the other fields, so that kSubsector can be tested and masked off without a
  // sign: 0x8005 is subsector 5, 0x0005 is node 5.
  std::array<std::uint16_t, 2> children{};  // the right (front) side, then the left
};

inline void decode(std::span<const std::uint8_t, Node::kSize> in, Node& n) {
  n.x = readLe16s(in, 0);
  n.y = readLe16s(in, 2);
  n.dx = readLe16s(in, 4);
  n.dy = readLe16s(in, 6);
  // Eight values from byte 8 to byte 23, which leaves 24 and 26 for the children.
  for (std::size_t i = 0; i < n.boxes.size(); ++i) n.boxes[i] = readLe16s(in, 8 + 2 * i);
  // The cast restores the bit pattern: 05 80 is read as -32763 and becomes 0x8005.
  n.children[0] = static_cast<std::uint16_t>(readLe16s(in, 24));
  n.children[1] = static_cast<std::uint16_t>(readLe16s(in, 26));
}

inline void encode(const Node& n, std::span<std::uint8_t, Node::kSize> out) {
  writeLe16(out, 0, n.x);
  writeLe16(out, 2, n.y);
  writeLe16(out, 4, n.dx);
  writeLe16(out, 6, n.dy);
  for (std::size_t i = 0; i < n.boxes.size(); ++i) writeLe16(out, 8 + 2 * i, n.boxes[i]);
  writeLe16(out, 24, static_cast<std::int16_t>(n.children[0]));
  writeLe16(out, 26, static_cast<std::int16_t>(n.children[1]));
}

// Every whole record of a lump's bytes, in order; a trailing partial record
// is left out.
template <typename Record>
std::vector<Record> decodeRecords(std::span<const std::uint8_t> bytes) {
  // The division rounds down: 65 bytes of 14-byte linedefs give 4 records and leave 9 bytes
  // unread. Fewer bytes than one record give an empty vector.
  std::vector<Record> out(bytes.size() / Record::kSize);
  // The length is stated again as a constant because decode takes only spans of fixed length. The
  // rounded-down count keeps each of them inside the input.
  for (std::size_t i = 0; i < out.size(); ++i)
    decode(std::span<const std::uint8_t, Record::kSize>(bytes.data() + i * Record::kSize, Record::kSize), out[i]);
  return out;
}

}  // namespace kolvard
