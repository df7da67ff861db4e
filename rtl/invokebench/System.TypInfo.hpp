// System.TypInfo: type records and method records. Plain constant data, defined with constant
// initialisation, so that every record exists from the moment the program is loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "invokebench/System.hpp"

namespace System::Rtti {
class TValue;
namespace detail {
struct TCallSite;
}
}  // namespace System::Rtti

namespace System::TypInfo {

using System::PTypeInfo;
using System::TTypeInfo;
using System::TTypeKind;

enum class TMethodKind : std::uint8_t { mkProcedure, mkFunction, mkConstructor };
// ccReg: the register convention of TCodeEntry (RTL_REGISTER), the one every code entry has.
enum class TCallConv : std::uint8_t { ccReg };
enum class TDispatchKind : std::uint8_t { dkStatic };
enum class TMemberVisibility : std::uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };

// The receiver of a call: the instance for a method, the class reference for a constructor.
union TInvokeSelf {
  TObject* Instance;
  TClass Class;
};

// What an invoker returns. On a 64-bit target, the boxed result itself: a TValue of two words,
// which comes back in two registers where the ABI allows. On a 32-bit target a TValue (12 or 16
// bytes) would come back through memory, so there the invoker returns the value part's 64 bits,
// which come back in two registers, and the caller boxes them with the result type that the
// call site records.
inline constexpr bool kInvokerReturnsBits = sizeof(void*) != 8;
using TInvokeResult = std::conditional_t<kInvokerReturnsBits, std::uint64_t, Rtti::TValue>;

// The generic call of a method through its call site (the method's hot data, see System.Rtti):
// checks the receiver and the arguments against the records, converts, calls the code entry and
// returns the result (empty or zero for a procedure). One per signature and kind of receiver.
// The caller has checked the argument count, so `args` holds one value per parameter. In the
// register convention, with the receiver first, where the code entry wants it.
using TInvoker = TInvokeResult(RTL_REGISTER*)(TInvokeSelf self, const Rtti::TValue* args,
                                              const Rtti::detail::TCallSite& site);

// The call of one method whose result is an Integer, a Boolean or nothing, on an instance: as
// TInvoker, but returning the result's value as an Integer (a Boolean as 0 or 1; 0 for a
// procedure), which the caller boxes with the recorded result type. One per method, so that it
// calls the method's code entry at a constant address: where the entry returns an Integer, the
// call is the invoker's last step and the entry returns straight to Invoke's caller.
using TWordInvoker = Integer(RTL_REGISTER*)(TInvokeSelf self, const Rtti::TValue* args,
                                            const Rtti::detail::TCallSite& site);

// A method record. The parameter lists leave the receiver out.
struct TMethodRecord {
  std::string_view Name;
  TMethodKind Kind;
  TCallConv CallConv;
  TDispatchKind Dispatch;
  TMemberVisibility Visibility;
  std::uint8_t ParamCount;
  const PTypeInfo* ParamTypes;
  std::string_view ParamNames;  // the parameters' names, separated by commas: "A, B"
  PTypeInfo ResultType;         // nullptr for a procedure
  const void* Code;             // the address of the entry pointer, typed as the signature says
  TInvoker Invoker;
  TWordInvoker WordInvoker;  // for a method with an Integer, Boolean or no result; else nullptr
  CodePointer (*EraseCode)(const void* code) noexcept;  // the entry with its type erased
};

// The own method records of a class, in recorded order.
inline std::span<const TMethodRecord> MethodsOf(const TClassRecord& cls) noexcept {
  if (cls.MethodList != nullptr) return {cls.MethodList->begin(), cls.MethodList->size()};
  return {cls.Methods, cls.MethodCount};
}

// The built-in types' records, declared by System. TypeInfo<T>() maps a C++ type onto them.
extern const TTypeInfo IntegerType;
extern const TTypeInfo Int64Type;
extern const TTypeInfo BooleanType;
extern const TTypeInfo DoubleType;
extern const TTypeInfo TClassType;  // "class of TObject"

template <class T>
struct TTypeOf {
  static_assert(!std::is_pointer_v<T>,
                "a class is not on record: it needs RTL_CLASS in its body and RTL_DEFINE_CLASS");
  static_assert(std::is_pointer_v<T>,
                "the type cannot be put on record: use Integer, Int64, Boolean, Double, TClass or "
                "a pointer to a class on record");
};
template <>
struct TTypeOf<Integer> {
  static constexpr PTypeInfo Value = &IntegerType;
};
template <>
struct TTypeOf<Int64> {
  static constexpr PTypeInfo Value = &Int64Type;
};
template <>
struct TTypeOf<Boolean> {
  static constexpr PTypeInfo Value = &BooleanType;
};
template <>
struct TTypeOf<Double> {
  static constexpr PTypeInfo Value = &DoubleType;
};
template <>
struct TTypeOf<TClass> {
  static constexpr PTypeInfo Value = &TClassType;
};
template <OnRecord T>
struct TTypeOf<T*> {
  static constexpr PTypeInfo Value = &T::ClassDefinition.Type;
};

// The type record of T: one of the built-in types, or a pointer to a class on record.
template <class T>
constexpr PTypeInfo TypeInfo() noexcept {
  return TTypeOf<T>::Value;
}

// The module record of System.TypInfo.
extern const TModuleInfo Module;

}  // namespace System::TypInfo
