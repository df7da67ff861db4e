// The process on POSIX systems.
#include <csignal>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

void PrepareProcess() noexcept {
  // a closed pipe and a file at its size limit must fail the write (EPIPE, EFBIG), not end the
  // process
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace System::Platform
