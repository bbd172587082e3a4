/*
 * Opens a WAD for reading, decodes its header and directory, and reads whole lumps on demand.
 * openWadInput fetches the header, then readDirectory applies the policy and gets its bytes
 * through a callback, so those rules stay apart from file access. Reads go through readAt, which
 * fails at the locations kept in the WadInput. A caller has to look at problem before relying on
 * the directory.
 */
#include "wad/wad_input.h"

#include <algorithm>
#include <array>

namespace kolvard {

namespace {

void readAt(FileSystem& files, const WadInput& wad, std::int64_t position, std::span<std::uint8_t> out) {
  check(files.seek(wad.file, position), wad.where.seek);
  const IoResult r = files.read(wad.file, out);
  check(r, wad.where.read);
  // The range was checked against the file's size: fewer bytes mean the file
  // shrank under us, which no lump of the result may silently absorb.
  if (r.count != static_cast<std::int64_t>(out.size())) fail(kDeviceFault, wad.where.read);
}

}  // namespace

DirectoryRead readDirectory(const WadHeader& header, std::int64_t fileSize, WadPolicy policy,
                            const std::function<void(std::int64_t, std::span<std::uint8_t>)>& read) {
  DirectoryRead out;
  const bool strict = policy == WadPolicy::strict;
  const std::string id(header.identification.begin(), header.identification.end());
  if (strict && id != "PWAD" && id != "IWAD") {
    out.problem = "it has no IWAD or PWAD header";
    return out;
  }
  const std::int64_t offset = header.directoryOffset;
  std::int64_t count = std::max<std::int64_t>(header.lumpCount, 0);
  const auto entrySize = static_cast<std::int64_t>(LumpEntry::kSize);
  // The sum is made in 64 bits, so a large count cannot wrap round and seem to fit. When cutting,
  // 16-byte entries at offset 60 of a 100-byte file leave (100 - 60) / 16 = 2 at most.
  if (offset < 0 || offset > fileSize || header.lumpCount < 0 || offset + count * entrySize > fileSize) {
    if (strict) {
      out.problem = "its directory does not lie in the file";
      return out;
    }
    // Only entries that lie wholly inside the file, so that a hostile header
    // cannot make the directory larger than the file.
    count = offset < 0 || offset > fileSize ? 0 : std::min(count, (fileSize - offset) / entrySize);
  }
  // Bounded by the file's size, checked above.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * entrySize));
  // An offset outside the file has cut count to 0, so skipping the empty read also avoids seeking
  // there.
  if (!bytes.empty()) read(offset, bytes);
  out.directory.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < out.directory.size(); ++i) {
    LumpEntry& e = out.directory[i];
    decode(std::span<const std::uint8_t, LumpEntry::kSize>(bytes.data() + i * LumpEntry::kSize, LumpEntry::kSize), e);
    if (e.filePos >= 0 && e.size >= 0 && std::int64_t{e.filePos} + e.size <= fileSize) continue;
    if (strict) {
      out.problem = "lump " + std::to_string(i + 1) + " does not lie in the file";
      out.directory.clear();
      return out;
    }
    // Only the size changes: in a 1000-byte file, 200 bytes at 900 become 100, and a lump at 1000
    // becomes empty.
    if (e.size < 0 || e.filePos < 0 || e.filePos >= fileSize) e.size = 0;
    else e.size = static_cast<std::int32_t>(fileSize - e.filePos);
  }
  return out;
}

WadInput openWadInput(FileSystem& files, const std::string& path, const InputLocations& where, WadPolicy policy) {
  WadInput wad;
  // Set before the first readAt, which takes its failure locations from wad.
  wad.where = where;
  wad.file = check(files.open(path, OpenMode::read), where.open);
  const IoResult size = files.size(wad.file);
  check(size, where.size);
  wad.fileSize = size.count;
  std::array<std::uint8_t, WadHeader::kSize> header{};
  if (wad.fileSize < static_cast<std::int64_t>(WadHeader::kSize)) {
    if (policy == WadPolicy::strict) {
      wad.problem = "it is shorter than a WAD header";
      return wad;
    }
    // The conversion reads the missing bytes as zeros: an empty directory.
  } else {
    readAt(files, wad, 0, header);
  }
  decode(header, wad.header);
  DirectoryRead read = readDirectory(wad.header, wad.fileSize, policy, [&](std::int64_t at, std::span<std::uint8_t> out) {
    readAt(files, wad, at, out);
  });
  wad.directory = std::move(read.directory);
  wad.problem = std::move(read.problem);
  return wad;
}

// The entry must come from this file's directory, where readDirectory has made the size
// non-negative and the range fit. An empty lump is not read, so its filePos may lie outside the
// file.
std::vector<std::uint8_t> readLump(FileSystem& files, const WadInput& wad, const LumpEntry& entry) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
  if (!bytes.empty()) readAt(files, wad, entry.filePos, bytes);
  return bytes;
}

void closeWadInput(FileSystem& files, WadInput& wad) { check(files.close(wad.file), wad.where.close); }

}  // namespace kolvard
