// libffi: ffi_call with a call interface prepared once, on the same code entry of Foo. It checks
// nothing: a lower bound for any generic call that marshals its arguments.
#include <benchmark/benchmark.h>
#include <ffi.h>

#include "Bench.hpp"

namespace {

void BM_Peer_Libffi(benchmark::State& state) {
  const Bench::TFoo& foo = Bench::TFoo::Get();
  ffi_type* argTypes[] = {&ffi_type_pointer, &ffi_type_sint32, &ffi_type_sint32};
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 3, &ffi_type_sint32, argTypes) != FFI_OK) {
    state.SkipWithError("ffi_prep_cif failed");
    return;
  }
  System::TObject* instance = foo.Instance;
  std::int32_t a = 0;
  std::int32_t b = 0;
  void* values[] = {&instance, &a, &b};
  std::int64_t sum = 0;
  int i = 0;
  {
    Bench::TRun run(state);
    for (auto _ : state) {
      a = i;
      b = i + 1;
      ffi_arg result = 0;
      ffi_call(&cif, reinterpret_cast<void (*)()>(foo.Entry), &result, values);
      sum += static_cast<std::int32_t>(result);
      i = Bench::Next(i);
    }
    run.Finish(sum, Bench::ExpectedFooSum(state.iterations()));
  }
}
BENCHMARK(BM_Peer_Libffi);

}  // namespace
