// What a user would write instead of reflection: the same Foo called through std::function and
// through a virtual function, beside the direct call. Each ends in CoolUnit's own Foo, each is
// checked against the same sum.
#include <benchmark/benchmark.h>

#include <functional>

#include "Bench.hpp"
#include "CoolUnit.hpp"

namespace {

using Bench::Next;
using System::Int64;
using System::Integer;

CoolUnit::TCoolClass* CoolInstance() {
  return static_cast<CoolUnit::TCoolClass*>(Bench::TFoo::Get().Instance);
}

void BM_StdFunctionCall(benchmark::State& state) {
  CoolUnit::TCoolClass* const cool = CoolInstance();
  std::function<Integer(Integer, Integer)> foo = [cool](Integer a, Integer b) {
    return cool->Foo(a, b);
  };
  benchmark::DoNotOptimize(foo);  // what it holds is not known at the call
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      sum += foo(i, i + 1);
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_StdFunctionCall);

void BM_VirtualCall(benchmark::State& state) {
  Bench::TFooInterface* const foo = &Bench::VirtualFoo();
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      sum += foo->Foo(i, i + 1);
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_VirtualCall);

}  // namespace
