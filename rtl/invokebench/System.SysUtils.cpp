#include "invokebench/System.SysUtils.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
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

namespace {

// The class's own name in a qualified C++ name: what follows the last "::" that lies outside
// template arguments and outside the parameters of a function that holds a local class. Read from
// the end, so that what the qualifiers hold (an "operator<" among them) is never looked at.
std::string_view OwnName(std::string_view name) noexcept {
  int depth = 0;
  for (std::size_t i = name.size(); i > 1; --i) {
    const char c = name[i - 1];
    if (c == '>' || c == ')') {
      ++depth;
    } else if ((c == '<' || c == '(') && depth > 0) {
      --depth;
    } else if (c == ':' && name[i - 2] == ':' && depth == 0) {
      return name.substr(i);
    }
  }
  return name;
}

}  // namespace

std::string ExceptionClassName(const std::type_info& type, bool platformError) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  const std::string_view name = status == 0 && demangled ? demangled.get() : type.name();
  // the platform's errors are known by their bare names
  return std::string(platformError ? OwnName(name) : name);
}

namespace {

// The name of the module that holds `address`: its file's, or where the system names no file,
// the program's own module's as it is recorded, never an empty name.
std::string_view ModuleName(const Platform::TCodeLocation& where) noexcept {
  if (!where.FileName.empty()) return where.FileName;
  const TProgramInfo* program = RecordedProgram();
  if (program != nullptr && program->Module != nullptr && !program->Module->Name.empty()) {
    return program->Module->Name;
  }
  return SysConst::Text(SysConst::SUnknownModule);
}

}  // namespace

void detail::WriteReport(TFileHandle file, std::string_view className, const void* address,
                         std::string_view message) noexcept {
  char fileName[256];
  const Platform::TCodeLocation where = Platform::LocateCode(address, fileName);
  System::detail::TLineBuffer line(file);
  const std::string_view names[] = {className, ModuleName(where)};
  line.AppendFormat(SysConst::Text(SysConst::SExceptionReport), names, where.Offset);
  line.Append("\r\n");
  if (!message.empty()) {
    line.AppendInLine(message);
    if (message.back() != '.') line.Append(".");
  }
  line.Append("\r\n\r\n");
  line.Flush();
}

namespace {

void WriteReport(std::string_view className, const void* address,
                 std::string_view message) noexcept {
  detail::WriteReport(kStandardError, className, address, message);
}

// The name of the class of the error being handled, `fallback` where it cannot be had.
std::string ClassNameOf(const std::type_info* type, bool platformError,
                        std::string_view fallback) noexcept {
  try {
    return type != nullptr ? ExceptionClassName(*type, platformError) : std::string(fallback);
  } catch (...) {
    return std::string(fallback);  // a short string: no allocation
  }
}

// What the report of an error raised for want of memory needs, kept from the start: the C++
// run-time takes the memory of the error itself from the heap (its own store for that is missing
// where memory was short as early as its start), and naming the error's class takes a little more.
constexpr std::size_t kReserveBytes = std::size_t{16} << 10;
constinit std::atomic<void*> reserve{nullptr};

// The new handler, which operator new calls when the heap has no more: gives the reserve back to
// the heap and raises std::bad_alloc, which the reserve then holds.
[[noreturn]] void OutOfMemory() {
  std::free(reserve.exchange(nullptr));
  throw std::bad_alloc();
}

// Where the reserve cannot be had, no error could be raised at all, the memory for it being
// missing: the run ends here, with the report of a std::bad_alloc raised at this step, exit code 1.
[[gnu::noinline, noreturn]] void EndForWantOfMemory() noexcept {
  Output.Flush();
  const std::bad_alloc error;
  WriteReport("std::bad_alloc", __builtin_return_address(0), error.what());
  std::exit(1);
}

void InstallReport() {
  ExceptProc = &ShowExceptionReport;
  reserve.store(std::malloc(kReserveBytes));
  if (reserve.load() == nullptr) EndForWantOfMemory();
  // a handler of the program's own stays
  if (std::get_new_handler() == nullptr) std::set_new_handler(&OutOfMemory);
}

void UninstallReport() {
  if (std::get_new_handler() == &OutOfMemory) std::set_new_handler(nullptr);
  std::free(reserve.exchange(nullptr));
}

}  // namespace

void ShowExceptionReport() noexcept {
  // flush first: buffered output would land after the report
  Output.Flush();
  ExitCode = 1;
  // an error of the platform's knows where it was raised; for any other, the place is the one
  // noted as it escaped (nullptr where it could not be known: the program's file at offset 0)
  const void* const noted = Platform::TakeRaiseSite();
  try {
    throw;
  } catch (const Exception& e) {
    WriteReport(ClassNameOf(&typeid(e), true, "Exception"), e.ExceptAddr(), e.Message());
  } catch (const std::exception& e) {
    const char* const what = e.what();
    WriteReport(ClassNameOf(&typeid(e), false, "std::exception"), noted,
                what != nullptr ? what : "");
  } catch (...) {
    WriteReport(ClassNameOf(abi::__cxa_current_exception_type(), false, "unknown"), noted,
                SysConst::Text(SysConst::SNoMessage));
  }
}

constinit const TModuleInfo Module{"System.SysUtils", &InstallReport, &UninstallReport, {}};

}  // namespace System::SysUtils
