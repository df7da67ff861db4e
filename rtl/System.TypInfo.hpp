// System.TypInfo: type records and method records. Plain constant data, defined with constant
// initialisation, so that every record exists from the moment the program is loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "System.hpp"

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
enum class TCallConv : std::uint8_t { ccReg };  // the C++ ABI's member-function convention
enum class TDispatchKind : std::uint8_t { dkStatic };
enum class TMemberVisibility : std::uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };

// The receiver of a call: the instance for a method, the class reference for a constructor.
union TInvokeSelf {
  TObject* Instance;
  TClass Class;
};

// The generic call of a method through its call site (the method's hot data, see System.Rtti):
// checks the arguments and the receiver against the records, converts, calls the code entry and
// boxes the result. One per signature and kind of receiver. The receiver comes first, where the
// code entry wants it.
using TInvoker = Rtti::TValue (*)(TInvokeSelf self, std::span<const Rtti::TValue> args,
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
