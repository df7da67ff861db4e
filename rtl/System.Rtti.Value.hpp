// System.Rtti's boxed value, TValue: a type record and a value of that type, the form in which
// arguments and results travel through a reflective call.
#pragma once

#include <type_traits>

#include "System.SysUtils.hpp"
#include "System.TypInfo.hpp"
#include "System.hpp"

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
template <class T, PTypeInfo Type, auto Member>
struct TValueBoxing;
template <class R, class Receiver, class Args, class Indices>
struct TInvokerOf;
}  // namespace detail

// A boxed value: a type record and a value of that type, held inside the TValue itself (boxing
// never allocates). Holds Integer, Int64, Boolean, Double, an object reference or a class
// reference; a default-constructed TValue is empty. An object is boxed with the type record of
// its own class. Trivially copyable, 16 bytes.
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
  template <class T>
  friend struct detail::TBoxing;
  template <class T, PTypeInfo Type, auto Member>
  friend struct detail::TValueBoxing;
  template <class R, class Receiver, class Args, class Indices>
  friend struct detail::TInvokerOf;

  // Only boxing and TryCast pair a type with a value, so a TValue always holds what it says.
  constexpr TValue(PTypeInfo type, detail::TValueData data) noexcept : type_(type), data_(data) {}

  // Raises EInvalidCast: this value was taken out as `expected`. Takes the value by its address,
  // so that a successful unboxing sets up nothing for it.
  [[noreturn, gnu::cold]] void RaiseUnboxed(PTypeInfo expected) const;

  // The value as T with no check. REQUIRES: the TValue holds T's type, or TryCast accepted it
  // for T's type.
  template <class T>
  T UncheckedAs() const noexcept {
    return detail::TBoxing<T>::Raw(data_);
  }

  PTypeInfo type_ = nullptr;
  detail::TValueData data_{};
};

// Returned in two registers, copied as two words.
static_assert(sizeof(TValue) == 16 && std::is_trivially_copyable_v<TValue>);

namespace detail {

template <class T, PTypeInfo Type, auto Member>
struct TValueBoxing {
  static TValue Box(T value) noexcept {
    TValueData data{};
    data.*Member = value;
    return TValue(Type, data);
  }
  static T Raw(const TValueData& data) noexcept { return data.*Member; }
  static T Unbox(const TValue& value) {
    if (value.TypeInfo() != Type) [[unlikely]]
      value.RaiseUnboxed(Type);
    return value.UncheckedAs<T>();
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
    return TValue(type, data);
  }
  static C* Raw(const TValueData& data) noexcept { return static_cast<C*>(data.Object); }
  static C* Unbox(const TValue& value) {
    TObject* object = value.AsObject();
    if (object != nullptr && value.TypeInfo() != TypInfo::TypeInfo<C*>() &&
        !object->InheritsFrom(ClassRef<C>)) [[unlikely]]
      value.RaiseUnboxed(TypInfo::TypeInfo<C*>());
    return static_cast<C*>(object);
  }
};

}  // namespace detail

}  // namespace System::Rtti
