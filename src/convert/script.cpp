/*
 * Copies a BLOCKMAP entry and then writes the script image as a lump of its own; this order
 * matters because conversionMismatch expects BEHAVIOR directly behind BLOCKMAP.
 */
#include "convert/script.h"

namespace kolvard {

extern const std::uint8_t kScriptImageData[];
extern const std::size_t kScriptImageSize;

std::span<const std::uint8_t> scriptImage() { return {kScriptImageData, kScriptImageSize}; }

void addScriptLump(RunContext& run, std::int64_t entry) {
  copyLump(run, entry);
  LumpWriter lump(run, makeName("BEHAVIOR"), "Adding Lump \"BEHAVIOR\"... ",
                  static_cast<std::int64_t>(scriptImage().size()));
  lump.write(scriptImage());
  lump.finish();
}

}  // namespace kolvard
