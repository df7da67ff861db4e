// System.Diagnostics: the stopwatch.
#pragma once

#include <ctime>

#include "System.hpp"

namespace System::Diagnostics {

// A source of time stamps: a counter and how many ticks it makes in a second.
struct TClockSource {
  Int64 (*Now)() noexcept;
  Int64 Frequency;
  bool IsHighResolution;
};

// Picks the clock that `gettime` offers: CLOCK_MONOTONIC in nanoseconds when it answers, otherwise
// a millisecond tick count.
TClockSource SelectClock(int (*gettime)(clockid_t, timespec*) noexcept) noexcept;

// Measures elapsed time on the monotonic clock. Cheap to copy; not thread-safe.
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
