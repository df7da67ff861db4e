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
template <class T>
struct TBoxing;  // how a C++ type goes in and out of a TValue; undefined for types not on record
struct TValueAccess;

// Where a TValue keeps its 64-bit value word: one 64-bit integer on a 64-bit target, two 32-bit
// halves on a 32-bit one. A plain integer rather than a union, which the compilers keep in
// registers where a union goes through memory; in halves on 32-bit x86, where a value of 32 bits
// or fewer is then its low half and a constant zero high half: held as one 64-bit integer, GCC
// turns a loop's boxed counter into a 64-bit counter, five instructions an iteration more in
// Foo's reflective loop.
template <std::size_t PointerSize = sizeof(void*)>
class TValueWord {
 public:
  constexpr TValueWord() noexcept = default;
  constexpr explicit TValueWord(std::uint64_t word) noexcept : word_(word) {}
  constexpr std::uint64_t Get() const noexcept { return word_; }

 private:
  std::uint64_t word_ = 0;
};
template <>
class TValueWord<4> {
 public:
  constexpr TValueWord() noexcept = default;
  constexpr explicit TValueWord(std::uint64_t word) noexcept
      : low_(static_cast<std::uint32_t>(word)), high_(static_cast<std::uint32_t>(word >> 32)) {}
  constexpr std::uint64_t Get() const noexcept { return std::uint64_t{high_} << 32 | low_; }

 private:
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};
}  // namespace detail

// A boxed value: a type record and a value of that type, held inside the TValue itself (boxing
// never allocates). Holds Integer, Int64, Boolean, Double, an object reference or a class
// reference; a default-constructed TValue is empty. An object is boxed with the type record of
// its own class. Trivially copyable: a type record's address and a 64-bit value word.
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
    return reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(bits_.Get()));
  }
  TClass AsClass() const {
    if (Kind() != TTypeKind::tkClassRef) [[unlikely]]
      RaiseUnboxed(&TypInfo::TClassType);
    return reinterpret_cast<TClass>(static_cast<std::uintptr_t>(bits_.Get()));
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

  constexpr TValue(PTypeInfo type, std::uint64_t bits) noexcept : type_(type), bits_(bits) {}

  // Raises EInvalidCast: this value was taken out as `expected`. Takes the value by its address,
  // so that a successful unboxing sets up nothing for it.
  [[noreturn, gnu::cold]] void RaiseUnboxed(PTypeInfo expected) const;

  PTypeInfo type_ = nullptr;
  // The value, in the low-order bytes of the word for one narrower than 64 bits (an Integer, a
  // Boolean as 0 or 1, a reference); every byte beyond it is zero, so that no bit of a TValue is
  // ever undefined, whichever way it is read.
  detail::TValueWord<> bits_;
};

// A TValue is the address of its type record and a 64-bit value word, nothing more: padding only
// where the word's alignment asks for it. So 16 bytes, two words, on the 64-bit targets (returned
// in two registers where the ABI returns such a struct so: x86-64 Linux, AArch64); 12 on 32-bit
// x86 Linux, which aligns a 64-bit integer in a struct to 4 bytes; 16 on 32-bit Windows, which
// aligns it to 8.
static_assert(sizeof(TValue) == (sizeof(std::uintptr_t) + alignof(std::uint64_t) - 1) /
                                        alignof(std::uint64_t) * alignof(std::uint64_t) +
                                    sizeof(std::uint64_t),
              "a TValue holds its type record's address and its value, and no other data");
static_assert(sizeof(void*) != 8 || sizeof(TValue) == 16, "on a 64-bit target, two words");
static_assert(std::is_trivially_copyable_v<TValue>, "a TValue is copied as plain memory");

namespace detail {

// The door through which the library pairs a type with a value: boxing, TryCast, and the
// invokers, which unbox checked arguments and box what a code entry returns.
struct TValueAccess {
  // A TValue of `type` holding the value word `bits`. REQUIRES: `bits` is a value of `type`, as
  // boxing makes it (TBoxing<T>::Bits).
  static constexpr TValue Make(PTypeInfo type, std::uint64_t bits) noexcept {
    return TValue(type, bits);
  }
  // The value word of `value`, as an invoker returns it.
  static std::uint64_t Bits(const TValue& value) noexcept { return value.bits_.Get(); }
  [[noreturn]] static void RaiseUnboxed(const TValue& value, PTypeInfo expected) {
    value.RaiseUnboxed(expected);
  }
  // The value as T with no check. REQUIRES: `value` holds T's type, or TryCast accepted it for
  // T's type.
  template <class T>
  static T Unchecked(const TValue& value) noexcept {
    return TBoxing<T>::Raw(value.bits_.Get());
  }
};

// How a plain value of T (an integer, a Boolean, a Double, a class reference) is held: T's bits
// in the low-order bytes of the word, zero beyond them.
template <class T, PTypeInfo Type>
struct TScalarBoxing {
  static std::uint64_t Bits(T value) noexcept {
    if constexpr (std::is_same_v<T, Boolean>) {
      return value ? 1 : 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<std::uintptr_t>(value);
    } else {
      static_assert(sizeof(T) == sizeof(std::uint64_t));
      return std::bit_cast<std::uint64_t>(value);
    }
  }
  static T Raw(std::uint64_t bits) noexcept {
    if constexpr (std::is_same_v<T, Boolean>) {
      return (bits & 1) != 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(static_cast<std::uintptr_t>(bits));
    } else {
      return std::bit_cast<T>(bits);
    }
  }
  static TValue Box(T value) noexcept { return TValueAccess::Make(Type, Bits(value)); }
  static T Unbox(const TValue& value) {
    if (value.TypeInfo() != Type) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, Type);
    return TValueAccess::Unchecked<T>(value);
  }
};

template <>
struct TBoxing<Integer> : TScalarBoxing<Integer, &TypInfo::IntegerType> {};
template <>
struct TBoxing<Int64> : TScalarBoxing<Int64, &TypInfo::Int64Type> {};
template <>
struct TBoxing<Boolean> : TScalarBoxing<Boolean, &TypInfo::BooleanType> {};
template <>
struct TBoxing<Double> : TScalarBoxing<Double, &TypInfo::DoubleType> {};
template <>
struct TBoxing<TClass> : TScalarBoxing<TClass, &TypInfo::TClassType> {};

template <OnRecord C>
struct TBoxing<C*> {
  static std::uint64_t Bits(C* value) noexcept {
    return reinterpret_cast<std::uintptr_t>(static_cast<TObject*>(value));
  }
  static C* Raw(std::uint64_t bits) noexcept {
    return static_cast<C*>(reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(bits)));
  }
  static TValue Box(C* value) noexcept {
    // an instance is boxed with its own class's record; nil and class-less instances with C's
    const PTypeInfo type = value != nullptr && value->ClassType() != nullptr
                               ? value->ClassInfo()
                               : TypInfo::TypeInfo<C*>();
    return TValueAccess::Make(type, Bits(value));
  }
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
