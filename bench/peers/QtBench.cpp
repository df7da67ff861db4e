// Qt 6: QMetaMethod::invoke of Foo, found once by its signature, the result taken out as an int.
#include "QtBench.hpp"

#include <benchmark/benchmark.h>

#include <QMetaMethod>

#include "Bench.hpp"

namespace {

void BM_Peer_QtMetaMethod(benchmark::State& state) {
  QtCool cool;
  const QMetaObject* meta = cool.metaObject();
  const QMetaMethod foo = meta->method(meta->indexOfMethod("Foo(int,int)"));
  std::int64_t sum = 0;
  int i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      int result = 0;
      const int b = i + 1;
      if (!foo.invoke(&cool, Qt::DirectConnection, Q_RETURN_ARG(int, result), Q_ARG(int, i),
                      Q_ARG(int, b))) {
        state.SkipWithError("QMetaMethod::invoke failed");
        break;
      }
      sum += result;
      i = Bench::Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_Peer_QtMetaMethod);

}  // namespace
