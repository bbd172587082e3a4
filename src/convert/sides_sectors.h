// SIDEDEFS and SECTORS keep their layouts; textures and flats are renamed
// through the tables and every sector loses its special.
#pragma once

#include <cstdint>

#include "convert/run_context.h"
#include "wad/records.h"

namespace kolvard {

void convertSidedefs(RunContext& run, std::int64_t entry);
void convertSectors(RunContext& run, std::int64_t entry);

}  // namespace kolvard
