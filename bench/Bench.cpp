#include "Bench.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "System.Rtti.hpp"

namespace Bench {

namespace {
std::vector<double>& DirectTimes() {
  static std::vector<double> times;
  return times;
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
  std::vector<double>& direct = DirectTimes();
  if (baseline_) {
    direct.push_back(perCall);
  } else if (!direct.empty()) {
    std::vector<double> sorted = direct;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    state_.counters["x_direct"] = perCall / *middle;
  }
}

double TRun::Now() noexcept {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace Bench
