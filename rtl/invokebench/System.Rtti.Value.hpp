// System.Rtti's boxed value, TValue: a type record and a value of that type, the form in which
// arguments and results travel through a reflective call.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace System::Rtti {

using System::SysUtils::EInvalidCast;

namespace detail {
union TValueData {
  Integer Int32;
  Int64 Int64Value;
  Double Float;
  Boolean Bool;
  TObject* Object;
  TClass Class;
};

template <class T>
struct TBoxing;  // how a C++ type goes in and out of a TValue; undefined for types not on record
struct TValueAccess;
}  // namespace detail

// A boxed value: a type record and a value of that type, held inside the TValue itself (boxing
// never allocates). Holds Integer, Int64, Boolean, Double, an object reference or a class
// reference; a default-constructed TValue is empty. An object is boxed with the type record of
// its own class. Trivially copyable: a type record's address and an 8-byte value.
class TValue {
 public:
  constexpr TValue() noexcept = default;

  // Boxes `value` as T's type. T is Integer, Int64, Boolean, Double, TClass or a pointer to a
  // class on record.
  template <class T>
  static TValue From(T value) noexcept {
    return detail::TBoxing<T>::Box(value);
  }

  bool IsEmpty() const noexcept { return type_ == nullptr; }
  PTypeInfo TypeInfo() const noexcept { return type_; }
  TTypeKind Kind() const noexcept { return type_ != nullptr ? type_->Kind : TTypeKind::tkUnknown; }

  // Unboxing: each accessor takes the value out when the TValue holds exactly that type, and
  // raises EInvalidCast otherwise (an empty TValue included). Cast converts between types.
  Integer AsInteger() const { return AsType<Integer>(); }
  Int64 AsInt64() const { return AsType<Int64>(); }
  Boolean AsBoolean() const { return AsType<Boolean>(); }
  Double AsDouble() const { return AsType<Double>(); }
  TObject* AsObject() const {
    if (Kind() != TTypeKind::tkClass) [[unlikely]]
      RaiseUnboxed(&TObject::ClassDefinition.Type);
    return data_.Object;
  }
  TClass AsClass() const {
    if (Kind() != TTypeKind::tkClassRef) [[unlikely]]
      RaiseUnboxed(&TypInfo::TClassType);
    return data_.Class;
  }
  // The value as T: exactly T's type for values, and for object references any instance of T's
  // class or a descendant (or nil). Raises EInvalidCast otherwise.
  template <class T>
  T AsType() const {
    return detail::TBoxing<T>::Unbox(*this);
  }

  // Converts to `target`: the same type; Integer to Int64 or Double; Int64 to Integer when it is
  // in range, to Double when exact; an object (or nil) to any class it is an instance of; a
  // class reference (or nil) to any class-reference type it fits. False, with `out` untouched,
  // for every other pair and for an empty TValue.
  bool TryCast(PTypeInfo target, TValue& out) const noexcept;
  // As TryCast; raises EInvalidCast when the value does not fit.
  TValue Cast(PTypeInfo target) const;

 private:
  // The library's own code that pairs a type with a value (boxing, conversions, the invokers)
  // does so through this one door, so that a TValue always holds what it says.
  friend struct detail::TValueAccess;

  constexpr TValue(PTypeInfo type, detail::TValueData data) noexcept : type_(type), data_(data) {}

  // Raises EInvalidCast: this value was taken out as `expected`. Takes the value by its address,
  // so that a successful unboxing sets up nothing for it.
  [[noreturn, gnu::cold]] void RaiseUnboxed(PTypeInfo expected) const;

  PTypeInfo type_ = nullptr;
  detail::TValueData data_{};
};

// A TValue is the address of its type record and an 8-byte value, nothing more: padding only where
// the value's alignment asks for it. So 16 bytes, two words, on the 64-bit targets (returned in
// two registers where the ABI returns such a struct so: x86-64 Linux, AArch64); 12 on 32-bit x86
// Linux, which aligns an Int64 or Double in a struct to 4 bytes; 16 on 32-bit Windows, which
// aligns them to 8.
static_assert(sizeof(detail::TValueData) == 8, "the value part is one Int64 or Double wide");
static_assert(sizeof(TValue) == (sizeof(std::uintptr_t) + alignof(detail::TValueData) - 1) /
                                        alignof(detail::TValueData) * alignof(detail::TValueData) +
                                    sizeof(detail::TValueData),
              "a TValue holds its type record's address and its value, and no other data");
