// The test programs run inside the platform's start-up, as a real program does: their modules
// (CoolUnit and TestUnit among them) are on record before any test asks the reflection facility.
#pragma once

namespace TestSupport {
// Runs the GoogleTest tests of this program through SysInit::StartExe; returns the exit code.
int RunTestProgram(int argc, char** argv);
}  // namespace TestSupport
