#include "AllocationCounter.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(ALLOC_COUNTER_DISABLED)

namespace TestSupport {
bool CountsAllocations() noexcept { return false; }
std::size_t AllocationCount() noexcept { return 0; }
std::size_t FreeCount() noexcept { return 0; }
}  // namespace TestSupport

#else

namespace {
constinit std::atomic<std::size_t> allocations{0};
constinit std::atomic<std::size_t> frees{0};

void Free(void* p) noexcept {
  if (p == nullptr) return;
  frees.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Over-aligned blocks come from malloc too (aligned_alloc is not in every C library): the block is
// aligned inside a larger one, whose address is kept in the word just before it.
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  void* const raw = std::malloc(size + alignment + sizeof(void*));
  if (raw == nullptr) throw std::bad_alloc();
  char* const first = static_cast<char*>(raw) + sizeof(void*);
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(first) % alignment;
  void** const block =
      reinterpret_cast<void**>(first + (misalignment == 0 ? 0 : alignment - misalignment));
  block[-1] = raw;
  return block;
}

void FreeAligned(void* p) noexcept {
  if (p == nullptr) return;
  frees.fetch_add(1, std::memory_order_relaxed);
  std::free(static_cast<void**>(p)[-1]);
}
}  // namespace

namespace TestSupport {
bool CountsAllocations() noexcept {
  // asked once, of an allocation through the operator new below, called at its address as any
  // other caller calls it (not inlined here): under a tool that replaces it the count stays
  static const bool counts = [] {
    void* (*volatile allocate)(std::size_t) = &::operator new;
    const std::size_t before = allocations.load(std::memory_order_relaxed);
    void* const probe = allocate(1);
    ::operator delete(probe);
    return allocations.load(std::memory_order_relaxed) != before;
  }();
  return counts;
}
std::size_t AllocationCount() noexcept {
  static_cast<void>(CountsAllocations());  // the probe's own allocation counted before any test's
  return allocations.load(std::memory_order_relaxed);
}
std::size_t FreeCount() noexcept { return frees.load(std::memory_order_relaxed); }
}  // namespace TestSupport

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }

#endif
