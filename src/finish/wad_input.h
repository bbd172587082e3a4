// A WAD file opened for reading by kolvard-finish: its header and directory
// checked against the file's size, and whole lumps read on demand, each
// operation failing at the file's own locations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/files.h"
#include "wad/records.h"

namespace kolvard {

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

// Opens the file and reads its header and directory. A file that is no WAD
// (no IWAD/PWAD magic, a directory or lump outside the file) stays open with
// `problem` set.
WadInput openWadInput(FileSystem& files, const std::string& path, const InputLocations& where);
std::vector<std::uint8_t> readLump(FileSystem& files, const WadInput& wad, const LumpEntry& entry);
void closeWadInput(FileSystem& files, WadInput& wad);

}  // namespace kolvard
