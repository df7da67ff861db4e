#include "Bench.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "System.Rtti.hpp"

namespace Bench {

namespace {
// Every timed run of the direct call: its iterations and its time per call.
struct TBaselineRun {
  benchmark::IterationCount iterations;
  double perCall;
};
std::vector<TBaselineRun>& BaselineRuns() {
  static std::vector<TBaselineRun> runs;
  return runs;
}

// The median time per call over the direct call's reported runs: the library first runs a
// benchmark with few iterations to size it, so only the runs of the most iterations count.
double BaselinePerCall() {
  const std::vector<TBaselineRun>& runs = BaselineRuns();
  benchmark::IterationCount most = 0;
  for (const TBaselineRun& run : runs) most = std::max(most, run.iterations);
  std::vector<double> times;
  for (const TBaselineRun& run : runs) {
    if (run.iterations == most) times.push_back(run.perCall);
  }
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}
}  // namespace

const TFoo& TFoo::Get() {
  static const TFoo foo = [] {
    const auto context = System::Rtti::TRttiContext::Create();
    const auto* cool = context.FindType("CoolUnit.TCoolClass")->AsInstance();
    const auto& method = *cool->GetMethod("Foo");
    return TFoo{cool->MetaclassType()->Create(), reinterpret_cast<TEntry>(method.CodeAddress())};
  }();
  return foo;
}

TRun::TRun(benchmark::State& state, bool baseline)
    : state_(state),
      baseline_(baseline),
      allocationsBefore_(TestSupport::AllocationCount()),
      start_(Now()) {}

void TRun::Finish(std::int64_t got, std::int64_t expected) {
  // read both before anything below allocates
  const double elapsed = Now() - start_;
  const std::size_t allocations = TestSupport::AllocationCount() - allocationsBefore_;
  if (got != expected) {
    state_.SkipWithError(
        ("wrong result: " + std::to_string(got) + " instead of " + std::to_string(expected))
            .c_str());
  }
  state_.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  const double perCall =
      elapsed / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
  if (baseline_) {
    BaselineRuns().push_back({state_.iterations(), perCall});
  } else if (!BaselineRuns().empty()) {
    state_.counters["x_direct"] = perCall / BaselinePerCall();
  }
}

double TRun::Now() noexcept {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace Bench
