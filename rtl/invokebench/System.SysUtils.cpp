#include "invokebench/System.SysUtils.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "invokebench/detail/SysConst.hpp"
#include "invokebench/detail/Write.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System::SysUtils {

// Not inlined, so that the return address is the raise site.
[[gnu::noinline]] Exception::Exception(std::string_view message)
    : message_(message), address_(__builtin_return_address(0)) {}

[[gnu::noinline]] void RaiseInvalidCast(PTypeInfo expected, PTypeInfo actual) {
  throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), expected, actual);
}

std::string ExceptionClassName(const std::type_info& type, bool platformError) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (platformError) {
    // the platform's errors are known by their bare names
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  }
  return name;
}

namespace {

void WriteReport(std::string_view className, const void* address, std::string_view message,
                 bool hasMessageLine) noexcept {
  char fileName[256];
  const Platform::TCodeLocation where = Platform::LocateCode(address, fileName);
  detail::TLineBuffer line(kStandardError);
  const std::string_view names[] = {className, where.FileName};
  line.AppendFormat(SysConst::Text(SysConst::SExceptionReport), names, where.Offset);
  line.Append("\r\n");
  if (hasMessageLine && !message.empty()) {
    line.Append(message);
    if (message.back() != '.') line.Append(".");
  }
  line.Append("\r\n\r\n");
  line.Flush();
}

void InstallReport() { ExceptProc = &ShowExceptionReport; }

}  // namespace

void ShowExceptionReport() noexcept {
  // flush first: buffered output would land after the report
  Output.Flush();
  ExitCode = 1;
  try {
    throw;
  } catch (const Exception& e) {
    std::string name;
    try {
      name = ExceptionClassName(typeid(e), true);
    } catch (...) {
      name = "Exception";
    }
    WriteReport(name, e.ExceptAddr(), e.Message(), true);
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string name;
    try {
      name = type != nullptr ? ExceptionClassName(*type, false) : "unknown";
    } catch (...) {
      name = "unknown";
    }
    WriteReport(name, nullptr, {}, false);
  }
}

constinit const TModuleInfo Module{"System.SysUtils", &InstallReport, nullptr, {}};

}  // namespace System::SysUtils
