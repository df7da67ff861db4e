// Cost as the program grows: FindType at 10 to 100,000 types on record, GetMethod, GetField and
// GetProperty at 1 to 100 members and at depth 1 to 16, the first use (building the index) and
// the first look at each class's members (building them), with the heap the index holds and
// fills, and a chain of 100 classes each overriding the same 50 methods, with the memory of its
// tables. The programs are
// generated (see generate_units.py); each size has an index of its own, built through the same
// constructor as the program's index.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "AllocationCounter.hpp"
#include "ScaleBench.hpp"
#include "ScaleUnits.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/platform/Platform.hpp"

namespace ScaleBench {

std::string QualifiedTypeName(std::size_t index) {
  return std::string(GenScale::kUnit) + "." + GenScale::TypeName(index);
}

std::string MissingTypeName(std::size_t index) {
  std::string name = QualifiedTypeName(index);
  name[name.size() / 2] =
      static_cast<char>(name[name.size() / 2] ^ 0x20);  // the case of one letter
  return name;
}

std::vector<std::string> LookupNames(std::size_t types, bool hit) {
  std::vector<std::string> names;
  const std::size_t n = std::min(types, kLookupNames);
  for (std::size_t i = 0; i < n; ++i)
    names.push_back(hit ? QualifiedTypeName(i * types / n) : MissingTypeName(i * types / n));
  return names;
}

void FinishLookups(benchmark::State& state, bool hit, std::size_t found,
                   std::size_t allocationsBefore) {
  const std::size_t allocations = TestSupport::AllocationCount() - allocationsBefore;
  if (found != (hit ? static_cast<std::size_t>(state.iterations()) : 0))
    state.SkipWithError("a lookup answered wrongly");
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

std::size_t HeapInUse() noexcept {
  // and the pages that the index takes from the system straight, for its large tables
  const std::size_t pages = System::Platform::PagesInUse();
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + pages;  // small blocks and blocks of their own mappings
#else
  return pages;
#endif
}

}  // namespace ScaleBench

namespace {

using System::TModuleInfo;
using System::Rtti::TRttiField;
using System::Rtti::TRttiMethod;
using System::Rtti::TRttiPool;
using System::Rtti::TRttiProperty;
using System::Rtti::TRttiType;

constexpr std::size_t kLargest = GenScale::kParts * GenScale::kClassesPerPart;

// The modules of a program of the first `types` generated classes.
std::vector<const TModuleInfo*> ModulesOf(std::size_t types) {
  static std::map<std::size_t, TModuleInfo> partial;
  std::vector<const TModuleInfo*> modules;
  std::size_t part = 0;
  for (; (part + 1) * GenScale::kClassesPerPart <= types; ++part)
    modules.push_back(GenScale::kTypeParts[part]);
  const std::size_t rest = types - part * GenScale::kClassesPerPart;
  if (rest > 0) {
    const TModuleInfo& whole = *GenScale::kTypeParts[part];
    auto [it, added] = partial.try_emplace(
        types, TModuleInfo{whole.Name, nullptr, nullptr, whole.Types.first(rest)});
    modules.push_back(&it->second);
  }
  return modules;
}

// The index of a program of `types` generated classes, built once, and the heap it holds.
struct TSized {
  std::unique_ptr<TRttiPool> pool;
  std::size_t heap;  // as the allocator counts it
};
const TSized& IndexOf(std::size_t types) {
  static std::map<std::size_t, TSized> indexes;
  auto it = indexes.find(types);
  if (it == indexes.end()) {
    const std::vector<const TModuleInfo*> modules = ModulesOf(types);
    const std::size_t before = ScaleBench::HeapInUse();
    auto pool = std::make_unique<TRttiPool>(modules);
    const std::size_t heap = ScaleBench::HeapInUse() - before;
    it = indexes.emplace(types, TSized{std::move(pool), heap}).first;
  }
  return it->second;
}

// The index of the shapes: classes of 1, 10 and 100 methods, chains of depth 1, 4 and 16.
const TRttiPool& Shapes() {
  static const TRttiPool pool(std::vector<const TModuleInfo*>{&GenScale::ShapesModule});
  return pool;
}

void ReportHeap(benchmark::State& state, const TSized& index, std::size_t types) {
  state.counters["types"] = static_cast<double>(index.pool->TypeCount());
  state.counters["heap_per_type"] =
      static_cast<double>(index.heap) / static_cast<double>(index.pool->TypeCount());
  state.counters["own_count_per_type"] =
      static_cast<double>(index.pool->HeapBytes()) / static_cast<double>(types);
}

void FindTypes(benchmark::State& state, bool hit) {
  const auto types = static_cast<std::size_t>(state.range(0));
  const TSized& index = IndexOf(types);
  const std::vector<std::string> names = ScaleBench::LookupNames(types, hit);
  std::size_t found = 0;
  std::size_t next = 0;
  const std::size_t allocationsBefore = TestSupport::AllocationCount();
  for (auto _ : state) {
    const TRttiType* type = index.pool->Find(names[next]);
    benchmark::DoNotOptimize(type);
    found += type != nullptr ? 1U : 0U;
    next = next + 1 == names.size() ? 0 : next + 1;
  }
  ScaleBench::FinishLookups(state, hit, found, allocationsBefore);
  ReportHeap(state, index, types);
}

void BM_Scale_FindType(benchmark::State& state) { FindTypes(state, true); }
void BM_Scale_FindTypeMiss(benchmark::State& state) { FindTypes(state, false); }
BENCHMARK(BM_Scale_FindType)->Arg(10)->Arg(1000)->Arg(kLargest);
BENCHMARK(BM_Scale_FindTypeMiss)->Arg(10)->Arg(1000)->Arg(kLargest);

// GetMethod (TMember TRttiMethod), GetField or GetProperty of `name` on `type`, which must answer
// with a member of `owner` (nullptr: none). The answer is checked once, then every lookup in the
// loop against it: a value only kept for after the loop may never be stored at all, whatever
// DoNotOptimize does to it.
template <class TMember>
void GetMembers(benchmark::State& state, const TRttiType& type, const std::string& name,
                const TRttiType* owner) {
  const auto lookUp = [&type, &name]() -> const TMember* {
    if constexpr (std::is_same_v<TMember, TRttiMethod>) {
      return type.GetMethod(name).Get();
    } else if constexpr (std::is_same_v<TMember, TRttiField>) {
      return type.GetField(name).Get();
    } else {
      return type.GetProperty(name).Get();
    }
  };
  const TMember* const expected = lookUp();
  std::size_t wrong = 0;
  const std::size_t allocationsBefore = TestSupport::AllocationCount();
  for (auto _ : state) {
    const TMember* member = lookUp();
    benchmark::DoNotOptimize(member);
    wrong += member != expected ? 1U : 0U;
  }
  const std::size_t allocations = TestSupport::AllocationCount() - allocationsBefore;
  if (wrong != 0 || (expected == nullptr) != (owner == nullptr) ||
      (expected != nullptr && expected->Parent() != owner))
    state.SkipWithError("the lookup answered wrongly");
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["probes"] = static_cast<double>(TRttiPool::MemberProbes<TMember>(type, name));
}
void GetMethods(benchmark::State& state, const TRttiType& type, const std::string& name,
                const TRttiType* owner) {
  GetMembers<TRttiMethod>(state, type, name, owner);
}

const TRttiType& ShapeType(const std::string& name) {
  const TRttiType* type = Shapes().Find(std::string(GenScale::kUnit) + "." + name);
  if (type == nullptr) std::abort();
  return *type;
}

// The heap bytes that each method of TMethodsNNN adds to an index: an index of that class alone,
// less one of a class without methods of its own, over the methods.
double HeapPerMethod(const TRttiType& type) {
  const auto bytes = [](const TModuleInfo& module) {
    const TModuleInfo* const modules[] = {&module};
    const std::size_t before = ScaleBench::HeapInUse();
    const TRttiPool pool(modules);
    return static_cast<double>(ScaleBench::HeapInUse() - before);
  };
  const System::PTypeInfo self[] = {type.Handle()};
  const System::PTypeInfo none[] = {System::ClassRef<System::TObject>->TypeInfo};
  const double with = bytes(TModuleInfo{"", nullptr, nullptr, self});
  const double without = bytes(TModuleInfo{"", nullptr, nullptr, none});
  return (with - without) / static_cast<double>(type.AsInstance()->GetDeclaredMethods().size());
}

void BM_Scale_GetMethod(benchmark::State& state) {
  const auto methods = static_cast<std::size_t>(state.range(0));
  const TRttiType& type = ShapeType(ScaleBench::MethodsClassName(methods));
  GetMethods(state, type, ScaleBench::MethodName(methods - 1), &type);
  state.counters["heap_per_method"] = HeapPerMethod(type);
}
void BM_Scale_GetMethodMiss(benchmark::State& state) {
  const auto methods = static_cast<std::size_t>(state.range(0));
  const TRttiType& type = ShapeType(ScaleBench::MethodsClassName(methods));
  GetMethods(state, type, ScaleBench::MissingMethodName(methods - 1), nullptr);
}
void BM_Scale_GetMethodInherited(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  const TRttiType& leaf = ShapeType(ScaleBench::ChainClassName(depth, depth));
  const TRttiType& root = ShapeType(ScaleBench::ChainClassName(depth, 0));
  GetMethods(state, leaf, ScaleBench::RootMethodName(), &root);
}
BENCHMARK(BM_Scale_GetMethod)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Scale_GetMethodMiss)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Scale_GetMethodInherited)->Arg(1)->Arg(4)->Arg(16);

