// The process on POSIX systems.
#include <csignal>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

void PrepareProcess() noexcept {
  // a closed pipe must fail the write, not end the process
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace System::Platform
