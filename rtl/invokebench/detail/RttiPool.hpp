// The index of recorded types behind TRttiContext. Not part of the public API: the library's
// tests and benchmarks build indexes of their own through it, to check and measure the index with
// programs of any size.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "invokebench/System.Rtti.hpp"
#include "invokebench/detail/Blocks.hpp"
#include "invokebench/detail/Names.hpp"
#include "invokebench/detail/OpenTable.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System::Rtti {

namespace detail {
// A slot of a type's table of member names: the first member of one kind in the type's search
// order that answers to one name (letter case of A to Z ignored), in four bytes: the high byte of
// the tag of the case-folded name, and the member's index into the index's array of members of
// that kind.
struct TMemberSlot {
  static constexpr unsigned kMemberBits = 24;
  std::uint32_t Entry;

  static constexpr TMemberSlot Of(std::uint32_t tag, std::uint32_t member) noexcept {
    return {(tag >> kMemberBits << kMemberBits) | member};
  }
  // The index of the member; kNoMember: the slot is empty.
  std::uint32_t Member() const noexcept { return Entry & ((1U << kMemberBits) - 1); }
  // Whether the slot's name may have the tag `tag` (only its high byte is kept).
  bool MayBe(std::uint32_t tag) const noexcept {
    return (Entry >> kMemberBits) == (tag >> kMemberBits);
  }
};
// No member: the index of an empty slot, one more than the last that a member may have.
inline constexpr std::uint32_t kNoMember = (1U << TMemberSlot::kMemberBits) - 1;
inline constexpr TMemberSlot kEmptySlot{0xFFFFFFFFU};

// A table of member names: probed with a folded name's tag and the name.
template <class TMember>
struct TMemberNames {
  using TSlot = TMemberSlot;
  const TMember* Members;  // the index's array of members of the kind, which a slot indexes

  static bool IsEmpty(TSlot slot) noexcept { return slot.Member() == kNoMember; }
  RTL_LOOKUP_INLINE bool Holds(TSlot slot, std::uint32_t tag,
                               std::string_view name) const noexcept {
    return slot.MayBe(tag) && SameTextAscii(Members[slot.Member()].Name(), name);
  }
};
}  // namespace detail

// Every type of a set of modules, and every type that those reach (parents, the types of
// parameters, results, fields and properties), built at once and never changed; each class's (and
// record's) members and its tables of their names, built at the first look at its members (a
// lookup, GetDeclaredMethods), in blocks set aside at once for all of them, so that looking at
// them allocates nothing.
class TRttiPool {
 public:
  // The index of the recorded program, built on first use (once, whichever thread asks first).
  // Never destroyed: records stay valid to the end of the process, whatever other static objects
  // do in their destructors.
  static const TRttiPool& Instance();

  explicit TRttiPool(std::span<const TModuleInfo* const> modules);
  TRttiPool(const TRttiPool&) = delete;
  TRttiPool& operator=(const TRttiPool&) = delete;
  ~TRttiPool();

  // The type named exactly `qualifiedName`, or nullptr.
  const TRttiType* Find(std::string_view qualifiedName) const noexcept {
    return types_[FindSlot(qualifiedName).index];
  }
  // The type of `handle`, or nullptr.
  const TRttiType* Get(PTypeInfo handle) const noexcept;
  // Every type, in qualified-name order (sorted on the first call).
  const std::vector<const TRttiType*>& Types() const;

