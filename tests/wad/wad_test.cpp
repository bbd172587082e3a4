/*
 * Builds WAD files in memory, hands them to a Conversion and checks how the directory is read,
 * lumps are copied, map records are read and written, and blocks are cached. The calls share
 * conv.run, which holds the input directory. Lump numbers passed to them count from 1, while the
 * directory vectors count from 0. finish() completes the target and returns it parsed, so it comes
 * after the copying.
 */
#include "wad/wad.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/conversion.h"
#include "wad/map_access.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::Conversion;
using testing::WadBuilder;

// Stores count and offset as given, even if they do not match the entries, so that damaged files
// can be made. The size must leave room for the header, which is encoded at the front without a
// check.
Bytes withHeader(std::int32_t count, std::int32_t offset, const std::vector<LumpEntry>& entries, std::size_t size) {
  // The filler 0xAB keeps bytes that were never written from passing as zeros.
  Bytes out(size, 0xAB);
  WadHeader h;
  stringToId("IWAD", h.identification);
  h.lumpCount = count;
  h.directoryOffset = offset;
  encode(h, std::span<std::uint8_t, WadHeader::kSize>(out.data(), WadHeader::kSize));
  const Bytes dir = testing::pack(entries);
  // A negative offset has no place in the file, so it appears in the header alone. Otherwise the
  // directory is written up to the end of the file, which is how the truncated one comes about.
  if (offset >= 0)
    for (std::size_t i = 0; i < dir.size() && static_cast<std::size_t>(offset) + i < out.size(); ++i)
      out[static_cast<std::size_t>(offset) + i] = dir[i];
  return out;
}

