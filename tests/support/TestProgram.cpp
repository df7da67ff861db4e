/*
 * Runs GoogleTest inside SysInit::StartExe, with a program record that lists both unit modules.
 * RunTests returns nothing, so the result leaves through System::ExitCode.
 */
#include "TestProgram.hpp"

#include <gtest/gtest.h>

#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "invokebench/SysInit.hpp"

namespace TestSupport {

namespace {
constinit const System::TModuleInfo ProgramModule{"rtl_tests", nullptr, nullptr, {}};
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module, &TestUnit::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

void RunTests() { System::ExitCode = RUN_ALL_TESTS(); }
}  // namespace

int RunTestProgram(int argc, char** argv) {
  // Takes GoogleTest's own flags out of argv and lowers argc.
  testing::InitGoogleTest(&argc, argv);
  System::IsConsole = true;
  return SysInit::StartExe(Program, &RunTests);
}

}  // namespace TestSupport
