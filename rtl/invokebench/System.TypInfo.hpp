// System.TypInfo: the type records of the platform's built-in types, TypeInfo<T>(), which maps a
// C++ type onto its record, and RTL_ENUM, which puts an enumeration on record. The shapes of all
// records are System's; their data is constant, so that every record exists from the moment the
// program is loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "invokebench/System.hpp"

namespace System::TypInfo {

// The shapes of the records, under the names by which this module is known for them.
using System::PTypeInfo;
using System::TCallConv;
using System::TDispatchKind;
using System::TEnumValue;
using System::TFloatType;
using System::TMemberVisibility;
using System::TMethodKind;
using System::TMethodRecord;
using System::TOrdType;
using System::TParamFlags;
using System::TTypeData;
using System::TTypeInfo;
using System::TTypeKind;

// The built-in types' records, all of the unit "System". TypeInfo<T>() maps a C++ type onto them.
extern const TTypeInfo ShortIntType;  // std::int8_t
extern const TTypeInfo SmallIntType;  // std::int16_t
extern const TTypeInfo IntegerType;   // std::int32_t
extern const TTypeInfo Int64Type;     // std::int64_t
extern const TTypeInfo ByteType;      // std::uint8_t
extern const TTypeInfo WordType;      // std::uint16_t
extern const TTypeInfo CardinalType;  // std::uint32_t
extern const TTypeInfo UInt64Type;    // std::uint64_t
extern const TTypeInfo SingleType;    // float
extern const TTypeInfo DoubleType;    // double
extern const TTypeInfo AnsiCharType;  // char: one byte of text
extern const TTypeInfo CharType;      // char16_t: a UTF-16 code unit
extern const TTypeInfo BooleanType;   // bool: the enumeration of False and True
extern const TTypeInfo StringType;    // std::string holding UTF-8
extern const TTypeInfo TClassType;    // TClass: "class of TObject"

// The width in bytes of an ordinal type's values, and whether they are signed.
constexpr std::size_t OrdSize(TOrdType type) noexcept {
  return std::size_t{1} << (static_cast<unsigned>(type) / 2);
}
constexpr bool OrdSigned(TOrdType type) noexcept { return static_cast<unsigned>(type) % 2 == 0; }
// The ordinal type of values of `size` bytes (1, 2, 4 or 8), signed or not.
constexpr TOrdType OrdTypeOf(std::size_t size, bool isSigned) noexcept {
  const unsigned log = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
  return static_cast<TOrdType>(2 * log + (isSigned ? 0 : 1));
}

namespace detail {

template <class T>
inline constexpr bool kNotOnRecord = false;

// The record of the integers of `Size` bytes: long, long long and their unsigned twins map onto
// the fixed-width type of their size on every target.
template <std::size_t Size, bool Signed>
constexpr PTypeInfo IntegerTypeOf() noexcept {
  if constexpr (Size == 1) {
    return Signed ? &ShortIntType : &ByteType;
  } else if constexpr (Size == 2) {
    return Signed ? &SmallIntType : &WordType;
  } else if constexpr (Size == 4) {
    return Signed ? &IntegerType : &CardinalType;
  } else {
    static_assert(Size == 8, "an integer of 1, 2, 4 or 8 bytes");
    return Signed ? &Int64Type : &UInt64Type;
  }
}

template <class T>
concept Text = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

// An enumeration put on record with RTL_ENUM, which declares its record's function beside it.
template <class E>
concept EnumOnRecord = std::is_enum_v<E> && requires {
  { RtlTypeInfoOf(static_cast<const E*>(nullptr)) } -> std::same_as<PTypeInfo>;
};

}  // namespace detail

// A struct or class that does not derive from TObject, put on record with RTL_RECORD
// (System.Rtti.Define.hpp), which declares its record's function beside it.
template <class R>
concept RecordOnRecord = std::is_class_v<R> && !std::is_base_of_v<TObject, R> && requires {
  { RtlTypeInfoOf(static_cast<const R*>(nullptr)) } -> std::same_as<PTypeInfo>;
};

// T can be put on record: TypeInfo<T>() has a record for it.
template <class T, class U = std::remove_cv_t<T>>
concept Recordable = std::is_same_v<U, bool> || std::is_same_v<U, char> ||
                     std::is_same_v<U, char16_t> ||
                     (std::is_integral_v<U> && !std::is_same_v<U, wchar_t> &&
                      !std::is_same_v<U, char8_t> && !std::is_same_v<U, char32_t>) ||
                     std::is_same_v<U, float> || std::is_same_v<U, double> || detail::Text<U> ||
                     detail::EnumOnRecord<U> || RecordOnRecord<U> || std::is_same_v<U, TClass> ||
                     (std::is_pointer_v<U> && OnRecord<std::remove_cv_t<std::remove_pointer_t<U>>>);

// The type record of T:
//   - the integers of every width (std::int8_t to std::uint64_t; long and long long as the
//     fixed-width type of their size), float, double, char, char16_t and bool;
//   - String, for std::string, std::string_view and const char*;
//   - an enumeration put on record with RTL_ENUM, a record put on record with RTL_RECORD;
//   - TClass, or a pointer to a class on record.
// Any other type stops the compilation with a message that names the types that can be put on
// record.
template <class T>
constexpr PTypeInfo TypeInfo() noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return &BooleanType;
  } else if constexpr (std::is_same_v<U, char>) {
    return &AnsiCharType;
  } else if constexpr (std::is_same_v<U, char16_t>) {
    return &CharType;
  } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, wchar_t> &&
                       !std::is_same_v<U, char8_t> && !std::is_same_v<U, char32_t>) {
    return detail::IntegerTypeOf<sizeof(U), std::is_signed_v<U>>();
  } else if constexpr (std::is_same_v<U, float>) {
    return &SingleType;
  } else if constexpr (std::is_same_v<U, double>) {
    return &DoubleType;
  } else if constexpr (detail::Text<U>) {
    return &StringType;
  } else if constexpr (detail::EnumOnRecord<U> || RecordOnRecord<U>) {
    return RtlTypeInfoOf(static_cast<const U*>(nullptr));
  } else if constexpr (std::is_enum_v<U>) {
    static_assert(detail::kNotOnRecord<T>,
                  "the enumeration is not on record: write RTL_ENUM(TItsName, \"Unit\", "
                  "Value1, Value2, ...) beside its declaration");
    return nullptr;
  } else if constexpr (std::is_same_v<U, TClass>) {
    return &TClassType;
  } else if constexpr (std::is_pointer_v<U> &&
                       OnRecord<std::remove_cv_t<std::remove_pointer_t<U>>>) {
    return &std::remove_cv_t<std::remove_pointer_t<U>>::ClassDefinition.Type;
  } else if constexpr (std::is_pointer_v<U> && std::is_class_v<std::remove_pointer_t<U>>) {
    static_assert(detail::kNotOnRecord<T>,
                  "a class is not on record: it needs RTL_CLASS in its body and RTL_DEFINE_CLASS");
    return nullptr;
  } else {
    static_assert(detail::kNotOnRecord<T>,
                  "the type cannot be put on record: use an integer type, float, double, char, "
                  "char16_t, bool, std::string (std::string_view, const char*), an enumeration "
                  "with RTL_ENUM, a struct with RTL_RECORD, TClass or a pointer to a class on "
                  "record");
    return nullptr;
  }
}

