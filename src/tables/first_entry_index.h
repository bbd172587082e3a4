// Which entry of a map holds a key first: open addressing over entry
// numbers, five bytes a slot, so a large table file costs little beyond its
// entries. A byte of the hash beside each slot spares looking at entries
// whose key differs. The hash is seeded at random, so no table file can
// choose keys that collide.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "failure/failure.h"

namespace kolvard {

class FirstEntryIndex {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // The first entry with the key; keyOf(entry) gives an entry's key.
  template <typename KeyOf>
  std::uint32_t find(std::uint64_t key, KeyOf keyOf) const {
    if (slots_.empty()) return kNone;
    const std::uint64_t h = hash(key);
    const std::uint8_t tag = tagOf(h);
    for (std::size_t s = slotOf(h);; s = (s + 1) & (slots_.size() - 1)) {
      if (tags_[s] == 0) return kNone;
      if (tags_[s] == tag && keyOf(slots_[s]) == key) return slots_[s];
    }
  }

  // Records the entry for its key unless an earlier entry has the key;
  // returns whether it did.
  template <typename KeyOf>
  bool insert(std::uint64_t key, std::uint32_t entry, KeyOf keyOf) {
    if (slots_.empty()) seed_ = std::random_device{}() | std::uint64_t{std::random_device{}()} << 32;
    if ((used_ + 1) * 4 > slots_.size() * 3) grow(keyOf);
    const std::uint64_t h = hash(key);
    const std::uint8_t tag = tagOf(h);
    for (std::size_t s = slotOf(h);; s = (s + 1) & (slots_.size() - 1)) {
      if (tags_[s] == 0) {
        if (entry == kNone) fail(kOutOfMemory, Where::allocate);
        tags_[s] = tag;
        slots_[s] = entry;
        ++used_;
        return true;
      }
      if (tags_[s] == tag && keyOf(slots_[s]) == key) return false;
    }
  }

 private:
  std::uint64_t hash(std::uint64_t key) const {
    std::uint64_t h = (key ^ seed_) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
  }
  std::size_t slotOf(std::uint64_t h) const { return static_cast<std::size_t>(h >> shift_); }
  // Never 0, which marks a free slot.
  static std::uint8_t tagOf(std::uint64_t h) { return static_cast<std::uint8_t>(h | 0x80); }

  template <typename KeyOf>
  void grow(KeyOf keyOf) {
    std::vector<std::uint32_t> oldSlots = std::move(slots_);
    std::vector<std::uint8_t> oldTags = std::move(tags_);
    const std::size_t size = oldSlots.empty() ? 16 : oldSlots.size() * 2;
    slots_.assign(size, 0);
    tags_.assign(size, 0);
    shift_ = 64 - std::countr_zero(size);
    for (std::size_t o = 0; o < oldSlots.size(); ++o) {
      if (oldTags[o] == 0) continue;
      const std::uint64_t h = hash(keyOf(oldSlots[o]));
      std::size_t s = slotOf(h);
      while (tags_[s] != 0) s = (s + 1) & (size - 1);
      tags_[s] = tagOf(h);
      slots_[s] = oldSlots[o];
    }
  }

  std::vector<std::uint32_t> slots_;  // entry numbers
  std::vector<std::uint8_t> tags_;    // a byte of each slot's hash; 0 for a free slot
  std::size_t used_ = 0;
  std::uint64_t seed_ = 0;
  int shift_ = 64;
};

}  // namespace kolvard
