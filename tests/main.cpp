// The test program runs inside the platform's start-up, as a real program does: its modules are
// on record before any test asks the reflection facility.
#include <gtest/gtest.h>

#include "CoolUnit.hpp"
#include "SysInit.hpp"
#include "System.Diagnostics.hpp"
#include "System.Rtti.hpp"
#include "System.SysUtils.hpp"
#include "System.TypInfo.hpp"
#include "TestUnit.hpp"

namespace {
constinit const System::TModuleInfo ProgramModule{"rtl_tests", nullptr, nullptr, {}};
constexpr const System::TModuleInfo* kUnits[] = {
    &System::Module,           &SysInit::Module,      &System::TypInfo::Module,
    &System::SysUtils::Module, &System::Rtti::Module, &System::Diagnostics::Module,
    &CoolUnit::Module,         &TestUnit::Module,
};
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

void RunTests() { System::ExitCode = RUN_ALL_TESTS(); }
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  System::IsConsole = true;
  return SysInit::StartExe(Program, &RunTests);
}
