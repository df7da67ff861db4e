// The memory of the index: blocks from the heap, or, for large ones, straight from the system's
// pages; an arena that places objects one after another in such blocks; and the allocator of the
// index's lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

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

}  // namespace System::Rtti
