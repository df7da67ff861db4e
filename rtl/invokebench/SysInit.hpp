// SysInit: the program's start-up and shut-down.
#pragma once

#include <array>
#include <concepts>

#include "invokebench/System.hpp"

// The module records of the platform's modules, which a program's table of units lists; each is
// declared by its module's header too, which a program need not include for it.
namespace System::TypInfo {
extern const TModuleInfo Module;
}  // namespace System::TypInfo
namespace System::SysUtils {
extern const TModuleInfo Module;
}  // namespace System::SysUtils
namespace System::Rtti {
extern const TModuleInfo Module;
}  // namespace System::Rtti
namespace System::Diagnostics {
extern const TModuleInfo Module;
}  // namespace System::Diagnostics

namespace SysInit {

// The module record of SysInit.
extern const System::TModuleInfo Module;

// A program's table of units: the platform's modules in their start-up order, then `units` in
// the order given. Keep it in a constant of static storage that the program's record names:
//   constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module);
template <std::same_as<System::TModuleInfo>... TUnit>
constexpr auto UnitTable(const TUnit*... units) {
  return std::array<const System::TModuleInfo*, 6 + sizeof...(TUnit)>{&System::Module,
                                                                      &SysInit::Module,
                                                                      &System::TypInfo::Module,
                                                                      &System::SysUtils::Module,
                                                                      &System::Rtti::Module,
                                                                      &System::Diagnostics::Module,
                                                                      units...};
}

// Runs the program: records it, runs each unit's start-up step once in table order, runs `body`,
// then runs the shut-down steps of the program's own module and of the started units, in reverse
// order. An error that escapes a start-up step or the body is reported (System::ReportUncaught)
// and ends the run with exit code 1: after a failed start-up step no further unit starts and the
// body does not run. Returns System::ExitCode.
int StartExe(const System::TProgramInfo& program, void (*body)()) noexcept;

// The first half of StartExe, for hosts that run the body themselves (a fuzzer's driver): records
// the program and starts its units. Returns false when a step failed, after reporting it.
bool InitExe(const System::TProgramInfo& program) noexcept;
// The second half: shuts down what InitExe started, in reverse order; reports what escapes.
void ShutdownExe() noexcept;

}  // namespace SysInit
