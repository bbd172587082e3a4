/*
 * Runs the full conversion of the source over an in-memory overlay with a silent console, while an
 * observer collects the encoded THINGS, LINEDEFS and SECTORS records by lump entry. The byte
 * vectors it gathers can then be compared record by record with the lumps of a converted file.
 * Failures of the conversion are passed on with their code, but with source locations renamed.
 */
#include "finish/reconvert.h"

#include <algorithm>

#include "convert/convert_wad.h"
#include "convert/lumps.h"
#include "convert/observer.h"
#include "files/read_only_overlay.h"

namespace kolvard {

namespace {

// Keeps the written records of the map lumps kolvard-finish changes.
class RecordKeeper final : public ConversionObserver {
 public:
  explicit RecordKeeper(ReconvertedLumps& out) : out_(out) {}
  // Must be called before a lump's records, as it picks the vector they go to. A lump of another
  // class clears the pointer, so its records are dropped. The pointer stays good while further
  // entries are added, since std::map does not move its elements.
  void lump(std::int64_t entry, LumpClass cls, const LumpName&) override {
    const bool kept = cls == LumpClass::things || cls == LumpClass::linedefs || cls == LumpClass::sectors;
    current_ = kept ? &out_[entry] : nullptr;
  }
  void thing(std::int64_t, const HereticThing&, const HexenThing& out) override { keep(out); }
  void line(std::int64_t, const HereticLinedef&, const HexenLinedef& out, const SpecialTranslation&) override {
    keep(out);
  }
  void sector(std::int64_t, const Sector&, const Sector& out) override { keep(out); }

 private:
  template <typename Record>
  void keep(const Record& record) {
    if (current_ == nullptr) return;
    const std::size_t at = current_->size();
    current_->resize(at + Record::kSize);
    // The address is taken after the resize, which may have moved the buffer.
    encode(record, std::span<std::uint8_t, Record::kSize>(current_->data() + at, Record::kSize));
  }
  ReconvertedLumps& out_;
  std::vector<std::uint8_t>* current_ = nullptr;
};

// The source's own operations of a conversion, as kolvard-finish names them.
Where finishSourceWhere(Where where) {
  switch (where) {
    case Where::openInput: return Where::openFinishSource;
    case Where::sizeInput: return Where::sizeFinishSource;
    case Where::closeInput: return Where::closeFinishSource;
    default: break;
  }
  // The upper 16 bits of a location select its group: 0x0002 followed by any lower half becomes
  // readFinishSource, and a group other than 1 or 2 passes through unchanged.
  const auto file = static_cast<std::uint32_t>(where) >> 16;
  return file == 0x0002 || file == 0x0001 ? Where::readFinishSource : where;
}

}  // namespace

ReconvertedLumps reconvertSource(FileSystem& files, const std::string& path) {
  ReconvertedLumps out;
  // The keeper holds a reference to out and fills it during convertWad, so out has to be declared
  // first.
  RecordKeeper keeper(out);
  ReadOnlyOverlay overlay(files);
  SilentConsole silent;
  RunContext run(overlay, silent, keeper);
  try {
    convertWad(run, path, "target");
  } catch (const RunError& error) {
    fail(error.code, finishSourceWhere(error.where));
  }
  return out;
}

std::set<std::int64_t> differingRecords(const std::vector<std::uint8_t>& expected,
                                        const std::vector<std::uint8_t>& actual, std::size_t recordSize) {
  std::set<std::int64_t> out;
  // Just the whole records both lumps have are compared. With 10-byte records, lumps of 25 and 40
  // bytes give two comparisons; the tail and the surplus records are not reported. recordSize must
  // not be zero.
  const std::size_t records = std::min(expected.size(), actual.size()) / recordSize;
  for (std::size_t i = 0; i < records; ++i)
    if (!std::equal(expected.begin() + static_cast<std::ptrdiff_t>(i * recordSize),
                    expected.begin() + static_cast<std::ptrdiff_t>((i + 1) * recordSize),
                    actual.begin() + static_cast<std::ptrdiff_t>(i * recordSize)))
      out.insert(static_cast<std::int64_t>(i));
  return out;
}

}  // namespace kolvard
