// Modules on Windows: the executable or DLL whose image holds an address, as
// GetModuleHandleEx finds it, named by GetModuleFileName (the file's own name on disk). A module's
// handle is its base address.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

// The file name of `module` (nullptr: the program's own file), without its folder, in UTF-8.
std::string_view ModuleFileName(HMODULE module, std::span<char> buffer) noexcept {
  wchar_t path[4096];
  const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length >= std::size(path)) return {};
  const wchar_t* name = path;
  for (const wchar_t* p = path; p != path + length; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  char utf8[3 * std::size(path)];
  const int n = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(path + length - name), utf8,
                                    static_cast<int>(sizeof utf8), nullptr, nullptr);
  const std::size_t size = std::min(n > 0 ? static_cast<std::size_t>(n) : 0, buffer.size());
  std::memcpy(buffer.data(), utf8, size);
  return {buffer.data(), size};
}

}  // namespace

TCodeLocation LocateCode(const void* address, std::span<char> buffer) noexcept {
  HMODULE module = nullptr;
  constexpr DWORD kFlags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (address == nullptr ||
      GetModuleHandleExW(kFlags, static_cast<LPCWSTR>(address), &module) == 0) {
    return {ModuleFileName(nullptr, buffer), 0};
  }
  return {ModuleFileName(module, buffer),
          reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module)};
}

}  // namespace System::Platform
