// The fixed line buffer of the error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Platform.hpp"

namespace System::detail {

// A fixed line buffer for the error report: no heap, so that it works when memory has run out.
// Text past its capacity is cut off.
class TLineBuffer {
 public:
  void Append(std::string_view text) noexcept;
  void AppendHex8(std::uintptr_t value) noexcept;  // eight upper-case hexadecimal digits
  // `format` with each "%s" filled from `strings` in turn and "%p" with `address` (AppendHex8).
  void AppendFormat(std::string_view format, std::span<const std::string_view> strings,
                    std::uintptr_t address) noexcept;
  void WriteTo(Platform::TFileHandle file) const noexcept {
    static_cast<void>(Platform::WriteAll(file, data_, size_));
  }
  std::string_view View() const noexcept { return {data_, size_}; }

 private:
  char data_[1024];
  std::size_t size_ = 0;
};

}  // namespace System::detail
