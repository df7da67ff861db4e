// The index of recorded types behind TRttiContext. Not part of the public API: the library's
// tests and benchmarks build indexes of their own through it, to check and measure the index with
// programs of any size.
#pragma once

#include <algorithm>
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
#include "invokebench/platform/Platform.hpp"

namespace System::Rtti {

namespace detail {
// A block of `bytes` for the index, from the heap, or for a block of kPagesFrom bytes or more
// straight from the system's pages (see Platform::AllocatePages), put in place as `fill` says:
// the index fills its large tables at once, and pages put in place in one call, in large pages
// where there are any, cost a fraction of a fault at each page's first touch; the blocks that it
// fills a class at a time cost nothing where they are not touched. Throws std::bad_alloc when
// there is no memory.
inline constexpr std::size_t kPagesFrom = std::size_t{256} << 10;
void* AllocateBlock(std::size_t bytes, Platform::TPageFill fill = Platform::TPageFill::AtOnce);
// Gives back a block of AllocateBlock, with the `bytes` it was asked for.
void FreeBlock(void* block, std::size_t bytes) noexcept;

// A block of AllocateBlock, given back when destroyed.
class TBlock {
 public:
  TBlock() = default;
  explicit TBlock(std::size_t bytes, Platform::TPageFill fill = Platform::TPageFill::AtOnce)
      : data_(static_cast<std::byte*>(AllocateBlock(bytes, fill))), size_(bytes) {}
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;
  TBlock(TBlock&& other) noexcept { *this = std::move(other); }
  TBlock& operator=(TBlock&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~TBlock() { FreeBlock(data_, size_); }

  std::byte* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

// Places objects one after another in blocks of AllocateBlock, taken as they are needed: the
// first of the size given, the size expected (kMinBlock bytes for none); those after it from
// kMinBlock bytes on, each twice the one before. What it places never moves.
class TArena {
 public:
  static constexpr std::size_t kMinBlock = std::size_t{4} << 10;

  explicit TArena(std::size_t first) noexcept : nextBlock_(first > 0 ? first : kMinBlock) {}

  // Room for `bytes` bytes aligned to `align` (a power of two, at most that of operator new).
  std::byte* Allocate(std::size_t bytes, std::size_t align) {
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (blocks_.empty() || at + bytes > blocks_.back().Size()) {
      blocks_.emplace_back(std::max(bytes, nextBlock_));
      nextBlock_ = blocks_.size() == 1 ? kMinBlock : 2 * nextBlock_;
      at = 0;
    }
    used_ = at + bytes;
    return blocks_.back().Data() + at;
  }
  // The bytes of its blocks.
  std::size_t Bytes() const noexcept {
    std::size_t bytes = blocks_.capacity() * sizeof(TBlock);
    for (const TBlock& block : blocks_) bytes += block.Size();
    return bytes;
  }

 private:
  std::vector<TBlock> blocks_;
  std::size_t used_ = 0;  // of the last block
  std::size_t nextBlock_;
};

// The allocator of the index's lists: AllocateBlock's blocks.
template <class T>
struct TBlockAllocator {
  using value_type = T;
  TBlockAllocator() = default;
  template <class U>
  explicit(false) TBlockAllocator(const TBlockAllocator<U>& /*other*/) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / kSize) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBlock(n * kSize));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeBlock(p, n * kSize); }
  friend bool operator==(TBlockAllocator /*a*/, TBlockAllocator /*b*/) noexcept { return true; }

 private:
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer
  static constexpr std::size_t kSize = sizeof(T);
};
template <class T>
using TBlockVector = std::vector<T, TBlockAllocator<T>>;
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
  // of A to Z ignored, read from the class's table of names; adds the slots read to `probes`.
  // Defined inline in the file of GetMethod, for GetMethod and MethodProbes alone.
  static const TRttiMethod* LookUpMethod(const TRttiInstanceType& type, std::string_view name,
                                         std::size_t& probes) noexcept;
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
};

}  // namespace System::Rtti
