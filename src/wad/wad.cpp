#include "wad/wad.h"

#include "wad/wad_input.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kolvard {

namespace {

// The slot the block was loaded into, or kSlots when every way is pinned.
// Moves the working copy's position there, unless it stands there already.
void seekInput(WadFiles& run, std::int64_t position, Where where) {
  if (run.input.position == position) return;
  run.input.position = -1;
  check(run.files.seek(run.input.file, position), where);
  run.input.position = position;
}

// Reads at the working copy's position, which moves on by what was read.
IoResult readAtPosition(WadFiles& run, std::span<std::uint8_t> out, Where where) {
  const std::int64_t at = run.input.position;
  run.input.position = -1;
  const IoResult r = run.files.read(run.input.file, out);
  check(r, where);
  if (at >= 0) run.input.position = at + r.count;
  return r;
}

std::size_t loadBlock(WadFiles& run, std::int64_t blockIndex, Where where) {
  BlockCache& cache = run.input.cache;
  const std::size_t set = static_cast<std::size_t>(blockIndex) % BlockCache::kSets;
  const std::size_t first = set * BlockCache::kWays;
  std::size_t victim = BlockCache::kSlots;
  for (std::size_t s = first; s < first + BlockCache::kWays; ++s) {
    if (cache.block[s] == blockIndex) {
      cache.lastUse[s] = ++cache.clock;
      return s;
    }
    if (cache.pins[s] == 0 && (victim == BlockCache::kSlots || cache.lastUse[s] < cache.lastUse[victim])) victim = s;
  }
  // A pinned way is never overwritten.
  if (victim == BlockCache::kSlots) return victim;
  const std::int64_t start = blockIndex * BlockCache::kBlockSize;
  const std::int64_t length = std::min(BlockCache::kBlockSize, run.input.fileSize - start);
  cache.block[victim] = -1;
  if (!cache.storage[victim])
    cache.storage[victim] = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(BlockCache::kBlockSize));
  std::uint8_t* data = cache.storage[victim].get();
  seekInput(run, start, where);
  const IoResult r = readAtPosition(run, std::span(data, static_cast<std::size_t>(length)), where);
  // A file that shrank under us reads as zero bytes.
  std::memset(data + r.count, 0, static_cast<std::size_t>(BlockCache::kBlockSize - r.count));
  cache.block[victim] = blockIndex;
  cache.lastUse[victim] = ++cache.clock;
  return victim;
}

}  // namespace

std::optional<std::size_t> cachedSlot(WadFiles& run, std::int64_t blockIndex, Where where) {
  BlockCache& cache = run.input.cache;
  if (cache.block[cache.lastSlot] == blockIndex) return cache.lastSlot;
  const std::size_t slot = loadBlock(run, blockIndex, where);
  if (slot == BlockCache::kSlots) return std::nullopt;
  cache.lastSlot = slot;
  return slot;
}

namespace {

// Reads the range, which lies inside the file, past the cache.
void readUncached(WadFiles& run, std::int64_t position, std::span<std::uint8_t> out, Where where) {
  seekInput(run, position, where);
  const IoResult r = readAtPosition(run, out, where);
  // A file that shrank under us reads as zero bytes.
  std::memset(out.data() + r.count, 0, out.size() - static_cast<std::size_t>(r.count));
}

}  // namespace

void readInput(WadFiles& run, std::int64_t position, std::span<std::uint8_t> out, Where where) {
  std::int64_t at = position;
  std::size_t done = 0;
  while (done < out.size()) {
    if (at < 0 || at >= run.input.fileSize) {
      // Outside the file: zero bytes up to the file's start, or to the end.
      const std::int64_t gap = at < 0 ? -at : static_cast<std::int64_t>(out.size() - done);
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(gap, static_cast<std::int64_t>(out.size() - done)));
      std::memset(out.data() + done, 0, n);
      done += n;
      at += static_cast<std::int64_t>(n);
      continue;
    }
    const std::int64_t blockIndex = at >> BlockCache::kBlockShift;
    const std::int64_t offset = at & (BlockCache::kBlockSize - 1);
    const std::int64_t inFile = run.input.fileSize - at;
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
        {BlockCache::kBlockSize - offset, inFile, static_cast<std::int64_t>(out.size() - done)}));
    if (const auto slot = cachedSlot(run, blockIndex, where))
      std::memcpy(out.data() + done, slotData(run, *slot) + offset, n);
    else
      readUncached(run, at, std::span(out.data() + done, n), where);
    done += n;
    at += static_cast<std::int64_t>(n);
  }
}

