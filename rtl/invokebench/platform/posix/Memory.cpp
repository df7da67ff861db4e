// Memory straight from the system on POSIX systems: anonymous mappings. On Linux a block filled
// at once, of a large page or more, starts on a large page and asks for large pages, and one call
// puts all its pages in place; elsewhere, and for a block filled bit by bit, pages come at their
// first touch.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

// The large page of x86-64 and of arm64 with 4 KB pages, the size that Linux's transparent
// large pages take.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::atomic<std::size_t> inUse{0};

// `bytes` rounded up to whole pages; 0 when that does not fit in a size_t.
std::size_t WholePages(std::size_t bytes) noexcept {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (bytes > SIZE_MAX - (page - 1)) return 0;
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* AllocatePages(std::size_t bytes, TPageFill fill) noexcept {
  const std::size_t size = WholePages(bytes);
  if (size == 0) return nullptr;  // none asked for, or more than a size_t can count
#if defined(__linux__)
  const bool large = fill == TPageFill::AtOnce && size >= kLargePage;
#else
  const bool large = false;
#endif
  if (large && size > SIZE_MAX - kLargePage) return nullptr;
  // a large block is mapped a large page longer, to be cut down to a start on a large page
  const std::size_t span = large ? size + kLargePage : size;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* block = static_cast<char*>(mapping);
  if (large) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t head = (kLargePage - address % kLargePage) % kLargePage;
    if (head > 0) munmap(block, head);
    if (span - head > size) munmap(block + head + size, span - head - size);
    block += head;
  }
#if defined(__linux__)
  // advice only: a kernel without large pages or without MADV_POPULATE_WRITE (5.14) refuses it,
  // and the pages then come one fault at a time as before
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, which older headers lack
  if (large) static_cast<void>(madvise(block, size, MADV_HUGEPAGE));
  if (fill == TPageFill::AtOnce) static_cast<void>(madvise(block, size, kPopulateWrite));
  // where the system lays every mapping in large pages, a block filled bit by bit is kept from
  // them: its first touch would otherwise zero a large page for a few bytes
  if (fill == TPageFill::OnTouch) static_cast<void>(madvise(block, size, MADV_NOHUGEPAGE));
#endif
  inUse.fetch_add(size, std::memory_order_relaxed);
  return block;
}

void FreePages(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  const std::size_t size = WholePages(bytes);
  munmap(block, size);
  inUse.fetch_sub(size, std::memory_order_relaxed);
}

std::size_t PagesInUse() noexcept { return inUse.load(std::memory_order_relaxed); }

}  // namespace System::Platform
