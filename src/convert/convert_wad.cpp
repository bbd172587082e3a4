/*
 * Runs a whole conversion in one fixed sequence, which both entry points share once the source is
 * open.
 */
#include "convert/convert_wad.h"

#include "convert/lumps.h"

namespace kolvard {

namespace {

void convertOpenedWad(RunContext& run, const std::string& target) {
  createOutputWad(run, target);
  loadConversionTables(run.files, run.tables);
  // The observer gets the tables after loading has filled them and before the first lump is
  // converted.
  run.observer.tables(run.tables);
  convertLumps(run);
  finishOutputWad(run);
  closeInputWad(run);
}

}  // namespace

void convertWad(RunContext& run, const std::string& source, const std::string& target) {
  openInputWad(run, source);
  convertOpenedWad(run, target);
}

void convertWad(RunContext& run, FileId source, const std::string& target) {
  openInputWad(run, source);
  convertOpenedWad(run, target);
}

}  // namespace kolvard
