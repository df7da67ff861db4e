// What the scale benchmarks of the library and of RTTR share: the names they look up, which
// follow the generated programs' (see generate_units.py), and the heap counter.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace ScaleBench {

// Each lookup benchmark cycles through up to this many names spread over the program.
inline constexpr std::size_t kLookupNames = 16;

// "Gen.Orders.TMessage00123Reply": the qualified name of generated class `index`.
std::string QualifiedTypeName(std::size_t index);
// The same with one letter in the middle in the other case: on record nowhere.
std::string MissingTypeName(std::size_t index);
// The names a FindType benchmark of `types` types cycles through: up to kLookupNames, spread
// evenly over the generated classes; with `hit` false, each with one letter changed.
std::vector<std::string> LookupNames(std::size_t types, bool hit);
// Ends a benchmark whose every lookup was to find something (`hit`) or nothing: fails it unless
// `found` lookups of its iterations found something as they should, and reports "allocs" since
// `allocationsBefore`.
void FinishLookups(benchmark::State& state, bool hit, std::size_t found,
                   std::size_t allocationsBefore);
// The bytes in use on the heap, as the allocator counts them (0 where it cannot tell), and in
// the pages that the library takes from the system for large tables.
std::size_t HeapInUse() noexcept;

inline std::string Format(const char* format, std::size_t a, std::size_t b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// The generated class of `methods` methods, and its method `index` (its recorded name).
inline std::string MethodsClassName(std::size_t methods) {
  return Format("TMethods%03zu", methods);
}
inline std::string MethodName(std::size_t index) {
  return index % 10 == 1 ? Format("HANDLEORDER%03zuREPLY", index - 1)
                         : Format("HandleOrder%03zuReply", index);
}
// A name like the methods', on record nowhere: one letter in the middle differs.
inline std::string MissingMethodName(std::size_t index) {
  return Format("HandleOrdex%03zuReply", index);
}
// Class `level` of the chain of `depth` (level 0 derives from TObject, level `depth` is the leaf),
// and the last method of level 0.
inline std::string ChainClassName(std::size_t depth, std::size_t level) {
  return Format("TChain%02zuLevel%02zu", depth, level);
}
inline std::string RootMethodName() { return "HandleLevel00Order009Reply"; }

}  // namespace ScaleBench
