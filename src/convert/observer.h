// What the converters did, record by record, for a caller that wants to know
// (the conversion report). The conversion itself never needs one: without a
// caller's observer the run has the null observer, which ignores everything.
#pragma once

#include <cstdint>
#include <span>

#include "wad/records.h"

namespace kolvard {

enum class LumpClass;
struct ConversionTables;
struct SpecialTranslation;
struct TeleportLanding;

// Each record event carries the record's index in its lump, the source
// record and the record written.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // The tables, once loaded; they stay valid to the end of the run.
  virtual void tables(const ConversionTables& /*tables*/) {}
  // Every source entry, before its converter runs.
  virtual void lump(std::int64_t /*entry*/, LumpClass /*cls*/, const LumpName& /*name*/) {}
  virtual void thing(std::int64_t /*index*/, const HereticThing& /*in*/, const HexenThing& /*out*/) {}
  // The landing table of the current THINGS lump, its sectors resolved.
  virtual void landings(std::span<const TeleportLanding> /*table*/) {}
  // With what became of the line's special: the outcome, the rule used and,
  // for a manual door, its door tag.
  virtual void line(std::int64_t /*index*/, const HereticLinedef& /*in*/, const HexenLinedef& /*out*/,
                    const SpecialTranslation& /*special*/) {}
  virtual void sidedef(std::int64_t /*index*/, const Sidedef& /*in*/, const Sidedef& /*out*/) {}
  virtual void sector(std::int64_t /*index*/, const Sector& /*in*/, const Sector& /*out*/) {}
};

// The observer of a run nobody watches; it keeps no state.
ConversionObserver& noObserver();

}  // namespace kolvard
