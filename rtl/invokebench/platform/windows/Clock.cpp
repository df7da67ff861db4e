// The clock on Windows: the performance counter, and GetTickCount as the tick count.
#include <windows.h>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

bool ReadCounter(std::int64_t& ticks) noexcept {
  LARGE_INTEGER now{};
  if (QueryPerformanceCounter(&now) == 0) return false;
  ticks = now.QuadPart;
  return true;
}

bool CounterFrequency(std::int64_t& ticksPerSecond) noexcept {
  LARGE_INTEGER frequency{};
  if (QueryPerformanceFrequency(&frequency) == 0) return false;
  ticksPerSecond = frequency.QuadPart;
  return true;
}

// 32 bits, wrapping after 49.7 days: callers take unsigned differences
std::uint32_t TickCountMilliseconds() noexcept {
  return static_cast<std::uint32_t>(GetTickCount());
}

}  // namespace System::Platform
