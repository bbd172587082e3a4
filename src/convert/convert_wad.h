// One whole conversion of an opened source into a target, as both programs
// run it.
#pragma once

#include <string>

#include "convert/run_context.h"

namespace kolvard {

// Opens the source (the working copy), creates the target, loads the tables,
// converts every lump, then finishes the target and closes the source.
void convertWad(RunContext& run, const std::string& source, const std::string& target);
// The same for a source already open for reading and writing.
void convertWad(RunContext& run, FileId source, const std::string& target);

}  // namespace kolvard
