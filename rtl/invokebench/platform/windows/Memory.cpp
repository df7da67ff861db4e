// Memory straight from the system on Windows: committed pages of VirtualAlloc, zeroed by the
// system. Large pages there need a privilege that programs seldom hold, so blocks take the
// ordinary pages, each put in place at its first touch, however the block is filled.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

std::atomic<std::size_t> inUse{0};

// `bytes` rounded up to whole pages; 0 when that does not fit in a size_t.
std::size_t WholePages(std::size_t bytes) noexcept {
  static const std::size_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  if (bytes > SIZE_MAX - (page - 1)) return 0;
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* AllocatePages(std::size_t bytes, TPageFill /*fill*/) noexcept {
  const std::size_t size = WholePages(bytes);
  if (size == 0) return nullptr;  // none asked for, or more than a size_t can count
  void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) return nullptr;
  inUse.fetch_add(size, std::memory_order_relaxed);
  return block;
}

void FreePages(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  VirtualFree(block, 0, MEM_RELEASE);
  inUse.fetch_sub(WholePages(bytes), std::memory_order_relaxed);
}

std::size_t PagesInUse() noexcept { return inUse.load(std::memory_order_relaxed); }

}  // namespace System::Platform
