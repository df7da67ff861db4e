// System.SysUtils: the platform's root error class, its common errors, and the report written
// when an error escapes the program.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "System.hpp"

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

// A value or an instance does not fit the type that it is used as.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};

// Raises EInvalidCast with the platform's "Invalid class typecast" message.
[[noreturn]] void RaiseInvalidCast();

// Writes the report of the error being handled to standard error, after writing out any buffered
// standard output, and sets System::ExitCode to 1. REQUIRES: called inside a catch handler.
// NOTE: never throws; the report is written from a fixed buffer, though naming the error's class
// may allocate.
void ShowExceptionReport() noexcept;

// The name that the report gives the error's class: the bare class name for the platform's
// errors ("EInvalidCast"), the full C++ name for any other ("std::runtime_error").
std::string ExceptionClassName(const std::type_info& type, bool platformError);

// The module record of System.SysUtils; its start-up step installs the report.
extern const TModuleInfo Module;

}  // namespace System::SysUtils
