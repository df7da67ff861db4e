// What every benchmark of the suite shares: loop-varying inputs, the self-check of the result, and
// the counters (allocations per call).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "AllocationCounter.hpp"
#include "System.hpp"

namespace Bench {

// Inputs cycle through 0 .. kCycle - 1, so that 2i + 1 never overflows an Integer.
inline constexpr std::int32_t kCycle = 1 << 20;

inline constexpr std::int32_t Next(std::int32_t i) noexcept { return (i + 1) & (kCycle - 1); }

// The sum of 2i + 1 over the first `n` inputs.
inline constexpr std::int64_t ExpectedFooSum(std::int64_t n) noexcept {
  const std::int64_t full = n / kCycle;
  const std::int64_t rest = n % kCycle;
  return full * std::int64_t{kCycle} * kCycle + rest * rest;
}

// Wraps a benchmark's timed loop: build it right before the loop and call Finish right after.
// Finish checks the benchmark's own result (a wrong one fails the benchmark) and reports
// "allocs", the heap allocations per call, and "x_direct", the time per call over the median of
// the direct call's reported runs in the same process. The direct call's own run is the baseline.
class TRun {
 public:
  explicit TRun(benchmark::State& state, bool baseline = false);
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  void Finish(std::int64_t got, std::int64_t expected);

 private:
  static double Now() noexcept;
  benchmark::State& state_;
  bool baseline_;
  std::size_t allocationsBefore_;
  double start_;
};

// The code entry of CoolUnit.TCoolClass.Foo and an instance, found once through the facility.
struct TFoo {
  using TEntry =
      System::TCodeEntry<System::Integer, System::TObject*, System::Integer, System::Integer>;
  static const TFoo& Get();
  System::TObject* Instance;
  TEntry Entry;
};

}  // namespace Bench
