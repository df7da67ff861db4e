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
// A slot of a class's table of method names: the first method of the class's search order that
// answers to one name (letter case of A to Z ignored), in four bytes: the high byte of the tag of
// the case-folded name, and the method's index into the index's array of methods.
struct TMethodSlot {
  static constexpr unsigned kMethodBits = 24;
  std::uint32_t Entry;

  static constexpr TMethodSlot Of(std::uint32_t tag, std::uint32_t method) noexcept {
    return {(tag >> kMethodBits << kMethodBits) | method};
  }
  // The index of the method; kNoMethod: the slot is empty.
  std::uint32_t Method() const noexcept { return Entry & ((1U << kMethodBits) - 1); }
  // Whether the slot's name may have the tag `tag` (only its high byte is kept).
  bool MayBe(std::uint32_t tag) const noexcept {
    return (Entry >> kMethodBits) == (tag >> kMethodBits);
  }
};
// No method: the index of an empty slot, one more than the last that a method may have.
inline constexpr std::uint32_t kNoMethod = (1U << TMethodSlot::kMethodBits) - 1;
inline constexpr TMethodSlot kEmptySlot{0xFFFFFFFFU};

// A class's table of method names: probed with a folded name's tag and the name.
struct TMethodNames {
  using TSlot = TMethodSlot;
  const TRttiMethod* Methods;  // the index's array of methods, which a slot indexes

  static bool IsEmpty(TSlot slot) noexcept { return slot.Method() == kNoMethod; }
  RTL_LOOKUP_INLINE bool Holds(TSlot slot, std::uint32_t tag,
                               std::string_view name) const noexcept {
    return slot.MayBe(tag) && SameTextAscii(Methods[slot.Method()].Name(), name);
  }
};
}  // namespace detail

// Every type of a set of modules, and every type that those reach (parents, parameter and result
// types), built at once and never changed; each class's methods and its table of their names,
// built at the first look at the class's methods (a lookup, GetDeclaredMethods), in blocks set
// aside at once for all of them, so that looking at them allocates nothing.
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
  // The heap bytes that the index holds, the blocks set aside for methods not yet built included.
  std::size_t HeapBytes() const noexcept;
  // Of HeapBytes, those that the index has filled so far: all but what the methods not yet built
  // are to take.
  std::size_t FilledBytes() const noexcept;
  // The slots of the table of names that a Find of `qualifiedName` reads (1 at the least).
  std::size_t FindProbes(std::string_view qualifiedName) const noexcept {
    return FindSlot(qualifiedName).probes;
  }
  // The slots that a GetMethod of `name` on `type` reads (1 at the least; 0 for a type that is
  // not a class).
  static std::size_t MethodProbes(const TRttiType& type, std::string_view name) noexcept;
  // What GetMethod answers: the first method of `type`'s search order named `name`, letter case
  // of A to Z ignored, read from the class's table of names (built at this first look if it is
  // not yet); adds the slots read to `probes`.
  RTL_LOOKUP_INLINE static const TRttiMethod* LookUpMethod(const TRttiInstanceType& type,
                                                           std::string_view name,
                                                           std::size_t& probes) noexcept {
    const detail::TMethodSlot* slots = type.methodSlots_.load(std::memory_order_acquire);
    if (slots == nullptr) [[unlikely]]
      slots = type.pool_->BuildMethods(type);
    const detail::TOpenTable<detail::TMethodNames> table{
        slots, type.methodMask_, {type.allMethods_}};
    const auto found = table.Probe(detail::FoldedNameTag(name), name);
    probes += found.Probes;
    return found.Found ? &type.allMethods_[slots[found.Slot].Method()] : nullptr;
  }
  // Builds the method objects and the table of names of `type` and of each of its ancestors not
  // built yet (safely when several threads ask at once); the table of `type`.
  const detail::TMethodSlot* BuildMethods(const TRttiInstanceType& type) const noexcept;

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
  void BuildOwnMethods(TRttiInstanceType& type) const noexcept;

  std::size_t typeCount_ = 0;
  std::size_t methodCount_ = 0;
  std::size_t paramCount_ = 0;
  detail::TArena objects_;  // the types' objects
  detail::TArena names_;    // the qualified names that the records do not hold joined
  detail::TBlockVector<const TRttiType*> types_;  // typeCount_ + 1 entries, the last nullptr
  detail::TBlockVector<TSlot> byName_;            // by the hash of the qualified name
  std::size_t nameMask_ = 0;
  detail::TBlockVector<TSlot> byHandle_;  // by the hash of the handle
  // Set aside for every class's methods, filled a class at a time, in the order built, under
  // buildLock_: the method objects, their parameters, the tags of their names, the tables.
  detail::TBlock methodBlock_;
  detail::TBlock paramBlock_;
  detail::TBlock tagBlock_;
  detail::TBlock slotBlock_;
  mutable std::mutex buildLock_;
  mutable std::size_t builtMethods_ = 0;
  mutable std::size_t builtParams_ = 0;
  mutable std::size_t builtSlots_ = 0;
  mutable std::once_flag sortOnce_;
  mutable std::vector<const TRttiType*> sorted_;
  // the bytes of sorted_, which HeapBytes reads while another thread may be sorting
  mutable std::atomic<std::size_t> sortedBytes_{0};
};

}  // namespace System::Rtti
