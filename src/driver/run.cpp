#include "driver/run.h"

#include <limits>

#include "convert/convert_wad.h"
#include "program/command_line.h"
#include "program/program.h"
#include "tables/tables.h"

namespace kolvard {

namespace {

// What a working copy must be to be written: a regular file with no other
// name, so that nothing of anyone else's is reached through it.
bool ownFile(const FileStatus& s) { return s.kind == FileKind::regular && s.links == 1; }

}  // namespace

FileId claimWorkingCopy(FileSystem& files) {
  for (;;) {
    const OpenResult opened = files.openOrCreate(kWorkingCopy);
    if (opened.link) {
      // Removing the link touches nothing it points at.
      check(files.erase(kWorkingCopy), Where::removeAtWorkingCopyName);
      continue;
    }
    const FileId file = check(opened, Where::createWorkingCopy);
    const FileStatus held = check(files.status(file), Where::statusWorkingCopy);
    if (!ownFile(held)) {
      check(files.close(file), Where::closeWorkingCopy);
      // A second name of another file, a pipe or a device: its name goes. A
      // file with no name left was just erased by the run that held it.
      if (held.links > 0) check(files.erase(kWorkingCopy), Where::removeAtWorkingCopyName);
      continue;
    }
    check(files.lock(file), Where::lockWorkingCopy);
    // While this run waited, the run that held the lock may have erased the
    // file, and a third one made a new one at the name.
    const FileStatus locked = check(files.status(file), Where::statusWorkingCopy);
    const FileStatus named = check(files.entryStatus(kWorkingCopy), Where::statusWorkingCopy);
    if (!ownFile(locked) || !ownFile(named) || !sameInode(locked, named)) {
      check(files.close(file), Where::closeWorkingCopy);
      continue;
    }
    // A new file needs no cut, and cutting one to zero makes some file
    // systems (ext4) write it out at its last close.
    if (locked.size != 0) check(files.truncate(file), Where::truncateWorkingCopy);
    return file;
  }
}

FileId makeWorkingCopy(FileSystem& files, Console& console, std::string& path) {
  console.write("Making a working copy of your HERETIC pwad... ");
  OpenResult source = files.open(path, OpenMode::read);
  const FileId lock = claimWorkingCopy(files);
  const FileId copy = check(files.duplicate(lock), Where::createWorkingCopy);
  check(source, Where::openSource);
  // The host moves the bytes when it can; the whole file, up to its end.
  IoResult r = files.copy(source.file, copy, std::numeric_limits<std::int64_t>::max());
  if (r.error != 0) fail(r.error, r.onWrite ? Where::writeWorkingCopy : Where::readSource);
  check(files.close(copy), Where::closeWorkingCopy);
  check(files.close(source.file), Where::closeSource);
  path = kWorkingCopy;
  console.line("done!");
  console.line();
  return lock;
}

void deleteWorkingCopy(FileSystem& files, Console& console, const std::string& path) {
  console.line("Deleting working copy... done!");
  check(files.erase(path), Where::eraseWorkingCopy);
}

int runConversion(FileSystem& files, Console& console, const std::vector<std::string>& arguments) {
  RunContext run(files, console);
  run.nextTid = 0;
  console.line(std::string(kBannerStart) + kVersion);
  console.line(kBannerSecondLine);
  console.line();
  // kolvard takes no options: its usage text is its whole command line, and
  // a path may begin with "-".
  const ParsedCommandLine parsed = parseCommandLine(arguments, {});
  if (parsed.line->paths.size() != 2) {
    console.line("Usuage: KOLVARD <source_wad> <target_wad>");
    console.line();
    console.line(" source_wad : The pwad to convert");
    console.line(" target_wad : The new pwad");
    return kRefused;
  }
  std::string source = normalisePath(parsed.line->paths[0]);
  const std::string target = normalisePath(parsed.line->paths[1]);
  if (!checkSourceExists(files, console, source)) return kRefused;
  if (!checkNotWorkingCopy(files, console, source, target)) return kRefused;
  if (!checkNotSameFile(files, console, source, target)) return kRefused;
  if (!checkTargetNotTable(files, console, target, kTableFileName)) return kRefused;
  return runOnConsole(console, [&] {
    // The lock is held to the end: another run in this directory waits for
    // it before it touches the working copy.
    const FileId lock = makeWorkingCopy(files, console, source);
    // The input is the locked file itself, whatever its name holds by now.
    convertWad(run, check(files.duplicate(lock), Where::openInput), target);
    deleteWorkingCopy(files, console, source);
    // Erased while still locked, so a waiting run finds the name gone.
    check(files.close(lock), Where::unlockWorkingCopy);
  });
}

}  // namespace kolvard