// The index of the classes of fields and properties, and of the chain of overrides.
const TRttiPool& Data() {
  static const TRttiPool pool(std::vector<const TModuleInfo*>{&GenScale::DataModule});
  return pool;
}
const TRttiType& DataType(const std::string& name) {
  const TRttiType* type = Data().Find(std::string(GenScale::kUnit) + "." + name);
  if (type == nullptr) std::abort();
  return *type;
}

// The last of `count` members of a class of them, and the root-most class's from a chain's leaf.
template <class TMember>
void GetMemberOfMany(benchmark::State& state, const char* kind) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const TRttiType& type = DataType(ScaleBench::Format("TData%03zu", count));
  GetMembers<TMember>(state, type, ScaleBench::Format(kind, count - 1), &type);
}
template <class TMember>
void GetMemberInherited(benchmark::State& state, const char* kind) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  const TRttiType& leaf = DataType(ScaleBench::Format("TDataChain%02zuLevel%02zu", depth, depth));
  const TRttiType& root = DataType(ScaleBench::Format("TDataChain%02zuLevel%02zu", depth, 0));
  GetMembers<TMember>(state, leaf, ScaleBench::Format(kind, 0, 9), &root);
}
void BM_Scale_GetField(benchmark::State& state) {
  GetMemberOfMany<TRttiField>(state, "OrderField%03zuValue");
}
void BM_Scale_GetFieldInherited(benchmark::State& state) {
  GetMemberInherited<TRttiField>(state, "Level%02zuField%03zuValue");
}
void BM_Scale_GetProperty(benchmark::State& state) {
  GetMemberOfMany<TRttiProperty>(state, "OrderProperty%03zuValue");
}
void BM_Scale_GetPropertyInherited(benchmark::State& state) {
  GetMemberInherited<TRttiProperty>(state, "Level%02zuProperty%03zuValue");
}
BENCHMARK(BM_Scale_GetField)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Scale_GetFieldInherited)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_Scale_GetProperty)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Scale_GetPropertyInherited)->Arg(1)->Arg(4)->Arg(16);

