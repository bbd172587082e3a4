/*
 * Opens a WAD, validates its header and directory against the file's size, and reads lumps by the
 * checked directory entries. Operating failures end in check or fail at the caller's locations,
 * while a malformed file is reported through problem. The order is openWadInput, then readLump as
 * often as needed, then closeWadInput, also when problem is set.
 */
#include "finish/wad_input.h"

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

WadInput openWadInput(FileSystem& files, const std::string& path, const InputLocations& where) {
  WadInput wad;
  wad.where = where;
  wad.file = check(files.open(path, OpenMode::read), where.open);
  const IoResult size = files.size(wad.file);
  check(size, where.size);
  wad.fileSize = size.count;
  // Tested before the header is read, so a short file is reported as no WAD and not as a device
  // fault.
  if (wad.fileSize < static_cast<std::int64_t>(WadHeader::kSize)) {
    wad.problem = "it is shorter than a WAD header";
    return wad;
  }
  std::array<std::uint8_t, WadHeader::kSize> header{};
  readAt(files, wad, 0, header);
  decode(header, wad.header);
  const std::string id(wad.header.identification.begin(), wad.header.identification.end());
  if (id != "PWAD" && id != "IWAD") {
    wad.problem = "it has no IWAD or PWAD header";
    return wad;
  }
  const std::int64_t count = wad.header.lumpCount, offset = wad.header.directoryOffset;
  // The sum is formed in 64 bits, so a huge lump count cannot wrap around. With 16-byte entries,
  // 10 lumps at offset 1000 need a file of at least 1160 bytes.
  if (count < 0 || offset < 0 || offset + count * static_cast<std::int64_t>(LumpEntry::kSize) > wad.fileSize) {
    wad.problem = "its directory does not lie in the file";
    return wad;
  }
  // Bounded by the file's size, checked above.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * LumpEntry::kSize);
  // A directory of no lumps is valid: nothing is read, and problem stays empty.
  if (!bytes.empty()) readAt(files, wad, offset, bytes);
  wad.directory.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < wad.directory.size(); ++i) {
    decode(std::span<const std::uint8_t, LumpEntry::kSize>(bytes.data() + i * LumpEntry::kSize, LumpEntry::kSize),
           wad.directory[i]);
    const LumpEntry& e = wad.directory[i];
    // One lump out of range rejects the whole file. The message counts lumps from 1 although the
    // directory starts at 0, and the entries decoded so far are cleared to keep the directory
    // empty whenever problem is set.
    if (e.filePos < 0 || e.size < 0 || std::int64_t{e.filePos} + e.size > wad.fileSize) {
      wad.problem = "lump " + std::to_string(i + 1) + " does not lie in the file";
      wad.directory.clear();
      return wad;
    }
  }
  return wad;
}

// The entry must come from this wad's directory, where its range was checked; a negative size
// would turn into an enormous allocation. Lumps of size 0, such as map markers, give an empty
// vector without touching the file.
std::vector<std::uint8_t> readLump(FileSystem& files, const WadInput& wad, const LumpEntry& entry) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
  if (!bytes.empty()) readAt(files, wad, entry.filePos, bytes);
  return bytes;
}

void closeWadInput(FileSystem& files, WadInput& wad) { check(files.close(wad.file), wad.where.close); }

}  // namespace kolvard
