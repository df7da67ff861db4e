#include "invokebench/SysInit.hpp"

#include "invokebench/detail/Check.hpp"
#include "invokebench/platform/Platform.hpp"

// Each start-up and shut-down step and the body run through CallNotingRaiseSite, so that the
// report can name where an error that is not the platform's was raised.

namespace SysInit {

namespace {
constinit const System::TProgramInfo* running = nullptr;
constinit std::size_t startedUnits = 0;  // units whose start-up step has completed

void Finalize(const System::TModuleInfo& module) noexcept {
  if (module.Finalize == nullptr) return;
  try {
    System::Platform::CallNotingRaiseSite(module.Finalize);
  } catch (...) {
    System::ReportUncaught();
  }
}
}  // namespace

bool InitExe(const System::TProgramInfo& program) noexcept {
  RUNTIME_CHECK(running == nullptr, "the program was started twice");
  System::RegisterProgram(program);
  running = &program;
  try {
    for (const System::TModuleInfo* unit : program.Units) {
      if (unit->Initialize != nullptr) System::Platform::CallNotingRaiseSite(unit->Initialize);
      ++startedUnits;
    }
  } catch (...) {
    System::ReportUncaught();
    return false;
  }
  return true;
}

void ShutdownExe() noexcept {
  if (running == nullptr) return;
  if (startedUnits == running->Units.size() && running->Module != nullptr) {
    Finalize(*running->Module);
  }
  while (startedUnits > 0) Finalize(*running->Units[--startedUnits]);
  running = nullptr;
}

int StartExe(const System::TProgramInfo& program, void (*body)()) noexcept {
  if (InitExe(program)) {
    try {
      System::Platform::CallNotingRaiseSite(body);
    } catch (...) {
      System::ReportUncaught();
    }
  }
  ShutdownExe();
  return System::ExitCode;
}

constinit const System::TModuleInfo Module{"SysInit", nullptr, nullptr, {}};

}  // namespace SysInit
