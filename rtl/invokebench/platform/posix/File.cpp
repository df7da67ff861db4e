// Files on POSIX systems: descriptors, written with write(2).
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

// Waits until a descriptor that does not wait (O_NONBLOCK) can take more. False when it cannot
// be waited on.
bool WaitUntilWritable(int fd) noexcept {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    if (poll(&entry, 1, -1) >= 0) return true;  // whatever it says, the next write tells
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool WriteAll(TFileHandle file, const char* data, std::size_t size) noexcept {
  const auto fd = static_cast<int>(file);
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      // full, and told not to wait: wait as a write to a file that waits would
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool IsTerminal(TFileHandle file) noexcept { return isatty(static_cast<int>(file)) != 0; }

}  // namespace System::Platform
