// A run over an in-memory working copy and target, for converter tests.
#pragma once

#include <string>

#include "convert/run_context.h"
#include "support/fake_files.h"
#include "support/wad_builder.h"

namespace kolvard::testing {

struct Conversion {
  FakeFileSystem fs;
  CapturedConsole console;
  RunContext run;

  // Opens the source as the working copy and creates the target; the table
  // text, when given, is parsed into the run's tables.
  explicit Conversion(const Bytes& source, const std::string& table = "",
                      ConversionObserver& observer = noObserver())
      : run(fs, console, observer) {
    fs.files["IN.WAD"] = source;
    openInputWad(run, "IN.WAD");
    createOutputWad(run, "OUT.WAD");
    parseConversionTables(table, run.tables);
  }

  ParsedWad finish() {
    finishOutputWad(run);
    return parseWad(fs.files.at("OUT.WAD"));
  }

  const Bytes& workingCopy() const { return fs.files.at("IN.WAD"); }
};

}  // namespace kolvard::testing
