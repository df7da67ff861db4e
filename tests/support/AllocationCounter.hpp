// Counts the heap allocations that go through operator new in this test program.
#pragma once

#include <cstddef>

namespace TestSupport {
// Whether this build counts: ThreadSanitizer's run-time owns operator new, so it cannot.
bool CountsAllocations() noexcept;
// Allocations so far; always 0 when the build does not count.
std::size_t AllocationCount() noexcept;
// Blocks given back so far (a delete of nullptr is none); always 0 when the build does not count.
std::size_t FreeCount() noexcept;
}  // namespace TestSupport
