// The one check of a converted target's shape, for the tests and the fuzz
// targets: a PWAD header, the lumps back to back from byte 12, and the
// directory ending the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wad/bytes.h"
#include "wad/records.h"

namespace kolvard::testing {

// What is wrong with the target's shape; empty when nothing is.
inline std::string targetProblem(std::span<const std::uint8_t> target) {
  if (target.size() < WadHeader::kSize) return "target shorter than its header";
  WadHeader header;
  decode(target.first<WadHeader::kSize>(), header);
  if (header.identification != WadId{'P', 'W', 'A', 'D'}) return "not a PWAD";
  const std::int64_t count = header.lumpCount, directory = header.directoryOffset;
  const auto entrySize = static_cast<std::int64_t>(LumpEntry::kSize);
  if (count < 0 || directory < static_cast<std::int64_t>(WadHeader::kSize) ||
      directory + count * entrySize != static_cast<std::int64_t>(target.size()))
    return "the directory does not end the file";
  std::int64_t position = WadHeader::kSize;
  for (std::int64_t i = 0; i < count; ++i) {
    LumpEntry e;
    decode(target.subspan(static_cast<std::size_t>(directory + i * entrySize)).first<LumpEntry::kSize>(), e);
    if (e.filePos != position || e.size < 0) return "an entry that is not where the data is";
    position += e.size;
  }
  if (position != directory) return "lump data and directory disagree";
  return {};
}

}  // namespace kolvard::testing
