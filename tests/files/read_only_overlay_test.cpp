/*
 * Checks that ReadOnlyOverlay behaves like a writable file system while the one beneath it stays
 * unchanged. The tests stack three layers: a fake file system holding the bytes, a
 * FaultyFileSystem that counts calls and can make one fail, and the overlay on top. Writes to
 * existing files opened with open are kept in memory and merged into later reads, while targets
 * from create and openOrCreate discard their bytes and keep only a size. The tests then look at
 * the fake's contents and the call counts to show that no change got through.
 */
#include "files/read_only_overlay.h"

#include <gtest/gtest.h>

#include "support/fake_files.h"
#include "support/faulty_files.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;
using testing::FakeFileSystem;

// Moves the file's position to at, then makes one read and trims the result to the count returned,
// so a request past the end gives a shorter result instead of an error.
Bytes readAll(FileSystem& files, FileId f, std::int64_t at, std::size_t n) {
  Bytes out(n);
  EXPECT_EQ(files.seek(f, at).error, 0);
  const IoResult r = files.read(f, out);
  EXPECT_EQ(r.error, 0);
  out.resize(static_cast<std::size_t>(r.count));
  return out;
}

TEST(ReadOnlyOverlay, WritesStayInMemoryPerFileAndLaterReadsSeeThem) {
  FakeFileSystem base;
  base.files["A"] = {0, 1, 2, 3, 4, 5, 6, 7};
  base.files["B"] = {10, 11, 12, 13, 14, 15, 16, 17};
  testing::FaultyFileSystem counting(base);
  ReadOnlyOverlay files(counting);
  const OpenResult a = files.open("A", OpenMode::readWrite);
  const OpenResult b = files.open("B", OpenMode::readWrite);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  // The two patched bytes replace offsets 2 and 3 and leave the position at 4, which is why the
  // next read gives 4 and 5.
  ASSERT_EQ(files.seek(a.file, 2).error, 0);
  const Bytes patch{0xA0, 0xA1};
  const IoResult w = files.write(a.file, patch);
  EXPECT_EQ(w.error, 0);
  EXPECT_EQ(w.count, 2);
  // The write advanced the position as a real one does.
  Bytes next(2);
  ASSERT_EQ(files.read(a.file, next).count, 2);
  EXPECT_EQ(next, (Bytes{4, 5}));
  EXPECT_EQ(readAll(files, a.file, 0, 8), (Bytes{0, 1, 0xA0, 0xA1, 4, 5, 6, 7}));
  // Starts in the middle of the patch and asks for more than the file holds: offsets 3 to 7 give
  // five bytes, the first from memory and the rest from the base.
  EXPECT_EQ(readAll(files, a.file, 3, 100), (Bytes{0xA1, 4, 5, 6, 7}));
  // Another file at the same position keeps its own bytes.
  EXPECT_EQ(readAll(files, b.file, 0, 8), base.files["B"]);
  EXPECT_EQ(files.size(a.file).count, 8);
  EXPECT_EQ(files.close(a.file).error, 0);
  EXPECT_EQ(files.close(b.file).error, 0);
  // The base was opened for reading only and never written.
  EXPECT_EQ(base.files["A"], (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  // Comparing contents alone would miss a write of identical bytes; the call count does not.
  EXPECT_EQ(counting.calls[testing::Op::write], 0);
  EXPECT_EQ(base.openHandles(), 0);
  // Asked by path after the handle is closed, so the record of written bytes must outlive the
  // handle.
  EXPECT_EQ(files.written("A").size(), 2u);
}

TEST(ReadOnlyOverlay, WorkingCopyOperationsChangeNothing) {
  FakeFileSystem base;
  base.files["A"] = {0, 1, 2, 3};
  base.files["WC"] = {9, 9};
  testing::FaultyFileSystem counting(base);
  ReadOnlyOverlay files(counting);
  // Opening or creating gives a discarding target; the base file stays.
  const OpenResult claimed = files.openOrCreate("WC");
  ASSERT_EQ(claimed.error, 0);
  EXPECT_EQ(files.write(claimed.file, Bytes{1, 2, 3}).error, 0);
  EXPECT_EQ(files.lock(claimed.file).error, 0);
  EXPECT_EQ(files.truncate(claimed.file).error, 0);
  // Three bytes were written before the truncate, so 0 shows that the cut took effect on the
  // target, not on the two bytes in the base.
  EXPECT_EQ(files.size(claimed.file).count, 0);
  EXPECT_EQ(files.status(claimed.file).kind, FileKind::regular);
  EXPECT_EQ(base.files["WC"], (Bytes{9, 9}));
  EXPECT_FALSE(base.files.contains("missing"));
  // Succeeds although the base has no such file, and must not make one there.
  ASSERT_EQ(files.openOrCreate("missing").error, 0);
  EXPECT_FALSE(base.files.contains("missing"));
  // A duplicate of a base file sees the bytes written through the first.
  const OpenResult a = files.open("A", OpenMode::readWrite);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(files.seek(a.file, 1).error, 0);
  ASSERT_EQ(files.write(a.file, Bytes{7}).error, 0);
  const OpenResult second = files.duplicate(a.file);
  ASSERT_EQ(second.error, 0);
  // The write at offset 1 went through the first handle, so the written bytes belong to the file
  // and not to one handle.
  EXPECT_EQ(readAll(files, second.file, 0, 4), (Bytes{0, 7, 2, 3}));
  // A base file is never cut.
  EXPECT_EQ(files.truncate(a.file).error, kAccessDenied);
  EXPECT_EQ(files.entryStatus("A").kind, FileKind::regular);
  EXPECT_EQ(files.entryStatus("none").kind, FileKind::none);
  EXPECT_EQ(files.close(a.file).error, 0);
  EXPECT_EQ(files.close(second.file).error, 0);
  EXPECT_EQ(base.files["A"], (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(counting.calls[testing::Op::write], 0);
  // The refused truncate of A and the accepted one of WC are both answered without asking the
  // base.
  EXPECT_EQ(counting.calls[testing::Op::truncate], 0);
}

TEST(ReadOnlyOverlay, CreatedFilesDiscardWhatTheyAreGiven) {
  FakeFileSystem base;
  base.files["SRC"] = Bytes(100, 7);
  base.files["OLD"] = {1, 2, 3};
  testing::FaultyFileSystem counting(base);
  ReadOnlyOverlay files(counting);
  const OpenResult target = files.create("OLD");
  ASSERT_EQ(target.error, 0);
  EXPECT_EQ(files.write(target.file, Bytes(12, 0)).count, 12);
  const OpenResult source = files.open("SRC", OpenMode::read);
  ASSERT_EQ(files.seek(source.file, 90).error, 0);
  // A copy into the target skips the source's bytes up to its end.
  const IoResult copied = files.copy(source.file, target.file, 50);
  EXPECT_EQ(copied.error, 0);
  EXPECT_EQ(copied.count, 10);
  EXPECT_EQ(files.size(target.file).count, 22);
  Bytes nothing(4);
  EXPECT_EQ(files.read(target.file, nothing).count, 0);
  ASSERT_EQ(files.seek(target.file, 0).error, 0);
  EXPECT_EQ(files.write(target.file, Bytes(4, 1)).count, 4);
  // Rewriting offsets 0 to 3 lies inside the 22 bytes already counted, so the size must not grow
  // to 26.
  EXPECT_EQ(files.size(target.file).count, 22);
  EXPECT_EQ(files.close(target.file).error, 0);
  // Reports success, yet the base must still hold SRC afterwards.
  EXPECT_EQ(files.erase("SRC").error, 0);
  EXPECT_EQ(base.files["OLD"], (Bytes{1, 2, 3}));
  EXPECT_TRUE(base.files.contains("SRC"));
  EXPECT_EQ(files.close(source.file).error, 0);
  EXPECT_EQ(counting.calls[testing::Op::create], 0);
  EXPECT_EQ(counting.calls[testing::Op::erase], 0);
}

TEST(ReadOnlyOverlay, TheBaseFailuresComeThrough) {
  FakeFileSystem base;
  base.files["A"] = Bytes(8, 1);
  testing::FaultyFileSystem faulty(base);
  ReadOnlyOverlay files(faulty);
  EXPECT_EQ(files.open("NONE", OpenMode::readWrite).error, kFileNotFound);
  const OpenResult a = files.open("A", OpenMode::readWrite);
  // Close comes last because the other operations need the handle still open.
  for (const testing::Op op : {testing::Op::read, testing::Op::seek, testing::Op::size, testing::Op::close}) {
    SCOPED_TRACE(testing::opName(op));
    // The counts restart in each round, so the fault's 1 means the first call of that operation in
    // this round, not one already made by an earlier round or by open.
    faulty.calls.clear();
    faulty.fault = testing::Fault{op, 1, kDeviceFault};
    Bytes bytes(2);
    IoResult r;
    switch (op) {
      case testing::Op::read: r = files.read(a.file, bytes); break;
      case testing::Op::seek: r = files.write(a.file, bytes); break;  // a write moves the base
      case testing::Op::size: r = files.size(a.file); break;
      default: r = files.close(a.file); break;
    }
    EXPECT_EQ(r.error, kDeviceFault);
  }
}

}  // namespace
}  // namespace kolvard