// The record of an enumeration (RTL_ENUM writes its value): its type record, the facts of its
// kind, and its N values.
template <std::size_t N>
struct TEnumDefinition {
  TTypeInfo Type;
  TTypeData Data;
  std::array<TEnumValue, N> Values;
};

namespace detail {

// The number of names in "Red, Green, Blue".
consteval std::size_t CountNames(std::string_view names) {
  std::size_t count = 1;
  for (const char c : names) count += c == ',' ? 1 : 0;
  return count;
}
// The first name of "Red, Green, Blue", taken off it.
constexpr std::string_view TakeName(std::string_view& names) noexcept {
  const std::size_t comma = names.find(',');
  std::string_view name = names.substr(0, comma);
  names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\n')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.remove_suffix(1);
  return name;
}

// The values of an enumeration as RTL_ENUM lists them. Not the deduction of std::array, which
// Clang cannot take beyond 257 values (it folds over them).
template <class E, class... V>
constexpr std::array<E, sizeof...(V)> ValuesOf(V... values) noexcept {
  return {values...};
}

}  // namespace detail

// The value of an enumeration's record: E named `qualifiedName` (the unit's name, `unitLength`
// bytes, a full stop and E's own name), with the values `values` named by `names`, one list
// separated by commas. RTL_ENUM writes the call; `self` is the record being defined.
template <class E, std::size_t N>
consteval TEnumDefinition<N> DefineEnum(const TEnumDefinition<N>& self,
                                        std::string_view qualifiedName, std::size_t unitLength,
                                        std::string_view names, std::array<E, N> values) {
  static_assert(std::is_enum_v<E>, "RTL_ENUM puts an enumeration on record");
  using TUnderlying = std::underlying_type_t<E>;
  TEnumDefinition<N> definition{
      TTypeInfo{TTypeKind::tkEnumeration, qualifiedName.substr(unitLength + 1),
                qualifiedName.substr(0, unitLength), nullptr, qualifiedName, &self.Data},
      TTypeData{OrdTypeOf(sizeof(TUnderlying), std::is_signed_v<TUnderlying>), TFloatType::ftDouble,
                self.Values},
      {}};
  for (std::size_t i = 0; i < N; ++i) {
    definition.Values[i] =
        TEnumValue{detail::TakeName(names), static_cast<std::int64_t>(values[i])};
  }
  return definition;
}

