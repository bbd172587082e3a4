// The shape of kolvard's output, which both companions check and read: its
// directory made from the source's (MAPxx markers, BEHAVIOR behind every
// BLOCKMAP, converted and copied lump sizes), its layout on disk, where each
// map stands in both, and what kolvard-finish adds at the end (MAPINFO).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wad/map_access.h"
#include "wad/records.h"

namespace kolvard {

// The first way the converted directory differs from the one kolvard makes
// from the source (names, MAPxx markers, BEHAVIOR behind every BLOCKMAP, the
// sizes of converted and copied lumps), or none.
std::optional<std::string> conversionMismatch(std::span<const LumpEntry> source, std::span<const LumpEntry> converted);

// The first way the converted file is laid out otherwise than kolvard writes
// it (a PWAD header, the lumps back to back behind it in directory order, the
// directory behind the last lump, ending the file), or none. With it, what
// kolvard-finish reads and writes is bounded by the converted file's size.
std::optional<std::string> layoutMismatch(const WadHeader& header, std::span<const LumpEntry> directory,
                                          std::int64_t fileSize);

// A map of the source and where it stands in both directories (0-based).
struct MapPlace {
  LumpName marker{};
  std::size_t source = 0;     // the marker's entry in the source
  std::size_t converted = 0;  // the marker's entry in the converted PWAD
  bool inHereticOrder = false;  // the ten map lumps follow the marker by name
};
// Every map marker of the source, in directory order; the directories match.
std::vector<MapPlace> mapPlaces(std::span<const LumpEntry> source);

// In the converted PWAD, where kolvard adds BEHAVIOR behind BLOCKMAP.
inline constexpr std::size_t kBehaviorAfterMarker = 11;

// Whether the directory holds a lump named MAPINFO.
bool hasMapInfo(std::span<const LumpEntry> directory);

// The first way a finished directory differs from what kolvard-finish makes
// of the source: kolvard's conversion, with a MAPINFO entry at its end where
// the source holds none and any map is in it; a BEHAVIOR may have any size.
std::optional<std::string> finishedMismatch(std::span<const LumpEntry> source, std::span<const LumpEntry> finished);

}  // namespace kolvard
