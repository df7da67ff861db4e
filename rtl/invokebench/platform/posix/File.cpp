// Files on POSIX systems: descriptors, written with write(2).
#include <unistd.h>

#include <cerrno>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

bool WriteAll(TFileHandle file, const char* data, std::size_t size) noexcept {
  const auto fd = static_cast<int>(file);
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool IsTerminal(TFileHandle file) noexcept { return isatty(static_cast<int>(file)) != 0; }

}  // namespace System::Platform
