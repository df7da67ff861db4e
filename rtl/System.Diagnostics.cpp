/*
 * Adds up elapsed time over start and stop runs, in ticks of a clock chosen once per process. The
 * first call that needs the clock probes it, and stamps and frequency then come from that one
 * choice. Start saves a stamp; Stop, or a read while running, adds the distance from it.
 */
#include "System.Diagnostics.hpp"

#include <sys/times.h>
#include <unistd.h>

namespace System::Diagnostics {

namespace {

Int64 MonotonicNanoseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Int64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Milliseconds on the elapsed-real-time counter of times(), which needs no clock_gettime.
Int64 TickCountMilliseconds() noexcept {
  static const Int64 ticksPerSecond = sysconf(_SC_CLK_TCK);
  // Going through unsigned long keeps a negative clock_t from widening to a negative count: with a
  // 32-bit long, -1 becomes 4294967295.
  const auto ticks = static_cast<Int64>(static_cast<unsigned long>(times(nullptr)));
  return TStopwatch::TicksToMilliseconds(ticks, ticksPerSecond);
}

const TClockSource& Clock() noexcept {
  static const TClockSource clock = SelectClock(&clock_gettime);
  return clock;
}

}  // namespace

TClockSource SelectClock(int (*gettime)(clockid_t, timespec*) noexcept) noexcept {
  timespec probe{};
  // MonotonicNanoseconds ignores the result of clock_gettime, so it is chosen only after this
  // probe succeeds.
  if (gettime(CLOCK_MONOTONIC, &probe) == 0) return {&MonotonicNanoseconds, 1'000'000'000, true};
  return {&TickCountMilliseconds, 1000, false};
}

void TStopwatch::Start() noexcept {
  if (running_) return;
  startStamp_ = GetTimeStamp();
  running_ = true;
}

void TStopwatch::Stop() noexcept {
  if (!running_) return;
  elapsed_ += GetTimeStamp() - startStamp_;
  running_ = false;
}

void TStopwatch::Reset() noexcept {
  // startStamp_ may stay stale: Start overwrites it before it is read again.
  elapsed_ = 0;
  running_ = false;
}

Int64 TStopwatch::ElapsedTicks() const noexcept {
  return running_ ? elapsed_ + (GetTimeStamp() - startStamp_) : elapsed_;
}

Int64 TStopwatch::ElapsedMilliseconds() const noexcept {
  return TicksToMilliseconds(ElapsedTicks(), Frequency());
}

Int64 TStopwatch::Frequency() noexcept { return Clock().Frequency; }
bool TStopwatch::IsHighResolution() noexcept { return Clock().IsHighResolution; }
Int64 TStopwatch::GetTimeStamp() noexcept { return Clock().Now(); }

constinit const TModuleInfo Module{"System.Diagnostics", nullptr, nullptr, {}};

}  // namespace System::Diagnostics
