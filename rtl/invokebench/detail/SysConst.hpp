// The platform's message texts: one table, a name and a number for each message, its text in
// English compiled into the program. At start-up System takes in their place the texts of the
// language file that the system's settings choose (Platform::ReadMessageTexts), each only where
// it fits in place of the built-in text (FitsInPlaceOf).
//
// The resource compiler reads this table too (texts/SysConst.rc makes it the program's string
// table on Windows), so it is written for the preprocessor alone. A new message is one line
// here, with the next number, and its text in each language (texts/de.po, texts/de.rc).
#pragma once

// X(name, number, English text). A double quote in a text is written \x22, which the resource
// compiler reads without a warning.
#define RTL_SYSCONST_TEXTS(X)                                                                   \
  X(SInvalidCast, 1, "Invalid class typecast")                                                  \
  X(SParameterCountMismatch, 2, "Parameter count mismatch")                                     \
  X(STypeNotFound, 3, "Type not found")                                                         \
  X(SMethodNotFound, 4, "Method not found")                                                     \
  /* a failed lookup that knows what it looked for: the type's qualified name; the method's */  \
  /* name and the qualified name of the class searched */                                       \
  X(STypeNamedNotFound, 5, "Type \x22%s\x22 not found")                                         \
  X(SMethodNamedNotFound, 6, "Method \x22%s\x22 not found in %s")                               \
  /* the first line of the error report: class name, module file name, address in the module */ \
  X(SExceptionReport, 7, "Exception %s in module %s at %p.")                                    \
  /* written when an error escapes before System.SysUtils has installed the report */           \
  X(SRuntimeError, 8, "Runtime error 217 at %p")                                                \
  /* a var parameter's argument in a list that the call cannot set (a braced list) */           \
  X(SArgumentsNotWritable, 9, "Var parameter needs a writable argument")                        \
  /* the report's module name where neither the system nor the program's record names one */    \
  X(SUnknownModule, 10, "(unknown)")                                                            \
  /* the report's message line for an error that is no std::exception, and carries none */      \
  X(SNoMessage, 11, "The error carries no message")                                             \
  /* failed lookups of a class's or record's members: the name, the type's qualified name */    \
  X(SFieldNamedNotFound, 12, "Field \x22%s\x22 not found in %s")                                \
  X(SPropertyNamedNotFound, 13, "Property \x22%s\x22 not found in %s")                          \
  /* no overload of a method takes the arguments given: the method's name, the class's */       \
  X(SNoOverloadFits, 14, "No method \x22%s\x22 of %s takes these arguments")                    \
  /* a field or property that cannot be written, or read: its name, its type's name */          \
  X(SMemberNotWritable, 15, "\x22%s\x22 of %s cannot be written")                               \
  X(SMemberNotReadable, 16, "\x22%s\x22 of %s cannot be read")                                  \
  /* a member that changes its instance, used on a const one: its name, the class's */          \
  X(SConstInstance, 17, "\x22%s\x22 of %s changes its instance, which is const")                \
  /* a class reference asked to build an instance without arguments: the class's name */        \
  X(SNoDefaultConstructor, 18, "%s cannot be built without arguments")                          \
  /* a constructor asked for a descendant that has none of its own: the descendant's name, */   \
  /* the constructor's */                                                                       \
  X(SNoOwnConstructor, 19, "%s has no constructor \x22%s\x22 of these parameters of its own")

#ifndef RC_INVOKED

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "invokebench/platform/Platform.hpp"

namespace System::SysConst {

// A message, by its number in the table.
enum TText : std::uint16_t {
#define RTL_SYSCONST_ENUM(name, number, text) name = (number),
  RTL_SYSCONST_TEXTS(RTL_SYSCONST_ENUM)
#undef RTL_SYSCONST_ENUM
};

// Every message, in the table's order: its number, its name, its built-in text.
inline constexpr Platform::TMessageKey kMessages[] = {
#define RTL_SYSCONST_KEY(name, number, text) {(number), #name, (text)},
    RTL_SYSCONST_TEXTS(RTL_SYSCONST_KEY)
#undef RTL_SYSCONST_KEY
};
inline constexpr std::size_t kMessageCount = std::size(kMessages);

// The numbers run 1, 2, 3, ... in the table's order, so that a message's number is its place.
inline constexpr bool NumberedInOrder() {
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    if (kMessages[i].Number != i + 1) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "number the messages 1, 2, 3, ... in the table's order");

// The text of `message`: the language file's, where start-up took one, else the built-in one.
// Reads no file and allocates nothing: the error report can ask for it when memory has run out.
std::string_view Text(TText message) noexcept;
// The text of `message` with each "%s" filled in turn from `fills` (one left empty where the fills
// run out).
std::string Format(TText message, std::initializer_list<std::string_view> fills);

// Whether `text` may stand in place of `builtIn`: not empty, the same placeholders ("%" and the
// character after it) in the same order, and no control character (a line break would change
// the report's shape).
bool FitsInPlaceOf(std::string_view builtIn, std::string_view text) noexcept;

// Takes the texts of the language file that the system's settings choose, each that fits in
// place of its built-in text. Called once, by System's start-up step; never fails: a text that
// is missing or does not fit leaves the built-in one.
void LoadTexts() noexcept;

}  // namespace System::SysConst

#endif  // RC_INVOKED
