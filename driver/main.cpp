// invokebench: times 1,000,000 calls of CoolUnit.TCoolClass.Foo made through the reflection
// facility's generic Invoke, then 1,000,000 direct calls through the method's code entry, and
// writes each duration in whole milliseconds on a line of its own.
//
// The program knows the class only by its qualified name; every lookup result is used as it is,
// so a failed lookup ends the run through the error report.

#include "CoolUnit.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Diagnostics.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace {

using System::Integer;
using System::TObject;
using System::Diagnostics::TStopwatch;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

constexpr Integer kCalls = 1'000'000;

// The direct-call entry: the method's code as a plain function (instance, A, B), in the register
// convention of code entries.
using TFooEntry = System::TCodeEntry<Integer, TObject*, Integer, Integer>;

// Program-level state, alive for the whole run and never released.
constinit TRttiContext Context;
constinit TValue Instance;
constinit TValue LastResult;
constinit TStopwatch Stopwatch;
constinit TFooEntry DirectEntry = nullptr;

void Run() {
  Context = TRttiContext::Create();
  const auto* coolClass = Context.FindType("CoolUnit.TCoolClass")->AsInstance();
  const auto& create = *coolClass->GetMethod("Create");
  const System::TClass classRef = coolClass->MetaclassType();
  Instance = create.Invoke(classRef, {});
  TObject* const instance = Instance.AsObject();
  const auto& foo = *coolClass->GetMethod("Foo");

  Stopwatch = TStopwatch::StartNew();
  TValue args[2];
  for (Integer i = 1; i <= kCalls; ++i) {
    args[0] = TValue::From<Integer>(i);
    args[1] = TValue::From<Integer>(i + 1);
    LastResult = foo.Invoke(instance, args);
    static_cast<void>(LastResult.AsInteger());
  }
  Stopwatch.Stop();
  System::Writeln(Stopwatch.ElapsedMilliseconds());

  DirectEntry = reinterpret_cast<TFooEntry>(foo.CodeAddress());
  Stopwatch = TStopwatch::StartNew();
  for (Integer i = 1; i <= kCalls; ++i) DirectEntry(instance, i, i + 1);
  Stopwatch.Stop();
  System::Writeln(Stopwatch.ElapsedMilliseconds());
}

constinit const System::TModuleInfo ProgramModule{"invokebench", nullptr, nullptr, {}};
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

}  // namespace

int main() {
  System::IsConsole = true;
  return SysInit::StartExe(Program, &Run);
}