// The chain of 100 classes each overriding the same 50 methods: a lookup from its leaf, once every
// class's methods are built, and the memory that the index holds for them. Each class answers to
// 50 names, and its table is sized for those: 128 slots of 4 bytes, about 51 KB for the chain's
// tables, which "tables_bytes" reports; "filled_bytes" adds the method objects.
void BM_Scale_OverrideChain(benchmark::State& state) {
  const TModuleInfo* const modules[] = {&GenScale::DataModule};
  const TRttiPool pool(modules);
  const std::size_t before = pool.FilledBytes();
  std::size_t methods = 0;
  for (std::size_t level = 0; level < 100; ++level) {
    const TRttiType* type =
        pool.Find(std::string(GenScale::kUnit) + "." + ScaleBench::Format("TOverride%03zu", level));
    if (type == nullptr) std::abort();
    methods += type->AsInstance()->GetDeclaredMethods().size();
  }
  const std::size_t filled = pool.FilledBytes() - before;
  const TRttiType& leaf =
      *pool.Find(std::string(GenScale::kUnit) + "." + ScaleBench::Format("TOverride%03zu", 99));
  GetMethods(state, leaf, "HandleOverride049", &leaf);
  const double objects =
      static_cast<double>(methods * (sizeof(TRttiMethod) + sizeof(std::uint32_t)));
  state.counters["filled_bytes"] = static_cast<double>(filled);
  state.counters["tables_bytes"] = static_cast<double>(filled) - objects;
  state.counters["held_bytes"] = static_cast<double>(pool.HeapBytes());
}
BENCHMARK(BM_Scale_OverrideChain);

