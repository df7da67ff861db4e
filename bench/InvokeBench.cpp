// The reflective call of this library, next to the direct call it stands for.
#include <benchmark/benchmark.h>

#include <array>

#include "Bench.hpp"
#include "BenchUnit.hpp"
#include "invokebench/System.Rtti.hpp"

namespace {

using Bench::Next;
using System::Int64;
using System::Integer;
using System::TObject;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiMethod;
using System::Rtti::TValue;

// As the program holds them: program-level, alive for the whole run.
Bench::TFoo::TEntry DirectEntry = nullptr;
TValue LastResult;

const TRttiMethod& FooMethod() {
  static const TRttiMethod& foo =
      *TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  return foo;
}

// The baseline: Foo's code entry called through a plain function pointer.
void BM_DirectCall(benchmark::State& state) {
  const Bench::TFoo& foo = Bench::TFoo::Get();
  DirectEntry = foo.Entry;
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      sum += DirectEntry(foo.Instance, i, i + 1);
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_DirectCall);

// The reflective call as the program makes it: one argument block refilled each pass, Invoke on
// the instance, the result stored in a program-level variable and unboxed.
void BM_InvokeFoo(benchmark::State& state) {
  const TRttiMethod& foo = FooMethod();
  TObject* const instance = Bench::TFoo::Get().Instance;
  TValue args[2];
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      args[0] = TValue::From<Integer>(i);
      args[1] = TValue::From<Integer>(i + 1);
      LastResult = foo.Invoke(instance, args);
      sum += LastResult.AsInteger();
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_InvokeFoo);

const TRttiMethod& BenchMethod(const char* name) {
  return *TRttiContext::Create().FindType("BenchUnit.TBenchClass")->AsInstance()->GetMethod(name);
}

BenchUnit::TBenchClass* BenchInstance() {
  static BenchUnit::TBenchClass* const instance = System::New<BenchUnit::TBenchClass>();
  return instance;
}

// Methods of 0, 1, 2, 4 and 8 Integer parameters: each argument is i, the method sums them.
template <std::size_t N>
void BM_InvokeArity(benchmark::State& state) {
  static constexpr const char* kNames[] = {"Zero", "One", "Two", "", "Four", "", "", "", "Eight"};
  const TRttiMethod& method = BenchMethod(kNames[N]);
  TObject* const instance = BenchInstance();
  std::array<TValue, N> args;
  Int64 sum = 0;
  Int64 expected = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      for (TValue& arg : args) arg = TValue::From<Integer>(i);
      sum += method.Invoke(instance, args).AsInteger();
      expected += N == 0 ? 1 : static_cast<Int64>(N) * i;
      i = Next(i);
    }
    run.Finish(sum, expected);
  }
}
BENCHMARK(BM_InvokeArity<0>)->Name("BM_InvokeArity/0");
BENCHMARK(BM_InvokeArity<1>)->Name("BM_InvokeArity/1");
BENCHMARK(BM_InvokeArity<2>)->Name("BM_InvokeArity/2");
BENCHMARK(BM_InvokeArity<4>)->Name("BM_InvokeArity/4");
BENCHMARK(BM_InvokeArity<8>)->Name("BM_InvokeArity/8");

// Two Int64 parameters.
void BM_InvokeInt64(benchmark::State& state) {
  const TRttiMethod& method = BenchMethod("Wide");
  TObject* const instance = BenchInstance();
  TValue args[2];
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      args[0] = TValue::From<Int64>(i);
      args[1] = TValue::From<Int64>(i + 1);
      sum += method.Invoke(instance, args).AsInt64();
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_InvokeInt64);

// An object parameter, checked against the parameter's class: the instance itself on even
// passes, another instance of the class on odd ones.
void BM_InvokeObject(benchmark::State& state) {
  const TRttiMethod& method = BenchMethod("Same");
  BenchUnit::TBenchClass* const instance = BenchInstance();
  static BenchUnit::TBenchClass* const other = System::New<BenchUnit::TBenchClass>();
  BenchUnit::TBenchClass* const choices[] = {instance, other};
  TValue args[1];
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      args[0] = TValue::From(choices[i & 1]);
      sum += method.Invoke(instance, args).AsInteger();
      i = Next(i);
    }
    // every even input up to the last
    const Int64 n = state.iterations();
    const Int64 full = n / Bench::kCycle;
    run.Finish(sum, full * (Bench::kCycle / 2) + (n % Bench::kCycle + 1) / 2);
  }
}
BENCHMARK(BM_InvokeObject);

// A String argument and a String result: the argument boxed once, its block shared by every
// call; the call makes a std::string of it for the const std::string& parameter (within the
// small-string buffer: no allocation), and boxes the result, the one allocation of a call.
void BM_InvokeString(benchmark::State& state) {
  const TRttiMethod& method = BenchMethod("Greet");
  TObject* const instance = BenchInstance();
  const TValue args[1] = {TValue::From("Ada")};
  Int64 length = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      LastResult = method.Invoke(instance, args);
      length += static_cast<Int64>(LastResult.AsType<std::string_view>().size());
    }
    run.Finish(length, 10 * state.iterations());  // "Hello, Ada"
  }
  LastResult = TValue();
}
BENCHMARK(BM_InvokeString);

// The inherited Create through a class reference; each new instance is freed again.
void BM_InvokeCreate(benchmark::State& state) {
  const TRttiMethod& create = BenchMethod("Create");
  const System::TClass cls = System::ClassRef<BenchUnit::TBenchClass>;
  Int64 built = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      TObject* instance = create.Invoke(cls, {}).AsObject();
      built += instance->ClassType() == cls;
      instance->Free();
    }
    run.Finish(built, state.iterations());
  }
}
BENCHMARK(BM_InvokeCreate);

// A lookup by name on every call: FindType, GetMethod, then Invoke.
void BM_InvokeByName(benchmark::State& state) {
  const TRttiContext context = TRttiContext::Create();
  TObject* const instance = Bench::TFoo::Get().Instance;
  TValue args[2];
  Int64 sum = 0;
  Integer i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      const auto& foo = *context.FindType("CoolUnit.TCoolClass")->GetMethod("Foo");
      args[0] = TValue::From<Integer>(i);
      args[1] = TValue::From<Integer>(i + 1);
      sum += foo.Invoke(instance, args).AsInteger();
      i = Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_InvokeByName);

}  // namespace
