// Files on Windows: handles, written with WriteFile, so that the bytes go out exactly as given
// (the C run-time's text mode would turn each LF into CR LF). The standard streams are looked up
// at every use, so that a handle set after start-up is the one written to.
#include <windows.h>

#include <algorithm>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

HANDLE Resolve(TFileHandle file) noexcept {
  if (file == kStandardOutput) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (file == kStandardError) return GetStdHandle(STD_ERROR_HANDLE);
  return reinterpret_cast<HANDLE>(file);
}

bool IsUsable(HANDLE handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

bool WriteAll(TFileHandle file, const char* data, std::size_t size) noexcept {
  const HANDLE handle = Resolve(file);
  if (!IsUsable(handle)) return false;
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  std::size_t chunk = std::min(size, kLargestWrite);
  while (size > 0) {
    DWORD written = 0;
    if (WriteFile(handle, data, static_cast<DWORD>(chunk), &written, nullptr) == 0) return false;
    if (written == 0) {
      // a pipe that does not wait (PIPE_NOWAIT) writes nothing when it lacks room for the whole
      // chunk: smaller chunks, and at one byte a wait, as a pipe that waits would
      if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
      if (chunk > 1) {
        chunk /= 2;
      } else {
        Sleep(1);
      }
      continue;
    }
    data += written;
    size -= written;
    chunk = std::min({2 * chunk, size, kLargestWrite});
  }
  return true;
}

bool IsTerminal(TFileHandle file) noexcept {
  const HANDLE handle = Resolve(file);
  return IsUsable(handle) && GetFileType(handle) == FILE_TYPE_CHAR;
}

}  // namespace System::Platform
