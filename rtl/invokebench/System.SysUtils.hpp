// System.SysUtils: the platform's root error class, its common errors, and the report written
// when an error escapes the program.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "invokebench/System.hpp"

namespace System::SysUtils {

// The platform's root error class. Remembers the address at which it was raised, which the error
// report turns into a module and an offset.
class Exception : public std::exception {
 public:
  // Remembers the code that builds it as the place where the error was raised.
  explicit Exception(std::string_view message);

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  const void* ExceptAddr() const noexcept { return address_; }

 private:
  std::string message_;
  const void* address_;
};

// A value or an instance does not fit the type that it is used as. Raised by the library, the
// error says what did not fit: the type wanted, the type found and, when a call failed, the
// method and the argument. The message is the platform's "Invalid class typecast" whatever it
// carries.
class EInvalidCast : public Exception {
 public:
  // The ArgumentIndex of a receiver that did not fit, and of an error outside any call.
  static constexpr int kNoArgument = -1;

  using Exception::Exception;
  EInvalidCast(std::string_view message, PTypeInfo expected, PTypeInfo actual,
               std::string_view methodName = {}, int argumentIndex = kNoArgument)
      : Exception(message),
        expected_(expected),
        actual_(actual),
        methodName_(methodName),
        argumentIndex_(argumentIndex) {}

  // The method whose call failed; empty for an error outside any call (unboxing, a cast).
  std::string_view MethodName() const noexcept { return methodName_; }
  // The zero-based position of the argument that did not fit; kNoArgument when it was the
  // receiver (MethodName not empty) or when no call was made.
  int ArgumentIndex() const noexcept { return argumentIndex_; }
  // The type wanted: the parameter's, the method's class for a receiver, the type unboxed as;
  // nullptr for none.
  PTypeInfo ExpectedType() const noexcept { return expected_; }
  // The type found: the argument's, the receiver's class, the type the value holds; nullptr for
  // nil, an empty TValue or an instance that has no class.
  PTypeInfo ActualType() const noexcept { return actual_; }
  // Their names, empty for nullptr.
  std::string_view ExpectedTypeName() const noexcept { return NameOf(expected_); }
  std::string_view ActualTypeName() const noexcept { return NameOf(actual_); }

 private:
  static std::string_view NameOf(PTypeInfo type) noexcept {
    return type != nullptr ? type->Name : std::string_view();
  }

  PTypeInfo expected_ = nullptr;
  PTypeInfo actual_ = nullptr;
  std::string_view methodName_;
  int argumentIndex_ = kNoArgument;
};

// Raises EInvalidCast with the platform's "Invalid class typecast" message: a value of type
// `actual` (nullptr: none) used as `expected`.
[[noreturn, gnu::cold]] void RaiseInvalidCast(PTypeInfo expected, PTypeInfo actual);

// Writes the report of the error being handled to standard error, after writing out any buffered
// standard output, and sets System::ExitCode to 1. Its message line holds the Message() of an
// error of the platform's, the what() of another std::exception, and a fixed text for anything
// else. REQUIRES: called inside a catch handler.
// NOTE: never throws; the report is written from a fixed buffer, though naming the error's class
// may allocate.
void ShowExceptionReport() noexcept;

namespace detail {
// The report's writer, which ShowExceptionReport calls with standard error: to `file`, the line
// that names `className` and the module and offset of `address` (nullptr: the program's own file
// at offset 0), the line of `message` ended by a full stop (empty for an empty message), and an
// empty line; each ended by CR LF. Allocates nothing.
void WriteReport(TFileHandle file, std::string_view className, const void* address,
                 std::string_view message) noexcept;
}  // namespace detail

// The name that the report gives the error's class: the bare class name for the platform's
// errors ("EInvalidCast"; for a template, with its arguments: "ETagged<Unit::TTag>"), the full C++
// name for any other ("std::runtime_error").
std::string ExceptionClassName(const std::type_info& type, bool platformError);

// The module record of System.SysUtils; its start-up step installs the report and keeps memory
// for it in reserve, which a new handler gives back when memory runs out, just before it raises
// std::bad_alloc (where the program has set no new handler of its own).
// NOTE: once given back, the reserve is gone; a nothrow new that fails spends it too.
extern const TModuleInfo Module;

}  // namespace System::SysUtils
