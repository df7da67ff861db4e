// CAMP: Foo found once by name, called with two ints, the result taken out as an int.
#include <benchmark/benchmark.h>

#include <camp/camptype.hpp>
#include <camp/class.hpp>
#include <camp/classbuilder.hpp>
#include <camp/function.hpp>
#include <camp/userobject.hpp>

#include "Bench.hpp"

namespace CampPeer {
struct CampCool {
  // Foo(i, i + 1) gives 2i + 1, the term that ExpectedFooSum adds up: three passes give 1 + 3 + 5
  // = 9.
  int Foo(int a, int b) { return a + b; }
};
}  // namespace CampPeer

CAMP_TYPE(CampPeer::CampCool)

namespace {

void BM_Peer_Camp(benchmark::State& state) {
  // The library may enter this function several times while it settles the iteration count; the
  // static keeps the class declared once.
  static const bool declared = [] {
    camp::Class::declare<CampPeer::CampCool>("CampCool").function("Foo", &CampPeer::CampCool::Foo);
    return true;
  }();
  static_cast<void>(declared);
  const camp::Function& foo = camp::classByType<CampPeer::CampCool>().function("Foo");
  CampPeer::CampCool cool;
  // Refers to `cool` without copying it, so `cool` must outlive it.
  const camp::UserObject object = camp::UserObject::ref(cool);
  std::int64_t sum = 0;
  int i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      // The arguments are boxed inside the loop, so their cost counts as part of the call.
      const camp::Value result = foo.call(object, camp::Args(i, i + 1));
      sum += result.to<int>();
      i = Bench::Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_Peer_Camp);

}  // namespace
