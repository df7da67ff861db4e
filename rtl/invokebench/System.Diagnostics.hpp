// System.Diagnostics: the stopwatch.
#pragma once

#include <cstdint>

#include "invokebench/System.hpp"

namespace System::Diagnostics {

// What the stopwatch reads of the system's clock (System::Platform's clock by default).
struct TClockFunctions {
  bool (*ReadCounter)(Int64& ticks) noexcept;  // false: no high-resolution counter
  bool (*CounterFrequency)(Int64& ticksPerSecond) noexcept;
  std::uint32_t (*TickCountMilliseconds)() noexcept;  // wraps at 2^32
};

// The platform's clock.
extern const TClockFunctions kPlatformClock;

// A source of time stamps: the high-resolution counter where the machine has one, otherwise the
// millisecond tick count.
struct TClockSource {
  const TClockFunctions* Functions;
  Int64 Frequency;  // ticks a second: the counter's frequency, or 1000
  bool IsHighResolution;

  Int64 Now() const noexcept;
  // The ticks from `start` to `now`; the tick count's wrap at 2^32 does no harm.
  Int64 Between(Int64 start, Int64 now) const noexcept;
};

// Picks the clock that `functions` offer: the counter when it answers both for its value and its
// frequency (a positive one), otherwise the tick count. REQUIRES: `functions` outlives the source.
TClockSource SelectClock(const TClockFunctions& functions) noexcept;

// Measures elapsed time on the clock that SelectClock(kPlatformClock) picks. Cheap to copy; not
// thread-safe.
class TStopwatch {
 public:
  // A stopwatch that is stopped and reads zero.
  static TStopwatch Create() noexcept { return TStopwatch(); }
  // A stopwatch that reads zero and is running.
  static TStopwatch StartNew() noexcept {
    TStopwatch watch;
    watch.Start();
    return watch;
  }

  void Start() noexcept;  // NOTE: does nothing while running
  void
  Stop() noexcept;  // adds the running time to the elapsed time; NOTE: a second call does nothing
  void Reset() noexcept;  // stopped, reading zero
  bool IsRunning() const noexcept { return running_; }

  // Elapsed time in ticks of Frequency(); keeps counting while running.
  Int64 ElapsedTicks() const noexcept;
  // Elapsed whole milliseconds, truncated toward zero.
  Int64 ElapsedMilliseconds() const noexcept;

  static Int64 Frequency() noexcept;
  static bool IsHighResolution() noexcept;
  static Int64 GetTimeStamp() noexcept;

  // Whole milliseconds in `ticks` of a clock of `frequency`, truncated toward zero.
  static constexpr Int64 TicksToMilliseconds(Int64 ticks, Int64 frequency) noexcept {
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
  }

 private:
  Int64 elapsed_ = 0;
  Int64 startStamp_ = 0;
  bool running_ = false;
};

// The module record of System.Diagnostics.
extern const TModuleInfo Module;

}  // namespace System::Diagnostics
