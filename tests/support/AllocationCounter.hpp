// Counts the heap allocations that go through operator new in this test program.
#pragma once

#include <cstddef>

namespace TestSupport {
std::size_t AllocationCount() noexcept;
}