static_assert(sizeof(void*) != 8 || sizeof(TValue) == 16, "on a 64-bit target, two words");
static_assert(std::is_trivially_copyable_v<TValue>, "a TValue is copied as plain memory");

namespace detail {

// The door through which the library pairs a type with a value: boxing, TryCast, and the
// invokers, which unbox checked arguments and box what a code entry returns.
struct TValueAccess {
  static constexpr TValue Make(PTypeInfo type, TValueData data) noexcept {
    return TValue(type, data);
  }
  // The value part from the 64 bits that an invoker returns.
  static TValue FromBits(PTypeInfo type, std::uint64_t bits) noexcept {
    return TValue(type, std::bit_cast<TValueData>(bits));
  }
  // The 64 bits of the value part of `value` (T as in TValue::From), as an invoker returns them.
  static std::uint64_t Bits(const TValue& value) noexcept {
    return std::bit_cast<std::uint64_t>(value.data_);
  }
  static const TValueData& Data(const TValue& value) noexcept { return value.data_; }
  [[noreturn]] static void RaiseUnboxed(const TValue& value, PTypeInfo expected) {
    value.RaiseUnboxed(expected);
  }
  // The value as T with no check. REQUIRES: `value` holds T's type, or TryCast accepted it for
  // T's type.
  template <class T>
  static T Unchecked(const TValue& value) noexcept {
    return TBoxing<T>::Raw(value.data_);
  }
};

template <class T, PTypeInfo Type, auto Member>
struct TValueBoxing {
  static constexpr auto kMember = Member;

  static TValue Box(T value) noexcept {
    // only the member that holds the value is written: the bytes beyond a narrower value are
    // never read, and leaving them costs no store
    TValueData data;
    data.*Member = value;
    return TValueAccess::Make(Type, data);
  }
  // Read as bytes, not as the member: a word invoker's Boolean result arrives as an Integer's
  // bytes, 0 or 1 in the first.
  static T Raw(const TValueData& data) noexcept {
    static_assert(std::endian::native == std::endian::little,
                  "a value's first bytes are its low-order bytes");
    T value;
    // the bytes of the value itself, a class reference's too (not of what it points at)
    std::memcpy(&value, &data, sizeof value);  // NOLINT(bugprone-sizeof-expression)
    return value;
  }
  static T Unbox(const TValue& value) {
    if (value.TypeInfo() != Type) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, Type);
    return Raw(TValueAccess::Data(value));
  }
};

template <>
struct TBoxing<Integer> : TValueBoxing<Integer, &TypInfo::IntegerType, &TValueData::Int32> {};
template <>
struct TBoxing<Int64> : TValueBoxing<Int64, &TypInfo::Int64Type, &TValueData::Int64Value> {};
template <>
struct TBoxing<Boolean> : TValueBoxing<Boolean, &TypInfo::BooleanType, &TValueData::Bool> {};
template <>
struct TBoxing<Double> : TValueBoxing<Double, &TypInfo::DoubleType, &TValueData::Float> {};
template <>
struct TBoxing<TClass> : TValueBoxing<TClass, &TypInfo::TClassType, &TValueData::Class> {};

template <OnRecord C>
struct TBoxing<C*> {
  static TValue Box(C* value) noexcept {
    TValueData data{};
    data.Object = value;
    // an instance is boxed with its own class's record; nil and class-less instances with C's
    const PTypeInfo type = value != nullptr && value->ClassType() != nullptr
                               ? value->ClassInfo()
                               : TypInfo::TypeInfo<C*>();
    return TValueAccess::Make(type, data);
  }
  static C* Raw(const TValueData& data) noexcept { return static_cast<C*>(data.Object); }
  static C* Unbox(const TValue& value) {
    TObject* object = value.AsObject();
    if (object != nullptr && value.TypeInfo() != TypInfo::TypeInfo<C*>() &&
        !object->InheritsFrom(ClassRef<C>)) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, TypInfo::TypeInfo<C*>());
    return static_cast<C*>(object);
  }
};

}  // namespace detail

}  // namespace System::Rtti
