// Counts the heap allocations that go through operator new in this test program.
#pragma once

#include <cstddef>

namespace TestSupport {
// Whether this program counts as it runs: not in a ThreadSanitizer build, whose run-time owns
// operator new, nor under a tool that puts its own operator new in place of the program's
// (valgrind's memcheck). A test that counts skips where this is false.
bool CountsAllocations() noexcept;
// Allocations so far; always 0 when the build does not count.
std::size_t AllocationCount() noexcept;
// Blocks given back so far (a delete of nullptr is none); always 0 when the build does not count.
std::size_t FreeCount() noexcept;
}  // namespace TestSupport
