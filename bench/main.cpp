// The benchmark suite runs inside the platform's start-up, as the program does.
#include <benchmark/benchmark.h>

#include "Bench.hpp"
#include "BenchUnit.hpp"
#include "CoolUnit.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Diagnostics.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"

namespace {
constinit const System::TModuleInfo ProgramModule{"bench_invoke", nullptr, nullptr, {}};
// The units whose classes the benchmarks look up by name: CoolUnit for Foo, BenchUnit for
// TBenchClass.
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module, &BenchUnit::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

// Filled by main before StartExe is given RunBenchmarks, which takes no arguments and reads it
// from here.
Bench::TReporters Reporters;

void RunBenchmarks() {
  benchmark::RunSpecifiedBenchmarks(Reporters.Display.get(), Reporters.File.get());
  benchmark::Shutdown();
}
}  // namespace

int main(int argc, char** argv) {
  const Bench::TOutputFlags flags = Bench::ReadOutputFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the library's own flags, so anything left is unknown and ends the
  // program before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporters = Bench::MakeReporters(flags);
  System::IsConsole = true;
  return SysInit::StartExe(Program, &RunBenchmarks);
}
