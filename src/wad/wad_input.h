// A WAD file opened for reading, whole lumps read on demand, each operation
// failing at the file's own locations; and the one reading of a directory
// that every program shares, under an explicit policy.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/files.h"
#include "wad/records.h"

namespace kolvard {

// How a directory that does not fit its file is read.
enum class WadPolicy {
  // As the conversion reads its source: any header, the entries that lie
  // wholly in the file, each lump cut at the file's end (one starting past
  // it is empty). Every source kolvard converts is read so.
  cut,
  // A file with no IWAD/PWAD magic, or a directory or lump outside the
  // file, is no WAD: `problem` says why.
  strict,
};

struct DirectoryRead {
  std::vector<LumpEntry> directory;  // from entry 0; empty when `problem` is set
  std::string problem;               // strict: why the file is no WAD, or empty
};
// The directory of a file of fileSize bytes whose header is given; read(at,
// bytes) reads a range inside the file. What is read is bounded by the
// file's size.
DirectoryRead readDirectory(const WadHeader& header, std::int64_t fileSize, WadPolicy policy,
                            const std::function<void(std::int64_t, std::span<std::uint8_t>)>& read);

struct InputLocations {
  Where open, size, seek, read, close;
};
inline constexpr InputLocations kFinishSourceLocations{Where::openFinishSource, Where::sizeFinishSource,
                                                       Where::seekFinishSource, Where::readFinishSource,
                                                       Where::closeFinishSource};
inline constexpr InputLocations kConvertedLocations{Where::openConverted, Where::sizeConverted, Where::seekConverted,
                                                    Where::readConverted, Where::closeConverted};

struct WadInput {
  FileId file;
  InputLocations where{};
  std::int64_t fileSize = 0;
  WadHeader header;
  std::vector<LumpEntry> directory;  // from entry 0; empty when `problem` is set
  std::string problem;               // why the file is no WAD, or empty
};

// Opens the file and reads its header and directory by the policy. A file
// that is no WAD to a strict reading stays open with `problem` set.
WadInput openWadInput(FileSystem& files, const std::string& path, const InputLocations& where,
                      WadPolicy policy = WadPolicy::strict);
std::vector<std::uint8_t> readLump(FileSystem& files, const WadInput& wad, const LumpEntry& entry);
void closeWadInput(FileSystem& files, WadInput& wad);

}  // namespace kolvard
