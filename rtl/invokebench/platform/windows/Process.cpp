// The process on Windows. A write to a closed pipe fails with an error code and raises no signal,
// so there is nothing to set up for it.
#include <windows.h>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

void PrepareProcess() noexcept {
  // a console program: no failure may open a dialog and wait for someone to close it
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

}  // namespace System::Platform
