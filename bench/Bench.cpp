/*
 * Supplies what the benchmarks share: a resolved target to call, a check around each timed loop,
 * and reporters that add a ratio to the baseline. TFoo::Get looks Foo up by name once, and
 * VirtualFoo wraps the same instance. TRun subtracts the allocation count taken at construction
 * from the one read in Finish. Results then flow through TDirectRatioReporter, which queues
 * batches in held_ until the baseline's time is known and hands them to the wrapped reporter.
 * ReadOutputFlags and MakeReporters, called in that order, decide which reporters get wrapped.
 */
#include "Bench.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "CoolUnit.hpp"
#include "invokebench/System.Rtti.hpp"

namespace Bench {

const TFoo& TFoo::Get() {
  // The static runs the lookup on the first call only. Both results are dereferenced straight
  // away, so CoolUnit's class must be on record before that call.
  static const TFoo foo = [] {
    const auto context = System::Rtti::TRttiContext::Create();
    const auto* cool = context.FindType("CoolUnit.TCoolClass")->AsInstance();
    const auto& method = *cool->GetMethod("Foo");
    // TEntry takes the instance as an explicit first argument, which is how BM_DirectCall passes
    // it.
    return TFoo{cool->MetaclassType()->Create(), reinterpret_cast<TEntry>(method.CodeAddress())};
  }();
  return foo;
}

namespace {
class TVirtualCool final : public TFooInterface {
 public:
  explicit TVirtualCool(CoolUnit::TCoolClass* cool) noexcept : cool_(cool) {}
  System::Integer Foo(System::Integer A, System::Integer B) override { return cool_->Foo(A, B); }