void writeInput(WadFiles& run, std::int64_t position, std::span<const std::uint8_t> bytes, Where where) {
  seekInput(run, position, where);
  run.input.position = -1;
  check(run.files.write(run.input.file, bytes), where);
  run.input.position = position + static_cast<std::int64_t>(bytes.size());
  BlockCache& cache = run.input.cache;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    const std::int64_t blockIndex = at / BlockCache::kBlockSize;
    const std::int64_t offset = at % BlockCache::kBlockSize;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>(BlockCache::kBlockSize - offset, static_cast<std::int64_t>(bytes.size() - done)));
    for (std::size_t s = 0; s < BlockCache::kSlots; ++s)
      if (cache.block[s] == blockIndex)
        std::memcpy(cache.storage[s].get() + offset, bytes.data() + done, n);
    done += n;
  }
}

void openInputWad(WadFiles& run, const std::string& path) {
  openInputWad(run, check(run.files.open(path, OpenMode::readWrite), Where::openInput));
}

void openInputWad(WadFiles& run, FileId file) {
  InputWad& in = run.input;
  in.file = file;
  in.position = -1;
  IoResult size = run.files.size(in.file);
  check(size, Where::sizeInput);
  in.fileSize = size.count;
  std::fill(std::begin(in.cache.block), std::end(in.cache.block), -1);

  std::array<std::uint8_t, WadHeader::kSize> header{};
  readInput(run, 0, header, Where::readInputHeader);
  decode(header, in.header);

  // The conversion's reading: the entries wholly inside the file, each lump
  // cut at the file's end.
  in.directory = readDirectory(in.header, in.fileSize, WadPolicy::cut, [&](std::int64_t at, std::span<std::uint8_t> out) {
                   readInput(run, at, out, Where::readInputDirectory);
                 }).directory;
}

void closeInputWad(WadFiles& run) {
  check(run.files.close(run.input.file), Where::closeInput);
  run.input.file = {};
}

void createOutputWad(WadFiles& run, const std::string& path) {
  OutputWad& out = run.output;
  out.file = check(run.files.create(path), Where::createTarget);
  stringToId("PWAD", out.header.identification);
  out.header.lumpCount = 0;
  out.header.directoryOffset = WadHeader::kSize;
  out.dataOffset = WadHeader::kSize;
  out.directory.clear();
  out.pending = 0;
  out.buffer.resize(OutputWad::kBufferSize);
  std::array<std::uint8_t, WadHeader::kSize> bytes{};
  encode(out.header, bytes);
  check(run.files.write(out.file, bytes), Where::writeTargetHeader);
}

void appendLumpEntry(WadFiles& run, const LumpName& name) {
  OutputWad& out = run.output;
  LumpEntry e;
  e.name = name;
  e.filePos = static_cast<std::int32_t>(out.dataOffset);
  e.size = 0;
  out.directory.push_back(e);
  ++out.header.lumpCount;
}

void setLumpSize(WadFiles& run, std::int64_t size) {
  OutputWad& out = run.output;
  // The directory and its header hold 32-bit offsets.
  const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  if (size > limit - out.dataOffset) fail(kDiskFull, Where::targetTooLarge);
  out.directory.back().size = static_cast<std::int32_t>(size);
  out.dataOffset += size;
}

void writeTarget(WadFiles& run, std::span<const std::uint8_t> bytes) {
  OutputWad& out = run.output;
  if (out.pending + bytes.size() > OutputWad::kBufferSize) {
    flushTarget(run);
    if (bytes.size() >= OutputWad::kBufferSize) {
      check(run.files.write(out.file, bytes), Where::writeLumpData);
      return;
    }
  }
  std::memcpy(out.buffer.data() + out.pending, bytes.data(), bytes.size());
  out.pending += bytes.size();
}

void flushTarget(WadFiles& run) {
  OutputWad& out = run.output;
  if (out.pending == 0) return;
  check(run.files.write(out.file, std::span<const std::uint8_t>(out.buffer.data(), out.pending)), Where::writeLumpData);
  out.pending = 0;
}

std::int64_t lumpCount(const WadFiles& run) { return static_cast<std::int64_t>(run.input.directory.size()); }

