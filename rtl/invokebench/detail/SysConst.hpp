// The platform's message texts, kept together in one place.
#pragma once

#include <string_view>

namespace System::SysConst {

inline constexpr std::string_view SInvalidCast = "Invalid class typecast";
inline constexpr std::string_view SParameterCountMismatch = "Parameter count mismatch";
inline constexpr std::string_view STypeNotFound = "Type not found";
inline constexpr std::string_view SMethodNotFound = "Method not found";
// A failed lookup that knows what it looked for: the type's qualified name; the method's name and
// the qualified name of the class searched.
inline constexpr std::string_view STypeNamedNotFound = "Type \"%s\" not found";
inline constexpr std::string_view SMethodNamedNotFound = "Method \"%s\" not found in %s";
// The first line of the error report: class name, module file name, address in the module.
inline constexpr std::string_view SExceptionReport = "Exception %s in module %s at %p.";
// The report's module name where neither the system nor the program's record names one.
inline constexpr std::string_view SUnknownModule = "(unknown)";
// The report's message line for an error that is no std::exception and so carries no message.
inline constexpr std::string_view SNoMessage = "The error carries no message";
// Written when an error escapes before System.SysUtils has installed the report.
inline constexpr std::string_view SRuntimeError = "Runtime error 217 at %p";

}  // namespace System::SysConst
