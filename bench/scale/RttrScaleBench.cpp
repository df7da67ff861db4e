// The scale benchmarks' lookups through RTTR, on the same generated classes under the same names.
// RTTR has one registry per process that only grows: the sizes are registered smallest first,
// each registering the classes it adds. A size run after a larger one (in a shuffled order) runs
// on the larger registry and says so: its "in_order" is 0, and the chart leaves it out.
#include <benchmark/benchmark.h>

#include <rttr/type>
#include <string>
#include <vector>

#include "AllocationCounter.hpp"
#include "ScaleBench.hpp"
#include "ScaleUnits.hpp"

namespace {

std::size_t registered = 0;          // generated classes registered with RTTR so far
double heapPerRegisteredType = 0.0;  // the heap each of the last classes added took

// Registers the first `count` generated classes with RTTR; false when more are registered.
bool RegisterClasses(std::size_t count) {
  if (registered > count) return false;
  const std::size_t before = ScaleBench::HeapInUse();
  const std::size_t added = count - registered;
  for (; registered < count; ++registered) {
    GenScale::kRttrParts[registered / GenScale::kRttrPerPart]
                        [registered % GenScale::kRttrPerPart]();
  }
  if (added > 0) {
    heapPerRegisteredType =
        static_cast<double>(ScaleBench::HeapInUse() - before) / static_cast<double>(added);
  }
  return true;
}

void FindTypes(benchmark::State& state, bool hit) {
  const auto types = static_cast<std::size_t>(state.range(0));
  const bool inOrder = RegisterClasses(types);
  const std::vector<std::string> names = ScaleBench::LookupNames(types, hit);
  std::size_t found = 0;
  std::size_t next = 0;
  const std::size_t allocationsBefore = TestSupport::AllocationCount();
  for (auto _ : state) {
    const rttr::type type = rttr::type::get_by_name(names[next]);
    found += type.is_valid() ? 1U : 0U;
    next = next + 1 == names.size() ? 0 : next + 1;
  }
  ScaleBench::FinishLookups(state, hit, found, allocationsBefore);
  state.counters["types"] = static_cast<double>(rttr::type::get_types().size());
  state.counters["heap_per_type"] = heapPerRegisteredType;
  state.counters["in_order"] = inOrder ? 1 : 0;
}

// `type`.get_method(`name`), which must answer with a method declared by `owner` (invalid: none).
void GetMethods(benchmark::State& state, const rttr::type& type, const std::string& name,
                const rttr::type& owner) {
  if (!type.is_valid()) {
    state.SkipWithError("the class is not registered");
    return;
  }
  bool valid = false;
  rttr::type declaring = rttr::type::get<void>();
  for (auto _ : state) {
    const rttr::method method = type.get_method(name);
    valid = method.is_valid();
    benchmark::DoNotOptimize(valid);
    if (valid) declaring = method.get_declaring_type();
  }
  if (valid != owner.is_valid() || (valid && declaring != owner))
    state.SkipWithError("the lookup answered wrongly");
}

rttr::type ShapeType(const std::string& name) {
  return rttr::type::get_by_name(std::string(GenScale::kUnit) + "." + name);
}

void BM_Rttr_Scale_GetMethod(benchmark::State& state) {
  const auto methods = static_cast<std::size_t>(state.range(0));
  const rttr::type type = ShapeType(ScaleBench::MethodsClassName(methods));
  GetMethods(state, type, ScaleBench::MethodName(methods - 1), type);
}
void BM_Rttr_Scale_GetMethodMiss(benchmark::State& state) {
  const auto methods = static_cast<std::size_t>(state.range(0));
  const rttr::type type = ShapeType(ScaleBench::MethodsClassName(methods));
  GetMethods(state, type, ScaleBench::MissingMethodName(methods - 1), rttr::type::get_by_name(""));
}
void BM_Rttr_Scale_GetMethodInherited(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  GetMethods(state, ShapeType(ScaleBench::ChainClassName(depth, depth)),
             ScaleBench::RootMethodName(), ShapeType(ScaleBench::ChainClassName(depth, 0)));
}

// The sizes in order, hit and miss of each size together, so that each runs on a registry of its
// own size.
const bool kRegistered = [] {
  std::vector<std::size_t> sizes{10};
  if (GenScale::kRttrClasses > 10) sizes.push_back(GenScale::kRttrClasses);
  for (const std::size_t size : sizes) {
    const auto arg = static_cast<std::int64_t>(size);
    benchmark::RegisterBenchmark("BM_Rttr_Scale_FindType", [](benchmark::State& s) {
      FindTypes(s, true);
    })->Arg(arg);
    benchmark::RegisterBenchmark("BM_Rttr_Scale_FindTypeMiss", [](benchmark::State& s) {
      FindTypes(s, false);
    })->Arg(arg);
  }
  benchmark::RegisterBenchmark("BM_Rttr_Scale_GetMethod", &BM_Rttr_Scale_GetMethod)
      ->Arg(1)
      ->Arg(10)
      ->Arg(100);
  benchmark::RegisterBenchmark("BM_Rttr_Scale_GetMethodMiss", &BM_Rttr_Scale_GetMethodMiss)
      ->Arg(1)
      ->Arg(10)
      ->Arg(100);
  benchmark::RegisterBenchmark("BM_Rttr_Scale_GetMethodInherited",
                               &BM_Rttr_Scale_GetMethodInherited)
      ->Arg(1)
      ->Arg(4)
      ->Arg(16);
  return true;
}();

}  // namespace