// The module record of System.TypInfo, which lists the built-in types.
extern const TModuleInfo Module;

}  // namespace System::TypInfo

#define RTL_ENUM_CONCAT2(a, b) a##b
#define RTL_ENUM_CONCAT(a, b) RTL_ENUM_CONCAT2(a, b)

// Puts the enumeration `Enum` (scoped or not) on record, in one line beside its declaration, in
// its namespace: the unit it is declared in (a string literal), then its values' names.
//   enum class TColor { Red, Green, Blue };
//   RTL_ENUM(TColor, "Shapes", Red, Green, Blue);
// A TValue boxes it as its own type (TValue::From(TColor::Green)); AsOrdinal gives its ordinal,
// ToString its value's name. The record is constant data in every unit that includes it.
#define RTL_ENUM(Enum, UnitName, ...)                                                              \
  inline constinit const ::System::TypInfo::TEnumDefinition<::System::TypInfo::detail::CountNames( \
      #__VA_ARGS__)>                                                                               \
      RTL_ENUM_CONCAT(RtlEnum_, Enum) = ::System::TypInfo::DefineEnum<Enum>(                       \
          RTL_ENUM_CONCAT(RtlEnum_, Enum), UnitName "." #Enum,                                     \
          ::std::string_view(UnitName).size(), #__VA_ARGS__, [] {                                  \
            using enum Enum;                                                                       \
            return ::System::TypInfo::detail::ValuesOf<Enum>(__VA_ARGS__);                         \
          }());                                                                                    \
  constexpr ::System::PTypeInfo RtlTypeInfoOf(const Enum* /*tag*/) noexcept {                      \
    return &RTL_ENUM_CONCAT(RtlEnum_, Enum).Type;                                                  \
  }                                                                                                \
  static_assert(true, "RTL_ENUM ends with a semicolon")
