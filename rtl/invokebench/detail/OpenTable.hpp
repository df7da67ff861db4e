// The one open-addressing table of the library: every table of the index (types by name and by
// handle, the set of types seen while the index is built, each class's table of method names)
// is an array of slots probed by this loop. The design of the tables is told at the head of
// RttiPool.cpp; what each keeps in a slot is its policy's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "invokebench/detail/Names.hpp"

namespace System::Rtti::detail {

// The slots of a table that holds `entries` at most half full: a power of two, at least 2.
constexpr std::size_t SlotsFor(std::size_t entries) noexcept {
  std::size_t slots = 2;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

// A table of Mask + 1 slots (a power of two) probed linearly from the home slot of a tag, the
// tag's low bits, to the first slot that holds the key or is empty. TPolicy says what a slot
// holds:
//   using TSlot = ...;                               // copied by value
//   static bool IsEmpty(TSlot slot) noexcept;
//   bool Holds(TSlot slot, std::uint32_t tag, const TKey& key) const noexcept;
// where Holds rules a slot out by the tag it keeps before it compares the key itself. A table
// never fills: each is sized by SlotsFor, so an empty slot ends every probe.
template <class TPolicy>
struct TOpenTable {
  using TSlot = typename TPolicy::TSlot;

  // Where a probe ended: at the slot that holds the key, or at the empty one where it would go.
  struct TProbe {
    std::size_t Slot;
    bool Found;
    std::size_t Probes;  // the slots read, 1 at the least
  };

  const TSlot* Slots;
  std::size_t Mask;
  TPolicy Policy;

  template <class TKey>
  RTL_LOOKUP_INLINE TProbe Probe(std::uint32_t tag, const TKey& key) const noexcept {
    std::size_t probes = 1;
    for (std::size_t slot = tag & Mask;; slot = (slot + 1) & Mask, ++probes) {
      const TSlot entry = Slots[slot];
      if (TPolicy::IsEmpty(entry)) return {slot, false, probes};
      if (Policy.Holds(entry, tag, key)) return {slot, true, probes};
    }
  }

  // The empty slot where an entry of `tag` goes, for an entry that the table does not hold.
  std::size_t EmptySlotFor(std::uint32_t tag) const noexcept {
    std::size_t slot = tag & Mask;
    while (!TPolicy::IsEmpty(Slots[slot])) slot = (slot + 1) & Mask;
    return slot;
  }
};

}  // namespace System::Rtti::detail
