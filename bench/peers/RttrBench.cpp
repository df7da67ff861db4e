// RTTR: Foo found once by name, invoked with two ints, the result taken out as an int.
#include <benchmark/benchmark.h>

#include <rttr/registration>
#include <string>

#include "Bench.hpp"

namespace {

struct RttrCool {
  int Foo(int a, int b) { return a + b; }
  std::string Greet(const std::string& name) { return "Hello, " + name; }
};

void BM_Peer_Rttr(benchmark::State& state) {
  const rttr::method foo = rttr::type::get<RttrCool>().get_method("Foo");
  RttrCool cool;
  std::int64_t sum = 0;
  int i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      const rttr::variant result = foo.invoke(cool, i, i + 1);
      sum += result.get_value<int>();
      i = Bench::Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_Peer_Rttr);

// The same call with a String argument and result as BM_InvokeString: the argument made once.
void BM_Peer_Rttr_String(benchmark::State& state) {
  const rttr::method greet = rttr::type::get<RttrCool>().get_method("Greet");
  RttrCool cool;
  const std::string name = "Ada";
  std::int64_t length = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      const rttr::variant result = greet.invoke(cool, name);
      length += static_cast<std::int64_t>(result.get_value<std::string>().size());
    }
    run.Finish(length, 10 * state.iterations());
  }
}
BENCHMARK(BM_Peer_Rttr_String);

}  // namespace

RTTR_REGISTRATION {
  rttr::registration::class_<RttrCool>("RttrCool")
      .constructor<>()
      .method("Foo", &RttrCool::Foo)
      .method("Greet", &RttrCool::Greet);
}