  std::size_t TypeCount() const noexcept { return typeCount_; }
  std::size_t MethodCount() const noexcept { return methodCount_; }
  std::size_t FieldCount() const noexcept { return fieldCount_; }
  std::size_t PropertyCount() const noexcept { return propertyCount_; }
  // The heap bytes that the index holds, the blocks set aside for methods not yet built included.
  std::size_t HeapBytes() const noexcept;
  // Of HeapBytes, those that the index has filled so far: all but what the methods not yet built
  // are to take.
  std::size_t FilledBytes() const noexcept;
  // The slots of the table of names that a Find of `qualifiedName` reads (1 at the least).
  std::size_t FindProbes(std::string_view qualifiedName) const noexcept {
    return FindSlot(qualifiedName).probes;
  }
  // The slots that a GetMethod (TMember TRttiMethod), GetField or GetProperty of `name` on
  // `type` reads (1 at the least; 0 for a type that has no members).
  template <class TMember = TRttiMethod>
  static std::size_t MemberProbes(const TRttiType& type, std::string_view name) noexcept {
    std::size_t probes = 0;
    if (type.IsInstance() || type.IsRecord())
      LookUp<TMember>(static_cast<const TRttiStructuredType&>(type), name, probes);
    return probes;
  }
  // What GetMethod (TMember TRttiMethod), GetField and GetProperty answer: the first member of
  // `type`'s search order named `name`, letter case of A to Z ignored, read from the type's table
  // of names of the kind (built at this first look if it is not yet); adds the slots read to
  // `probes`.
  template <class TMember>
  RTL_LOOKUP_INLINE static const TMember* LookUp(const TRttiStructuredType& type,
                                                 std::string_view name,
                                                 std::size_t& probes) noexcept {
    const detail::TMemberSlot* slots = type.methodSlots_.load(std::memory_order_acquire);
    if (slots == nullptr) [[unlikely]]
      slots = type.pool_->BuildMembers(type);
    const detail::TMemberTable& members = TableOf<TMember>(type);
    const TMember* all;
    if constexpr (std::is_same_v<TMember, TRttiMethod>) {
      all = type.allMethods_;
    } else {
      slots = members.Slots;
      all = type.pool_->AllOf<TMember>();
    }
    const detail::TOpenTable<detail::TMemberNames<TMember>> table{slots, members.Mask, {all}};
    const auto found = table.Probe(detail::FoldedNameTag(name), name);
    probes += found.Probes;
    return found.Found ? &all[slots[found.Slot].Member()] : nullptr;
  }
  // The index's array of members of kind TMember, which the tables' slots index.
  template <class TMember>
  const TMember* AllOf() const noexcept {
    if constexpr (std::is_same_v<TMember, TRttiMethod>) {
      return reinterpret_cast<const TMember*>(methodBlock_.Data());
    } else if constexpr (std::is_same_v<TMember, TRttiField>) {
      return reinterpret_cast<const TMember*>(fieldBlock_.Data());
    } else {
      return reinterpret_cast<const TMember*>(propertyBlock_.Data());
    }
  }
  // The table of `type`'s members of kind TMember.
  template <class TMember>
  static const detail::TMemberTable& TableOf(const TRttiStructuredType& type) noexcept {
    if constexpr (std::is_same_v<TMember, TRttiMethod>) {
      return type.methods_;
    } else if constexpr (std::is_same_v<TMember, TRttiField>) {
      return type.fields_;
    } else {
      return type.properties_;
    }
  }
  // Builds the member objects and the tables of names of `type` and of each of its ancestors not
  // built yet (safely when several threads ask at once); the table of `type`'s methods.
  const detail::TMemberSlot* BuildMembers(const TRttiStructuredType& type) const noexcept;

  // A slot of the tables of types by name and by handle.
  struct TSlot {
    std::uint32_t tag;    // the high half of the key's hash; its low bits give the first slot
    std::uint32_t index;  // into types_; kEmpty: an empty slot
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;

 private:
  struct TFound {
    std::size_t index;  // into types_; typeCount_ (which holds nullptr) when not found
    std::size_t probes;
  };

  // `expected`: the types that the modules list, and a few that they reach
  TRttiPool(std::span<const TModuleInfo* const> modules, std::size_t expected);
  TFound FindSlot(std::string_view qualifiedName) const noexcept;
  std::size_t HeapBytesLocked() const noexcept;
  void BuildOwnMembers(TRttiStructuredType& type) const noexcept;
  // Builds `type`'s table of names of one kind from its own members (built) and `inherited`, its
  // parent's table (nullptr for none), in room for table.Names at most; `chain` is told, for
  // each own member, the next in the search order of its name (kNoMember for none).
  template <class TMember, class TChain>
  void BuildTable(detail::TMemberTable& table, const detail::TMemberTable* inherited,
                  const std::uint32_t* tags, TChain chain) const noexcept;

  std::size_t typeCount_ = 0;
  std::size_t methodCount_ = 0;
  std::size_t fieldCount_ = 0;
  std::size_t propertyCount_ = 0;
  std::size_t paramCount_ = 0;
  detail::TArena objects_;  // the types' objects
  detail::TArena names_;    // the qualified names that the records do not hold joined
  detail::TBlockVector<const TRttiType*> types_;  // typeCount_ + 1 entries, the last nullptr
  detail::TBlockVector<TSlot> byName_;            // by the hash of the qualified name
  std::size_t nameMask_ = 0;
  detail::TBlockVector<TSlot> byHandle_;  // by the hash of the handle
  // Set aside for every type's members, filled a type at a time, in the order built, under
  // buildLock_: the member objects, the methods' parameters, the tags of the members' names
  // (methods', then fields', then properties'), the tables.
  detail::TBlock methodBlock_;
  detail::TBlock fieldBlock_;
  detail::TBlock propertyBlock_;
  detail::TBlock paramBlock_;
  detail::TBlock tagBlock_;
  detail::TBlock slotBlock_;
  mutable std::mutex buildLock_;
  mutable std::size_t builtMethods_ = 0;
  mutable std::size_t builtFields_ = 0;
  mutable std::size_t builtProperties_ = 0;
  mutable std::size_t builtParams_ = 0;
  mutable std::size_t builtSlots_ = 0;
  mutable std::once_flag sortOnce_;
  mutable std::vector<const TRttiType*> sorted_;
  // the bytes of sorted_, which HeapBytes reads while another thread may be sorting
  mutable std::atomic<std::size_t> sortedBytes_{0};
};

}  // namespace System::Rtti
