// The clock on POSIX systems: CLOCK_MONOTONIC in nanoseconds, and the elapsed real time that
// times() counts as the tick count.
#include <sys/times.h>
#include <time.h>
#include <unistd.h>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

bool ReadCounter(std::int64_t& ticks) noexcept {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  ticks = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return true;
}

bool CounterFrequency(std::int64_t& ticksPerSecond) noexcept {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
  ticksPerSecond = 1'000'000'000;
  return true;
}

std::uint32_t TickCountMilliseconds() noexcept {
  static const auto clockTicksPerSecond = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
  const auto ticks = static_cast<std::uint64_t>(times(nullptr));
  // truncated to 32 bits like every tick count: callers take unsigned differences
  return static_cast<std::uint32_t>(ticks * 1000 / clockTicksPerSecond);
}

}  // namespace System::Platform
