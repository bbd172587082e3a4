#include "driver/run.h"

#include <limits>
#include <new>

#include "convert/lumps.h"

namespace kolvard {

namespace {

void check(IoResult r, Where where) {
  if (r.error != 0) fail(r.error, where);
}

}  // namespace

std::string normalisePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', nameStart) == std::string::npos) return path + ".wad";
  return path;
}

bool fileExists(FileSystem& files, const std::string& path) { return files.exists(path); }

void makeWorkingCopy(FileSystem& files, Console& console, std::string& path) {
  console.write("Making a working copy of your HERETIC pwad... ");
  OpenResult source = files.open(path, OpenMode::read);
  OpenResult copy = files.create(kWorkingCopy);
  if (copy.error != 0) fail(copy.error, Where::createWorkingCopy);
  if (source.error != 0) fail(source.error, Where::openSource);
  // The host moves the bytes when it can; the whole file, up to its end.
  IoResult r = files.copy(source.file, copy.file, std::numeric_limits<std::int64_t>::max());
  if (r.error != 0) fail(r.error, r.onWrite ? Where::writeWorkingCopy : Where::readSource);
  check(files.close(copy.file), Where::closeWorkingCopy);
  check(files.close(source.file), Where::closeSource);
  path = kWorkingCopy;
  console.line("done!");
  console.line();
}

void deleteWorkingCopy(FileSystem& files, Console& console, const std::string& path) {
  console.line("Deleting working copy... done!");
  check(files.erase(path), Where::eraseWorkingCopy);
}

int runConversion(FileSystem& files, Console& console, const std::vector<std::string>& arguments) {
  RunContext run(files, console);
  run.nextTid = 0;
  console.line(kBanner);
  console.line(kBannerSecondLine);
  console.line();
  if (arguments.size() != 2) {
    console.line("Usuage: KOLVARD <source_wad> <target_wad>");
    console.line();
    console.line(" source_wad : The pwad to convert");
    console.line(" target_wad : The new pwad");
    return 1;
  }
  std::string source = normalisePath(arguments[0]);
  const std::string target = normalisePath(arguments[1]);
  if (!fileExists(files, source)) {
    console.line("Your source pwad does not exist.");
    return 1;
  }
  // Copying or truncating the working copy onto itself would destroy it.
  if (files.sameFile(source, kWorkingCopy) || files.sameFile(target, kWorkingCopy)) {
    console.line("The working copy $TMPWAD$.WAD cannot be the source or the target pwad.");
    return 1;
  }
  return runEndingOnFailure(console, [&] {
    makeWorkingCopy(files, console, source);
    openInputWad(run, source);
    createOutputWad(run, target);
    loadConversionTables(files, run.tables);
    convertLumps(run);
    finishOutputWad(run);
    closeInputWad(run);
    deleteWorkingCopy(files, console, source);
  });
}

}  // namespace kolvard
