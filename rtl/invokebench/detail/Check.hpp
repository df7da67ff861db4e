// RUNTIME_CHECK: a broken internal invariant is a bug. It prints where and what, then aborts.
#pragma once

namespace System::detail {
[[noreturn]] void CheckFailed(const char* file, int line, const char* condition,
                              const char* what) noexcept;
}  // namespace System::detail

#define RUNTIME_CHECK(condition, what)                                     \
  do {                                                                     \
    if (!(condition)) [[unlikely]]                                         \
      ::System::detail::CheckFailed(__FILE__, __LINE__, #condition, what); \
  } while (false)
