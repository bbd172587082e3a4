#include "driver/run.h"

#include <limits>

#include "convert/convert_wad.h"
#include "program/program.h"

namespace kolvard {

void makeWorkingCopy(FileSystem& files, Console& console, std::string& path) {
  console.write("Making a working copy of your HERETIC pwad... ");
  OpenResult source = files.open(path, OpenMode::read);
  const FileId copy = check(files.create(kWorkingCopy), Where::createWorkingCopy);
  check(source, Where::openSource);
  // The host moves the bytes when it can; the whole file, up to its end.
  IoResult r = files.copy(source.file, copy, std::numeric_limits<std::int64_t>::max());
  if (r.error != 0) fail(r.error, r.onWrite ? Where::writeWorkingCopy : Where::readSource);
  check(files.close(copy), Where::closeWorkingCopy);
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
  if (!checkSourceExists(files, console, source)) return 1;
  if (!checkNotWorkingCopy(files, console, source, target)) return 1;
  return runOnConsole(console, [&] {
    makeWorkingCopy(files, console, source);
    convertWad(run, source, target);
    deleteWorkingCopy(files, console, source);
  });
}

}  // namespace kolvard
