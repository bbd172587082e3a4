// What the converters did, record by record, for a caller that wants to know
// (the conversion report). The conversion itself never needs one.
#pragma once

#include <cstdint>
#include <span>

#include "wad/records.h"

namespace kolvard {

enum class LumpClass;
enum class SpecialOutcome;
struct DoorTag;
struct TeleportLanding;

class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  virtual void lump(std::int64_t /*entry*/, LumpClass /*cls*/, const LumpName& /*name*/) {}
  virtual void thing(const HereticThing& /*in*/, const HexenThing& /*out*/) {}
  // The landing table of the current THINGS lump, its sectors resolved.
  virtual void landings(std::span<const TeleportLanding> /*table*/) {}
  virtual void line(const HereticLinedef& /*in*/, const HexenLinedef& /*out*/, SpecialOutcome /*outcome*/) {}
  // A manual door's back sector and the tag it ends up with.
  virtual void door(const HereticLinedef& /*in*/, const DoorTag& /*tag*/) {}
  virtual void sidedef(const Sidedef& /*in*/, const Sidedef& /*out*/) {}
  virtual void sector(const Sector& /*in*/, const Sector& /*out*/) {}
};

}  // namespace kolvard