 private:
  CoolUnit::TCoolClass* cool_;
};
}  // namespace

TFooInterface& VirtualFoo() {
  // The downcast holds because TFoo::Get creates the instance from TCoolClass's own metaclass.
  static TVirtualCool foo(static_cast<CoolUnit::TCoolClass*>(TFoo::Get().Instance));
  return foo;
}

TRun::TRun(benchmark::State& state)
    : state_(state), allocationsBefore_(TestSupport::AllocationCount()) {}

void TRun::Finish(std::int64_t got, std::int64_t expected) {
  // read it before anything below allocates
  const std::size_t allocations = TestSupport::AllocationCount() - allocationsBefore_;
  if (got != expected) {
    state_.SkipWithError(
        ("wrong result: " + std::to_string(got) + " instead of " + std::to_string(expected))
            .c_str());
  }
  // kAvgIterations divides the total by the iteration count: 3000 allocations over 1000 iterations
  // show as 3.
  state_.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

namespace {

double SecondsPerCall(const benchmark::BenchmarkReporter::Run& run) {
  // The adjusted time is per iteration in the run's own unit, and the multiplier is units per
  // second: 5 ns becomes 5 / 1e9. Seconds let runs with different units be compared.
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

bool IsBaseline(const benchmark::BenchmarkReporter::Run& run) {
  return run.run_name.str() == kBaseline && !run.error_occurred;
}

// The baseline's time per call: the median of its runs, or of its aggregates when the library
// reports only those; 0 when `runs` are not the baseline's.
double BaselineSeconds(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  std::vector<double> times;
  for (const auto& run : runs) {
    if (IsBaseline(run) && run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration)
      times.push_back(SecondsPerCall(run));
  }
  // Only a fallback: the first push makes `times` non-empty, so at most one median is taken, and
  // none when single runs were found.
  for (const auto& run : runs) {
    if (times.empty() && IsBaseline(run) && run.aggregate_name == "median")
      times.push_back(SecondsPerCall(run));
  }
  if (times.empty()) return 0;
  // With an even count this is the upper of the two middle values: four times give index 2, the
  // third smallest. nth_element puts that value in place without fully sorting the rest.
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

}  // namespace

TDirectRatioReporter::TDirectRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner,
                                           bool atOnce) noexcept
    : inner_(std::move(inner)), atOnce_(atOnce) {}

bool TDirectRatioReporter::ReportContext(const Context& context) {
  // the library has pointed this reporter at its streams by now
  inner_->SetOutputStream(&GetOutputStream());
  inner_->SetErrorStream(&GetErrorStream());
  return inner_->ReportContext(context);
}

void TDirectRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  // Zero means not yet known, so the first batch holding the baseline sets the value and later
  // batches leave it alone.
  if (baselineSeconds_ == 0) baselineSeconds_ = BaselineSeconds(runs);
  // Queued even when the baseline is known, so that earlier batches go out first.
  held_.push_back(runs);
  if (baselineSeconds_ != 0 && !atOnce_) PassOnHeld();
}

void TDirectRatioReporter::Finalize() {
  PassOnHeld();  // at once, or no baseline was reported
  inner_->Finalize();
}

void TDirectRatioReporter::PassOnHeld() {
  if (atOnce_ && !held_.empty()) {
    std::vector<Run> all;
    for (std::vector<Run>& held : held_) all.insert(all.end(), held.begin(), held.end());
    PassOn(std::move(all));
  } else {
    for (std::vector<Run>& held : held_) PassOn(std::move(held));
  }
  // Batches left in place would go out again at the next call, at the latest in Finalize.
  held_.clear();
}

void TDirectRatioReporter::PassOn(std::vector<Run> runs) {
  for (Run& run : runs) {
    // a ratio of times: not for failed runs, nor for aggregates that are no time (cv)
    const bool isTime = run.run_type == Run::RT_Iteration ||
                        (run.aggregate_unit == benchmark::kTime && run.aggregate_name != "stddev");
    // Without a baseline the runs go on unchanged. A run of 12 ns against a baseline of 2 ns gets
    // 6.
    if (baselineSeconds_ > 0 && !run.error_occurred && isTime)
      run.counters["x_direct"] = SecondsPerCall(run) / baselineSeconds_;
  }
  inner_->ReportRuns(runs);
}

TOutputFlags ReadOutputFlags(int argc, char** argv) {
  TOutputFlags flags;
  struct TFlag {
    std::string_view Prefix;
    const char* Variable;
    std::string* Value;
  };
  // Each prefix ends in '=', so --benchmark_out= does not also match --benchmark_out_format=.
  // Value points into `flags`, so the loops below fill the result directly.
  const TFlag known[] = {
      {"--benchmark_format=", "BENCHMARK_FORMAT", &flags.Format},
      {"--benchmark_out=", "BENCHMARK_OUT", &flags.Out},
      {"--benchmark_out_format=", "BENCHMARK_OUT_FORMAT", &flags.OutFormat},
  };
  // The environment comes first, so that the command line can overwrite it.
  for (const TFlag& flag : known) {
    if (const char* set = std::getenv(flag.Variable)) *flag.Value = set;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    for (const TFlag& flag : known) {
      if (arg.starts_with(flag.Prefix)) *flag.Value = arg.substr(flag.Prefix.size());
    }
  }
  return flags;
}

namespace {
std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(const std::string& format) {
  if (format == "json") return std::make_unique<benchmark::JSONReporter>();
  if (format == "console")
    return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
  if (format == "csv") {
    // deprecated by the library, and still the one it would write itself
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
  }
  return nullptr;
}
}  // namespace

TReporters MakeReporters(const TOutputFlags& flags) {
  TReporters reporters;
  // the library's own choice, from the flags that Initialize has read
  reporters.Display = std::make_unique<TDirectRatioReporter>(
      std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter()),
      flags.Format == "csv");
  if (flags.Out.empty()) return reporters;
  if (auto file = FileReporter(flags.OutFormat)) {
    reporters.File =
        std::make_unique<TDirectRatioReporter>(std::move(file), flags.OutFormat == "csv");
  }
  return reporters;
}

}  // namespace Bench