TEST(InputDirectory, EntriesAreBoundedByTheFile) {
  const LumpEntry inside{12, 20, makeName("A")};
  // Directory entries take 16 bytes and only whole ones count: from offset 40, a file of 72 bytes
  // holds two, one of 70 bytes just one. An entry that starts outside the file, or has a negative
  // size, gets size 0. One that starts inside is cut at the end: 72 - 50 leaves 22 of the 100
  // bytes.
  const struct {
    const char* what;
    std::int32_t count;
    std::int32_t offset;
    std::vector<LumpEntry> entries;
    std::size_t fileSize;
    std::vector<std::int32_t> sizes;  // sizes seen after reading
  } cases[] = {
      {"plain", 2, 40, {inside, {32, 8, makeName("B")}}, 72, {20, 8}},
      {"negative count", -1, 40, {inside}, 72, {}},
      {"count past the file", 1000000, 40, {inside, inside}, 72, {20, 20}},
      {"truncated directory", 3, 40, {inside, inside, inside}, 70, {20}},
      {"directory past the end", 1, 100, {inside}, 72, {}},
      {"negative offset", 1, -16, {inside}, 72, {}},
      {"negative size", 1, 40, {{12, -5, makeName("A")}}, 72, {0}},
      {"position past the end", 1, 40, {{500, 5, makeName("A")}}, 72, {0}},
      {"negative position", 1, 40, {{-4, 5, makeName("A")}}, 72, {0}},
      {"runs past the end", 1, 40, {{50, 100, makeName("A")}}, 72, {22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Conversion conv(withHeader(c.count, c.offset, c.entries, c.fileSize));
    ASSERT_EQ(conv.run.input.directory.size(), c.sizes.size());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(conv.run.input.directory[i].size, c.sizes[i]);
  }
}

TEST(OutputWad, EmptySourceGivesTwelveByteTarget) {
  // No bytes, a WAD without lumps and two bytes that make no full header all give the same target:
  // PWAD, no lumps, and the directory offset 12, stored low byte first.
  for (const Bytes& source : {Bytes{}, WadBuilder().build("IWAD"), Bytes{'P', 'W'}}) {
    Conversion conv(source);
    conv.finish();
    EXPECT_EQ(conv.fs.files.at("OUT.WAD"), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
  }
}

TEST(CopyLump, CopiesEverySizeExactlyWithNameBytesAsStored) {
  LumpName odd = makeName("lo");
  odd[4] = 'x';  // a byte behind the first zero stays in the target
  Bytes big(200000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes source = WadBuilder().lump("EMPTY").lump(odd, Bytes(10000, 9)).lump("BIG", big).lump("LAST").build();
  Conversion conv(source);
  for (std::int64_t i = 1; i <= 4; ++i) copyLump(conv.run, i);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(conv.console.text(),
            "Copying Lump \"EMPTY\"... done!\r\nCopying Lump \"lo\"... done!\r\n"
            "Copying Lump \"BIG\"... done!\r\nCopying Lump \"LAST\"... done!\r\n");
  ASSERT_EQ(out.directory.size(), 4u);
  // An empty lump takes no room, so EMPTY and the lump behind it both start at 12, right after the
  // header.
  EXPECT_EQ(out.directory[0].filePos, 12);
  EXPECT_EQ(out.directory[0].size, 0);
  EXPECT_EQ(out.directory[1].filePos, 12);
  EXPECT_EQ(out.directory[1].name, odd);
  EXPECT_EQ(out.lump(1), Bytes(10000, 9));
  EXPECT_EQ(out.lump(2), big);
  EXPECT_EQ(out.directory[3].filePos, 12 + 10000 + 200000);
  // LAST is empty too, so the directory begins where LAST does, at 210,012. Its four entries of 16
  // bytes bring the file to 210,076 bytes.
  EXPECT_EQ(out.header.directoryOffset, 12 + 10000 + 200000);
  EXPECT_EQ(out.bytes.size(), 12u + 210000u + 4u * 16u);
}

TEST(MapAccess, PositionsUseWideArithmeticAndOutsideReadsZero) {
  // Sidedef 3000 of a SIDEDEFS lump at 200,000 lies at byte 290,000.
  Bytes file(400000, 0);
  Sidedef marked;
  marked.sector = 1234;
  marked.xOffset = -7;
  encode(marked, std::span<std::uint8_t, Sidedef::kSize>(file.data() + 290000, Sidedef::kSize));
  // Entry 1 stands for LINEDEFS (l), entry 2 for SIDEDEFS (l + 1).
  WadHeader h;
  h.lumpCount = 2;
  h.directoryOffset = 100;
  encode(h, std::span<std::uint8_t, WadHeader::kSize>(file.data(), WadHeader::kSize));
  // The two entries fill bytes 100 to 131 and stay clear of the lump at 150. A sidedef takes 30
  // bytes, so the record 7000 read below would lie at 200,000 + 210,000 = 410,000, beyond the
  // 400,000 bytes of the file.
  const Bytes dir = testing::pack(std::vector<LumpEntry>{{150, 14, makeName("LINEDEFS")}, {200000, 150000, makeName("SIDEDEFS")}});
  std::copy(dir.begin(), dir.end(), file.begin() + 100);
  Conversion conv(file);
  const Sidedef read = readSourceSidedef(conv.run, 1, 3000);
  EXPECT_EQ(read.sector, 1234);
  EXPECT_EQ(read.xOffset, -7);
  // Past the end of the file and before its start: zero-filled.
  EXPECT_EQ(readSourceSidedef(conv.run, 1, 7000).sector, 0);
  EXPECT_EQ(readMapRecord<Sector>(conv.run, 1, -100000).tag, 0);
  // A lump beyond the directory counts as empty at position 0.
  EXPECT_EQ(sourceEntry(conv.run, 9).filePos, 0);
  EXPECT_EQ(recordCount<Sector>(conv.run, 9), 0);
}

TEST(MapAccess, WrittenSectorIsReadBackAndReachesTheFile) {
  testing::MapBuilder map;
  // Two rooms give two sectors, so the test can change sector 1 and see that sector 0 keeps its
  // tag.
  map.room(0, 0, 64, 64);
  map.room(100, 0, 164, 64);
  WadBuilder wad;
  map.addTo(wad, "E1M1");
  Conversion conv(wad.build());
  const std::int64_t l = 3;  // E1M1, THINGS, LINEDEFS
  // Read once so the block is cached, then write it back changed.
  Sector s = readSourceSector(conv.run, l, 1);
  s.tag = 42;
  writeSourceSector(conv.run, l, 1, s);
  EXPECT_EQ(readSourceSector(conv.run, l, 1).tag, 42);
  EXPECT_EQ(readSourceSector(conv.run, l, 0).tag, 0);
  // SECTORS stands six entries behind LINEDEFS in the order of a map's lumps, here at entry 9.
  const LumpEntry sectors = sourceEntry(conv.run, l + 6);
  // These bytes come straight from the working copy, which shows that the write reached the file
  // and not just the cached block.
  const auto inFile = testing::unpack<Sector>(
      std::span(conv.workingCopy().data() + sectors.filePos, static_cast<std::size_t>(sectors.size)));
  EXPECT_EQ(inFile[1].tag, 42);
}

// Blocks b, b + kSets, ... share a set: pinning every way of one set leaves
// a fifth block of it nowhere to go, so it is read past the cache.
TEST(BlockCache, AFullyPinnedSetFallsBackToReadingTheFile) {
  // Two positions this far apart lie in different blocks of the same set.
  constexpr std::int64_t kStride = BlockCache::kSets * BlockCache::kBlockSize;
  const auto ways = static_cast<std::int64_t>(BlockCache::kWays);
  Bytes data(static_cast<std::size_t>(kStride * ways + BlockCache::kBlockSize));
  // The pattern repeats after 251 bytes, not 256, so neighbouring blocks of a power-of-two size
  // begin with different values and a mix-up shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  Conversion conv(WadBuilder().lump("BIG", data).build());
  // The lump starts behind the 12-byte header: record r of it is at r * 4 + 12.
  auto recordAt = [](std::int64_t position) { return (position - 12) / static_cast<std::int64_t>(Vertex::kSize); };
  auto expected = [&](std::int64_t record) {
    Vertex v;
    decode(std::span(data).subspan(static_cast<std::size_t>(record) * Vertex::kSize).first<Vertex::kSize>(), v);
    return v;
  };
  // The vector keeps these views alive to the end of the test, so their blocks stay pinned while
  // the fifth one is read.
  std::vector<std::unique_ptr<RecordView<Vertex>>> pinned;
  std::vector<std::int64_t> records;
  for (std::int64_t w = 0; w < ways; ++w) {
    pinned.push_back(std::make_unique<RecordView<Vertex>>(conv.run, 1));
    // Byte 16 of a block is used because it falls on the start of a record: in the first block,
    // (16 - 12) / 4 gives record 1.
    records.push_back(recordAt(w * kStride + 16));
    (*pinned.back())[records.back()];
  }
  const std::int64_t fifth = recordAt(ways * kStride + 16);
  RecordView<Vertex> view(conv.run, 1);
  // The second pass reads the next record of the same block, which still finds no free way in the
  // set.
  for (int pass = 0; pass < 2; ++pass) {
    const Vertex v = view[fifth + pass];
    EXPECT_EQ(v.x, expected(fifth + pass).x);
    EXPECT_EQ(v.y, expected(fifth + pass).y);
    std::array<std::uint8_t, 8> bytes{};
    readInput(conv.run, ways * kStride + 16, bytes, Where::readRecord);
    // File positions count the 12-byte header and data does not, so position 16 of the block is
    // index 4 here.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin() + ways * kStride + 4));
  }
  // The pinned blocks were never overwritten.
  for (std::size_t w = 0; w < pinned.size(); ++w) {
    EXPECT_EQ((*pinned[w])[records[w]].x, expected(records[w]).x) << w;
    EXPECT_EQ((*pinned[w])[records[w] + 1].y, expected(records[w] + 1).y) << w;
  }
}

}  // namespace
}  // namespace kolvard
