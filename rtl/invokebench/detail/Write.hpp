// The buffered writer of the error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "invokebench/System.hpp"

namespace System::detail {

// The error report's writer: the report's formatting on System's text output, which needs no
// heap, so that it works when memory has run out. Whatever is appended reaches `file` whole: a
// full buffer is written out and filled again, so a text longer than the buffer goes out in
// pieces, in order. Writes are not checked.
class TLineBuffer {
 public:
  explicit TLineBuffer(TFileHandle file) noexcept : out_(file) {}
  TLineBuffer(const TLineBuffer&) = delete;
  TLineBuffer& operator=(const TLineBuffer&) = delete;

  void Append(std::string_view text) noexcept { out_.Write(text); }
  // `text` with each CR and LF in it written as a space: what is filled into the report keeps it
  // to its lines, whatever it holds.
  void AppendInLine(std::string_view text) noexcept;
  void AppendHex8(std::uintptr_t value) noexcept;  // eight upper-case hexadecimal digits
  // `format` with each "%s" filled from `strings` in turn (AppendInLine) and "%p" with `address`
  // (AppendHex8).
  void AppendFormat(std::string_view format, std::span<const std::string_view> strings,
                    std::uintptr_t address) noexcept;
  // Writes out what the buffer holds. REQUIRES: called once the text is complete.
  void Flush() noexcept { out_.Flush(); }

 private:
  TTextOutput out_;
};

}  // namespace System::detail
