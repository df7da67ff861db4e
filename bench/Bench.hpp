// What every benchmark of the suite shares: loop-varying inputs, the self-check of the result, and
// the counters (allocations per call).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.hpp"
#include "invokebench/System.hpp"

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
// "allocs", the heap allocations per call.
class TRun {
 public:
  explicit TRun(benchmark::State& state);
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  void Finish(std::int64_t got, std::int64_t expected);

 private:
  benchmark::State& state_;
  std::size_t allocationsBefore_;
};

// The benchmark that every other is compared with.
inline constexpr const char* kBaseline = "BM_DirectCall";

// A reporter that adds "x_direct" to every run it passes on to `inner`: the run's time per call
// over the median time per call of the baseline's runs in the same process, whatever order the
// benchmarks run in. Runs reported before the baseline's are held until the baseline has been
// reported (at the latest until Finalize), then passed on in their order.
class TDirectRatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TDirectRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) noexcept;

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  void PassOn(std::vector<Run> runs);
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  double baselineSeconds_ = 0;  // per call; 0 until the baseline has been reported
  std::vector<std::vector<Run>> held_;
};

// The suite's reporters: the display reporter that the flags ask for, and, when --benchmark_out
// is given, the file reporter of --benchmark_out_format (json or console; none for csv, which the
// library then writes without the ratio), each behind a TDirectRatioReporter. REQUIRES: the command
// line as main received it, before benchmark::Initialize takes the library's flags out of it.
struct TReporters {
  std::unique_ptr<benchmark::BenchmarkReporter> Display;
  std::unique_ptr<benchmark::BenchmarkReporter> File;
};
TReporters MakeReporters(int argc, char** argv);

// The code entry of CoolUnit.TCoolClass.Foo and an instance, found once through the facility.
struct TFoo {
  using TEntry =
      System::TCodeEntry<System::Integer, System::TObject*, System::Integer, System::Integer>;
  static const TFoo& Get();
  System::TObject* Instance;
  TEntry Entry;
};

// Foo as the one virtual function of an interface, for the comparison with a virtual call. Its
// class is defined out of the callers' sight, so that the compiler cannot turn the call into a
// direct one; the override calls CoolUnit's own Foo on the instance of TFoo::Get().
class TFooInterface {
 public:
  virtual System::Integer Foo(System::Integer A, System::Integer B) = 0;

 protected:
  ~TFooInterface() = default;
};
TFooInterface& VirtualFoo();

}  // namespace Bench
