#include "Bench.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "CoolUnit.hpp"
#include "invokebench/System.Rtti.hpp"

namespace Bench {

const TFoo& TFoo::Get() {
  static const TFoo foo = [] {
    const auto context = System::Rtti::TRttiContext::Create();
    const auto* cool = context.FindType("CoolUnit.TCoolClass")->AsInstance();
    const auto& method = *cool->GetMethod("Foo");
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
  state_.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

namespace {

double SecondsPerCall(const benchmark::BenchmarkReporter::Run& run) {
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
  for (const auto& run : runs) {
    if (times.empty() && IsBaseline(run) && run.aggregate_name == "median")
      times.push_back(SecondsPerCall(run));
  }
  if (times.empty()) return 0;
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

}  // namespace

TDirectRatioReporter::TDirectRatioReporter(
    std::unique_ptr<benchmark::BenchmarkReporter> inner) noexcept
    : inner_(std::move(inner)) {}

bool TDirectRatioReporter::ReportContext(const Context& context) {
  // the library has pointed this reporter at its streams by now
  inner_->SetOutputStream(&GetOutputStream());
  inner_->SetErrorStream(&GetErrorStream());
  return inner_->ReportContext(context);
}

void TDirectRatioReporter::ReportRuns(const std::vector<Run>& runs) {
  if (baselineSeconds_ == 0) baselineSeconds_ = BaselineSeconds(runs);
  held_.push_back(runs);
  if (baselineSeconds_ == 0) return;
  for (std::vector<Run>& held : held_) PassOn(std::move(held));
  held_.clear();
}

void TDirectRatioReporter::Finalize() {
  for (std::vector<Run>& held : held_) PassOn(std::move(held));  // no baseline was reported
  held_.clear();
  inner_->Finalize();
}

void TDirectRatioReporter::PassOn(std::vector<Run> runs) {
  for (Run& run : runs) {
    // a ratio of times: not for failed runs, nor for aggregates that are no time (cv)
    const bool isTime = run.run_type == Run::RT_Iteration ||
                        (run.aggregate_unit == benchmark::kTime && run.aggregate_name != "stddev");
    if (baselineSeconds_ > 0 && !run.error_occurred && isTime)
      run.counters["x_direct"] = SecondsPerCall(run) / baselineSeconds_;
  }
  inner_->ReportRuns(runs);
}

TReporters MakeReporters(int argc, char** argv) {
  std::string_view out;
  std::string_view format = "json";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--benchmark_out=")) out = arg.substr(arg.find('=') + 1);
    if (arg.starts_with("--benchmark_out_format=")) format = arg.substr(arg.find('=') + 1);
  }
  TReporters reporters;
  reporters.Display = std::make_unique<TDirectRatioReporter>(
      std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter()));
  // the library's own reporter writes the formats left (csv, deprecated), without the ratio
  if (!out.empty() && (format == "json" || format == "console")) {
    std::unique_ptr<benchmark::BenchmarkReporter> file;
    if (format == "console") {
      file = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    } else {
      file = std::make_unique<benchmark::JSONReporter>();
    }
    reporters.File = std::make_unique<TDirectRatioReporter>(std::move(file));
  }
  return reporters;
}

}  // namespace Bench
