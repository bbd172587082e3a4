// BLOCKMAP is copied and followed by the BEHAVIOR lump every Hexen map needs.
#pragma once

#include <cstdint>
#include <span>

#include "convert/run_context.h"

namespace kolvard {

// The compiled script block written as every BEHAVIOR lump, assembled at
// build time from data/behavior.acs.
std::span<const std::uint8_t> scriptImage();

void addScriptLump(RunContext& run, std::int64_t entry);

}  // namespace kolvard
