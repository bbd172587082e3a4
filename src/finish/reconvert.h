// The source converted again in memory, as kolvard converts it, for
// kolvard-finish to tell the records of the converted PWAD that kolvard
// wrote from those changed since (a hand edit in an editor, or a conversion
// of an older source): a changed record is kept as it stands.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/files.h"

namespace kolvard {

// The records kolvard writes for each THINGS, LINEDEFS and SECTORS lump of
// the source, encoded as the target holds them, by the lump's source entry
// (from 1).
using ReconvertedLumps = std::map<std::int64_t, std::vector<std::uint8_t>>;

// Converts the source at path again, writing nothing (the working copy's
// door tags and the target stay in memory). A failed read of the source
// ends the run at kolvard-finish's own source locations (0006:xxxx).
ReconvertedLumps reconvertSource(FileSystem& files, const std::string& path);

// The indexes of the whole records (recordSize bytes each) in which the two
// lumps differ; a missing lump differs in none.
std::set<std::int64_t> differingRecords(const std::vector<std::uint8_t>& expected,
                                        const std::vector<std::uint8_t>& actual, std::size_t recordSize);

}  // namespace kolvard
