// System.TypInfo: the type records of the platform's built-in types, and TypeInfo<T>(), which
// maps a C++ type onto its record. The shapes of all records are System's; their data is
// constant, so that every record exists from the moment the program is loaded.
#pragma once

#include <type_traits>

#include "invokebench/System.hpp"

namespace System::TypInfo {

// The shapes of the records, under the names by which this module is known for them.
using System::PTypeInfo;
using System::TCallConv;
using System::TDispatchKind;
using System::TMemberVisibility;
using System::TMethodKind;
using System::TMethodRecord;
using System::TTypeInfo;
using System::TTypeKind;

// The built-in types' records. TypeInfo<T>() maps a C++ type onto them.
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

// The module record of System.TypInfo, which lists the built-in types.
extern const TModuleInfo Module;

}  // namespace System::TypInfo
