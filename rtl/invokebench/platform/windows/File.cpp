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
  while (size > 0) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
    DWORD written = 0;
    if (WriteFile(handle, data, chunk, &written, nullptr) == 0 || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool IsTerminal(TFileHandle file) noexcept {
  const HANDLE handle = Resolve(file);
  return IsUsable(handle) && GetFileType(handle) == FILE_TYPE_CHAR;
}

}  // namespace System::Platform
