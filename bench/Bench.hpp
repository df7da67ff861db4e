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
// reported (at the latest until Finalize), then passed on in their order; with `atOnce` every run
// is held until Finalize and passed on in one batch, for the CSV reporter, which names its
// columns after the counters of the first batch it is given and stops at a counter it has not
// named (the scale benchmarks report counters of their own).
class TDirectRatioReporter : public benchmark::BenchmarkReporter {
 public:
  TDirectRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, bool atOnce) noexcept;

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  void PassOnHeld();
  void PassOn(std::vector<Run> runs);
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  bool atOnce_;
  double baselineSeconds_ = 0;  // per call; 0 until the baseline has been reported
  std::vector<std::vector<Run>> held_;
};

// The output flags as the library reads them: --benchmark_format, --benchmark_out (empty: no
// file) and --benchmark_out_format, the last of each on the command line, or else
// BENCHMARK_FORMAT, BENCHMARK_OUT and BENCHMARK_OUT_FORMAT. REQUIRES: the command line as main
// received it, before benchmark::Initialize takes the library's flags out of it.
struct TOutputFlags {
  std::string Format = "console";
  std::string Out;
  std::string OutFormat = "json";
};
TOutputFlags ReadOutputFlags(int argc, char** argv);

// The suite's reporters, each behind a TDirectRatioReporter: the display reporter of
// --benchmark_format, and with --benchmark_out the file reporter of --benchmark_out_format
// (console, json or csv, the formats that Initialize accepts). REQUIRES: after
// benchmark::Initialize, which the library's display reporter reads its flags from (the format,
// colour, tabular counters).
struct TReporters {
  std::unique_ptr<benchmark::BenchmarkReporter> Display;
  std::unique_ptr<benchmark::BenchmarkReporter> File;
};
TReporters MakeReporters(const TOutputFlags& flags);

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