// Builds the index of a program of `types` classes, as its first use does, and frees it.
void BM_Scale_FirstUse(benchmark::State& state) {
  const auto types = static_cast<std::size_t>(state.range(0));
  const std::vector<const TModuleInfo*> modules = ModulesOf(types);
  std::size_t count = 0;
  std::size_t allocations = 0;
  // timed by hand: the building, not the freeing, is the first use
  alignas(TRttiPool) std::byte storage[sizeof(TRttiPool)];
  for (auto _ : state) {
    const std::size_t before = TestSupport::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    auto* pool = new (storage) TRttiPool(modules);
    const auto end = std::chrono::steady_clock::now();
    allocations += TestSupport::AllocationCount() - before;
    count = pool->TypeCount();
    benchmark::DoNotOptimize(count);
    std::destroy_at(pool);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  if (count < types) state.SkipWithError("the index lacks types");
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["per_type"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  ReportHeap(state, IndexOf(types), types);
}
BENCHMARK(BM_Scale_FirstUse)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(kLargest)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first look at each class's methods, which the first use leaves to it: a GetMethod of every
// generated class in a fresh index of a program of `types` classes, each building the class's
// method objects and table of names. Reports the time a class and the heap it fills.
void BM_Scale_FirstGetMethod(benchmark::State& state) {
  const auto types = static_cast<std::size_t>(state.range(0));
  const std::vector<const TModuleInfo*> modules = ModulesOf(types);
  std::vector<System::PTypeInfo> classes;
  for (const TModuleInfo* module : modules) {
    for (const System::PTypeInfo type : module->Types) {
      if (type->UnitName == GenScale::kUnit) classes.push_back(type);
    }
  }
  std::size_t found = 0;
  std::size_t allocations = 0;
  double filled = 0;
  alignas(TRttiPool) std::byte storage[sizeof(TRttiPool)];
  for (auto _ : state) {
    auto* pool = new (storage) TRttiPool(modules);
    std::vector<const TRttiType*> objects;
    for (const System::PTypeInfo type : classes) objects.push_back(pool->Get(type));
    const std::size_t filledBefore = pool->FilledBytes();
    const std::size_t before = TestSupport::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (const TRttiType* type : objects) {
      if (type->GetMethod("Value")) ++found;
    }
    const auto end = std::chrono::steady_clock::now();
    allocations += TestSupport::AllocationCount() - before;
    filled = static_cast<double>(pool->FilledBytes() - filledBefore);
    std::destroy_at(pool);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  if (found != classes.size() * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("a lookup answered wrongly");
  const auto count = static_cast<double>(classes.size());
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["per_class"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["filled_per_class"] = filled / count;
}
BENCHMARK(BM_Scale_FirstGetMethod)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(kLargest)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
