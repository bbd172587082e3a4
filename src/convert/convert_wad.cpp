#include "convert/convert_wad.h"

#include "convert/lumps.h"

namespace kolvard {

void convertWad(RunContext& run, const std::string& source, const std::string& target) {
  openInputWad(run, source);
  createOutputWad(run, target);
  loadConversionTables(run.files, run.tables);
  run.observer.tables(run.tables);
  convertLumps(run);
  finishOutputWad(run);
  closeInputWad(run);
}

}  // namespace kolvard