LumpEntry sourceEntry(const WadFiles& run, std::int64_t entry) {
  if (entry < 1 || entry > lumpCount(run)) return LumpEntry{};
  return run.input.directory[static_cast<std::size_t>(entry - 1)];
}

std::string progressText(std::string_view verb, const LumpName& name) {
  std::string text;
  text.reserve(verb.size() + 20);  // one allocation: the text, the name and its quotes
  text += verb;
  text += " Lump \"";
  text += shownName(name);
  text += "\"... ";
  return text;
}

LumpWriter::LumpWriter(WadFiles& run, const LumpName& name, std::string_view progress,
                       std::optional<std::int64_t> size)
    : run_(run), sized_(size.has_value()) {
  appendLumpEntry(run_, name);
  if (size) setLumpSize(run_, *size);
  run_.console.write(progress);
}

void LumpWriter::write(std::span<const std::uint8_t> bytes) {
  writeTarget(run_, bytes);
  written_ += static_cast<std::int64_t>(bytes.size());
}

void LumpWriter::finish() {
  if (!sized_) setLumpSize(run_, written_);
  run_.console.line("done!");
}

void copyLump(WadFiles& run, std::int64_t entry) {
  const LumpEntry source = sourceEntry(run, entry);
  LumpWriter lump(run, source.name, progressText("Copying", source.name), source.size);
  // Small lumps gather in the target buffer; large ones are moved by the
  // host without passing through it.
  constexpr std::int64_t kDirectCopy = 64 * 1024;
  if (source.size < kDirectCopy) {
    // Read from the file straight into the target's buffer, filling it up
    // before it is written out. The file holds every write, so it agrees
    // with the cache; a file that shrank under us reads as zero bytes.
    // An empty lump reads nothing: its position may lie outside the file.
    if (source.size > 0) seekInput(run, source.filePos, Where::readLumpData);
    for (std::int64_t done = 0; done < source.size;) {
      const std::size_t room = OutputWad::kBufferSize - run.output.pending;
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(source.size - done, static_cast<std::int64_t>(room == 0 ? OutputWad::kBufferSize : room)));
      const std::span<std::uint8_t> into = lump.space(n);
      const IoResult r = readAtPosition(run, into, Where::readLumpData);
      std::fill(into.begin() + r.count, into.end(), std::uint8_t{0});
      done += static_cast<std::int64_t>(n);
    }
  } else {
    flushTarget(run);
    seekInput(run, source.filePos, Where::readLumpData);
    run.input.position = -1;
    IoResult r = run.files.copy(run.input.file, run.output.file, source.size);
    if (r.error != 0) fail(r.error, r.onWrite ? Where::writeLumpData : Where::readLumpData);
    // The entry lies inside the working copy, so all of it must arrive.
    if (r.count != source.size) fail(kDiskFull, Where::writeLumpData);
    run.input.position = source.filePos + r.count;
  }
  lump.finish();
}

void finishOutputWad(WadFiles& run) {
  OutputWad& out = run.output;
  flushTarget(run);
  // The directory goes out through the target's buffer, a buffer at a time:
  // a directory of many entries takes no second copy of itself.
  constexpr std::size_t kEntriesAtOnce = OutputWad::kBufferSize / LumpEntry::kSize;
  for (std::size_t first = 0; first < out.directory.size(); first += kEntriesAtOnce) {
    const std::size_t n = std::min(kEntriesAtOnce, out.directory.size() - first);
    for (std::size_t i = 0; i < n; ++i)
      encode(out.directory[first + i],
             std::span<std::uint8_t, LumpEntry::kSize>(out.buffer.data() + i * LumpEntry::kSize, LumpEntry::kSize));
    check(run.files.write(out.file, std::span<const std::uint8_t>(out.buffer.data(), n * LumpEntry::kSize)),
          Where::writeTargetDirectory);
  }
  out.header.directoryOffset = static_cast<std::int32_t>(out.dataOffset);
  check(run.files.seek(out.file, 0), Where::seekTargetHeader);
  std::array<std::uint8_t, WadHeader::kSize> header{};
  encode(out.header, header);
  check(run.files.write(out.file, header), Where::writeFinalHeader);
  check(run.files.close(out.file), Where::closeTarget);
  out.file = {};
}

}  // namespace kolvard
