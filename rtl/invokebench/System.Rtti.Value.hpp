// System.Rtti's boxed value, TValue: a type record and a value of that type, the form in which
// arguments and results travel through a reflective call.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace System::Rtti {

using System::SysUtils::EInvalidCast;

class TValue;

namespace detail {

template <class T>
struct TBoxing;  // how a C++ type goes in and out of a TValue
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

// What a value of a managed type points at: a block counted by the TValues that share it, freed
// by the last of them. The counts are atomic, so that copies may be made and dropped on any
// thread.
struct TManagedBlock {
  std::atomic<std::size_t> Refs;
  void (*Destroy)(TManagedBlock* block) noexcept;
};
// A String's characters: Size bytes of UTF-8 and a NUL, right after the header.
struct TStringBlock : TManagedBlock {
  std::size_t Size;

  const char* Chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  std::string_view View() const noexcept { return {Chars(), Size}; }
};
// A block holding a copy of `text`, counted once; nullptr for empty text (an empty String holds
// no block). Throws std::bad_alloc.
TStringBlock* NewStringBlock(std::string_view text);
// Drops a reference to the block of a managed value's word (nullptr: none), freeing it with the
// last.
void ReleaseManaged(std::uint64_t word) noexcept;
inline void AddRefManaged(std::uint64_t word) noexcept {
  if (word != 0) {
    reinterpret_cast<TManagedBlock*>(static_cast<std::uintptr_t>(word))
        ->Refs.fetch_add(1, std::memory_order_relaxed);
  }
}
// The alignment that a record held in a block may ask for: the widest of the scalar types, which
// operator new gives on every target. Not std::max_align_t's: on 32-bit Windows the C library's
// headers and the compiler's own define it with 8 and 16 bytes, so that two sources of one program
// could see different offsets of one record in its block.
inline constexpr std::size_t kRecordAlign =
    std::max({alignof(std::uint64_t), alignof(double), alignof(long double), alignof(void*)});
// A record's value held in a block: the block's header, then the record, at kRecordOffset.
inline constexpr std::size_t kRecordOffset =
    (sizeof(TManagedBlock) + kRecordAlign - 1) / kRecordAlign * kRecordAlign;
inline const void* RecordIn(const TManagedBlock* block) noexcept {
  return reinterpret_cast<const std::byte*>(block) + kRecordOffset;
}
inline void* RecordIn(TManagedBlock* block) noexcept {
  return reinterpret_cast<std::byte*>(block) + kRecordOffset;
}

// Whether values of `type` hold a managed block: a String, or a record not held inline.
constexpr bool IsManaged(PTypeInfo type) noexcept {
  return type != nullptr && (type->Kind == TTypeKind::tkString ||
                             (type->Kind == TTypeKind::tkRecord && type->TypeData != nullptr &&
                              !type->TypeData->RecordInline));
}

}  // namespace detail

// A boxed value: a type record and a value of that type. Holds a value of every kind the library
// puts on record (see TypInfo::TypeInfo): numbers, characters, Booleans, enumerations, references
// and class references inside itself, so that boxing one never allocates; a String as a counted,
// immutable block of its characters, which copies share: copying such a TValue copies no
// character and allocates nothing, and the last copy frees the block. A default-constructed
// TValue is empty. An object is boxed with the type record of its own class.
class TValue {
 public:
  constexpr TValue() noexcept = default;
  TValue(const TValue& other) noexcept : type_(other.type_), bits_(other.bits_) {
    if (IsManagedWord(type_)) [[unlikely]]
      detail::AddRefManaged(bits_.Get());
  }
  TValue(TValue&& other) noexcept : type_(other.type_), bits_(other.bits_) { other.type_ = 0; }
  TValue& operator=(const TValue& other) noexcept { return *this = TValue(other); }
  // Checks the value it replaces before it takes the new one: a test of one bit of that value
  // (two instructions) is all an assignment over a value that owns nothing costs beyond its copy.
  // Over one that does, Replace stores the new value and then releases the old block, out of
  // line: with the two paths' stores inline, GCC kept the new value's constant high half (a word
  // result's) in a stack slot for both on 32-bit x86, two instructions in Foo's loop. (A
  // self-move finds its own bit cleared, and keeps its value.)
  TValue& operator=(TValue&& other) noexcept {
    const std::uintptr_t type = other.type_;
    const detail::TValueWord<> bits = other.bits_;
    other.type_ = 0;
    if (IsManagedWord(type_)) [[unlikely]]
      return Replace(type, bits);
    type_ = type;
    bits_ = bits;
    return *this;
  }
  ~TValue() { Drop(); }

  // Boxes `value` as T's type (TypInfo::TypeInfo<T>()): a number, a character, a Boolean, an
  // enumeration on record, a class reference, an object (boxed with its own class's record), or
  // text (std::string, std::string_view or a NUL-terminated const char*, nullptr for empty), which
  // is copied into a block of its own, the one allocation of the boxing.
  template <class T>
  static TValue From(const T& value) noexcept(!detail::TBoxing<std::decay_t<const T>>::kManaged) {
    return detail::TBoxing<std::decay_t<const T>>::Box(value);
  }
  // The value of ordinal type `type` (an integer, a character, an enumeration, Boolean) whose
  // ordinal is `ordinal`. Raises EInvalidCast when the type is not ordinal or its values do not
  // reach the ordinal.
  static TValue FromOrdinal(PTypeInfo type, Int64 ordinal);

  bool IsEmpty() const noexcept { return type_ == 0; }
  PTypeInfo TypeInfo() const noexcept { return reinterpret_cast<PTypeInfo>(type_ & ~kManaged); }
  TTypeKind Kind() const noexcept { return IsEmpty() ? TTypeKind::tkUnknown : TypeInfo()->Kind; }

  // Unboxing: each accessor takes the value out when the TValue holds exactly that type, and
  // raises EInvalidCast otherwise (an empty TValue included). Cast converts between types.
  Integer AsInteger() const { return AsType<Integer>(); }
  Int64 AsInt64() const { return AsType<Int64>(); }
  Boolean AsBoolean() const { return AsType<Boolean>(); }
  Double AsDouble() const { return AsType<Double>(); }
  std::string AsString() const { return AsType<std::string>(); }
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
  // The ordinal of a value of ordinal type: an integer's value, a character's code, an
  // enumeration's ordinal (a Boolean's 0 or 1). Raises EInvalidCast for any other type and for
  // a UInt64 beyond Int64's range.
  Int64 AsOrdinal() const;
  // The value as T, T as in From: exactly T's type for values (std::string_view: a view of the
  // characters, valid while a TValue holds them), and for object references any instance of T's
  // class or a descendant (or nil). Raises EInvalidCast otherwise.
  template <class T>
  T AsType() const {
    return detail::TBoxing<T>::Unbox(*this);
  }

  // The value as text: numbers in decimal (floating point in the shortest form that reads back
  // as the same value), characters and strings as they are (a UTF-16 code unit in UTF-8, a lone
  // surrogate as U+FFFD), an enumeration's value by its name (its ordinal where it has none), an
  // object or a class reference as its class's name, nil as "nil", an empty TValue as "(empty)".
  std::string ToString() const;

  // Converts to `target`, by the rules of docs/values.md: the same type; an integer to any integer
  // type that holds its value, and to floating point when exact; Single to Double, and Double to
  // Single when exact; AnsiChar to Char for ASCII; an object (or nil) to any class it is an
  // instance of; a class reference (or nil) to any class-reference type it fits. Never between
  // text and numbers, nor between an enumeration and anything else. False, with `out` untouched,
  // for every other pair and for an empty TValue.
  bool TryCast(PTypeInfo target, TValue& out) const noexcept;
  // As TryCast; raises EInvalidCast when the value does not fit.
  TValue Cast(PTypeInfo target) const;

 private:
  // The library's own code that pairs a type with a value (boxing, conversions, the invokers)
  // does so through this one door, so that a TValue always holds what it says.
  friend struct detail::TValueAccess;

  // The low bit of the type word: the value holds a managed block. A type record is aligned to
  // more than a byte, so the bit is free; kept beside the record's address, it spares an
  // assignment a load of the record to learn whether the value it replaces owns anything.
  static constexpr std::uintptr_t kManaged = 1;
  static_assert(alignof(TTypeInfo) > kManaged);

  static constexpr bool IsManagedWord(std::uintptr_t type) noexcept {
    return (type & kManaged) != 0;
  }
  TValue(std::uintptr_t type, std::uint64_t bits) noexcept : type_(type), bits_(bits) {}
  // Takes `type` and `bits` in place of a value that holds a managed block, which it then
  // releases: out of line, so that an assignment's likely path holds its stores alone.
  [[gnu::noinline]] TValue& Replace(std::uintptr_t type, detail::TValueWord<> bits) noexcept {
    const std::uint64_t replaced = bits_.Get();
    type_ = type;
    bits_ = bits;
    detail::ReleaseManaged(replaced);
    return *this;
  }
  // Drops what the value owns, if anything, and leaves it empty.
  void Drop() noexcept {
    if (IsManagedWord(type_)) [[unlikely]] {
      detail::ReleaseManaged(bits_.Get());
      type_ = 0;
    }
  }

  // Raises EInvalidCast: this value was taken out as `expected`. Takes the value by its address,
  // so that a successful unboxing sets up nothing for it.
  [[noreturn, gnu::cold]] void RaiseUnboxed(PTypeInfo expected) const;

  // The type record's address, with kManaged set for a value that holds a managed block.
  std::uintptr_t type_ = 0;
  // The value in the low-order bytes of the word for one narrower than 64 bits (an Integer, a
  // Boolean as 0 or 1, a reference, a String's block), zero beyond: no bit of a TValue is ever
  // undefined, whichever way it is read.
  detail::TValueWord<> bits_;
};

// A TValue is its type word and its 64-bit value word, nothing more: 16 bytes, two words, on the
// 64-bit targets; 12 on the 32-bit ones, whose value word is two halves of 4 bytes each.
static_assert(sizeof(TValue) == sizeof(std::uintptr_t) + sizeof(std::uint64_t),
              "a TValue holds its type record's address and its value, and no other data");
static_assert(sizeof(void*) != 8 || sizeof(TValue) == 16, "on a 64-bit target, two words");

namespace detail {

// A TValue's two words as plain data, which a function returns in registers where a TValue, which
// is not trivially copyable, would come back through memory. Owns what the TValue would.
struct TRawValue {
  std::uintptr_t Type;
  TValueWord<> Bits;
};

// The door through which the library pairs a type with a value: boxing, TryCast, and the
// invokers, which unbox checked arguments and box what a code entry returns.
struct TValueAccess {
  // The type word of values of `type`, as a TValue holds it: its address, with the bit of a
  // managed type.
  static std::uintptr_t TypeWord(PTypeInfo type) noexcept {
    return reinterpret_cast<std::uintptr_t>(type) | (IsManaged(type) ? TValue::kManaged : 0);
  }
  static std::uintptr_t TypeWord(const TValue& value) noexcept { return value.type_; }
  // The type word of T's values (T as in TValue::From), as a constant.
  template <class T>
  static std::uintptr_t TypeWordOf() noexcept {
    return reinterpret_cast<std::uintptr_t>(TBoxing<T>::kType) |
           (TBoxing<T>::kManaged ? TValue::kManaged : 0);
  }
  // A TValue of the type word `type` holding the value word `bits`, whose reference (for a
  // managed type) it takes over. REQUIRES: `bits` is a value of that type, as boxing makes it.
  static TValue Make(std::uintptr_t type, std::uint64_t bits) noexcept {
    return TValue(type, bits);
  }
  static TValue Make(PTypeInfo type, std::uint64_t bits) noexcept {
    return TValue(TypeWord(type), bits);
  }
  static TValue Make(TRawValue raw) noexcept { return TValue(raw.Type, raw.Bits.Get()); }
  // The words of `value`, with what it owns; `value` is left empty.
  static TRawValue Take(TValue& value) noexcept {
    const TRawValue raw{value.type_, value.bits_};
    value.type_ = 0;
    return raw;
  }
  // The value word of `value`, as an invoker returns it.
  static std::uint64_t Bits(const TValue& value) noexcept { return value.bits_.Get(); }
  // Takes the value word out of `value`, with its reference, and leaves `value` empty.
  static std::uint64_t Release(TValue& value) noexcept {
    value.type_ = 0;
    return value.bits_.Get();
  }
  [[noreturn]] static void RaiseUnboxed(const TValue& value, PTypeInfo expected) {
    value.RaiseUnboxed(expected);
  }
  // The value as T with no check. REQUIRES: `value` holds T's type, or TryCast accepted it for
  // T's type.
  template <class T>
  static T Unchecked(const TValue& value) {
    return TBoxing<T>::Raw(value.bits_.Get());
  }
  // The record that `value` holds, as its fields' accessors read it: in its block, or the value
  // word itself for a record held inline (which the accessors copy out before they read it).
  // REQUIRES: `value` holds a record.
  static const void* RecordOf(const TValue& value) noexcept {
    if (TValue::IsManagedWord(value.type_)) {
      return RecordIn(
          reinterpret_cast<const TManagedBlock*>(static_cast<std::uintptr_t>(value.bits_.Get())));
    }
    return &value.bits_;
  }
  // As RecordOf, for writing: a block that other TValues share is copied first, so that the
  // write changes this value alone. Throws what the copy throws.
  static void* WritableRecordOf(TValue& value);
};

// How a plain value of T (an integer, a character, a Boolean, an enumeration, a floating-point
// number, a class reference) is held: T's bits in the low-order bytes of the word, zero beyond.
template <class T>
struct TScalarBoxing {
  static constexpr bool kManaged = false;
  static constexpr PTypeInfo kType = TypInfo::TypeInfo<T>();
  // false for a type that cannot be put on record, which TypeInfo has stopped the compilation at
  static constexpr bool kBoxable = TypInfo::Recordable<T>;

  // An integer's bits in the low-order bytes, zero beyond: zero-extended whatever its signedness.
  template <class TInteger>
  static constexpr std::uint64_t Widen(TInteger value) noexcept {
    return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<TInteger>>(value));
  }
  static constexpr std::uint64_t Bits(T value) noexcept {
    if constexpr (!kBoxable) {
      return 0;
    } else if constexpr (std::is_same_v<T, Boolean>) {
      return value ? 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
      return Widen(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, char>) {
      return static_cast<unsigned char>(value);  // a byte of text, whatever char's signedness
    } else if constexpr (std::is_integral_v<T>) {
      return Widen(value);
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<std::uintptr_t>(value);
    } else if constexpr (sizeof(T) == 4) {
      return std::bit_cast<std::uint32_t>(value);
    } else {
      return std::bit_cast<std::uint64_t>(value);
    }
  }
  static T Raw(std::uint64_t bits) noexcept {
    if constexpr (!kBoxable) {
      return T();
    } else if constexpr (std::is_same_v<T, Boolean>) {
      return (bits & 1) != 0;
    } else if constexpr (std::is_enum_v<T>) {
      using TUnderlying = std::underlying_type_t<T>;
      return static_cast<T>(
          static_cast<TUnderlying>(static_cast<std::make_unsigned_t<TUnderlying>>(bits)));
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(static_cast<std::uintptr_t>(bits));
    } else if constexpr (sizeof(T) == 4) {
      return std::bit_cast<T>(static_cast<std::uint32_t>(bits));
    } else {
      return std::bit_cast<T>(bits);
    }
  }
  static TValue Box(T value) noexcept {
    return TValueAccess::Make(reinterpret_cast<std::uintptr_t>(kType), Bits(value));
  }
  static T Unbox(const TValue& value) {
    if (TValueAccess::TypeWord(value) != reinterpret_cast<std::uintptr_t>(kType)) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, kType);
    return TValueAccess::Unchecked<T>(value);
  }
};

// Text: held as a String's block, made from std::string, std::string_view or const char*.
template <class T>
struct TStringBoxing {
  static constexpr bool kManaged = true;
  static constexpr PTypeInfo kType = &TypInfo::StringType;

  static std::string_view ViewOf(const T& value) noexcept {
    if constexpr (std::is_pointer_v<T>) {
      return value != nullptr ? std::string_view(value) : std::string_view();
    } else {
      return value;
    }
  }
  // A new block of the text, counted once.
  static std::uint64_t Bits(const T& value) {
    return reinterpret_cast<std::uintptr_t>(NewStringBlock(ViewOf(value)));
  }
  static std::string_view View(std::uint64_t bits) noexcept {
    const auto* block = reinterpret_cast<const TStringBlock*>(static_cast<std::uintptr_t>(bits));
    return block != nullptr ? block->View() : std::string_view();
  }
  static T Raw(std::uint64_t bits) {
    if constexpr (std::is_pointer_v<T>) {
      return nullptr;  // no parameter takes one (TParam says so), and Unbox refuses it
    } else {
      return T(View(bits));
    }
  }
  static TValue Box(const T& value) { return TValueAccess::Make(kType, Bits(value)); }
  static T Unbox(const TValue& value) {
    static_assert(!std::is_pointer_v<T>, "a String is taken out as std::string or a view of it");
    if (value.TypeInfo() != kType) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, kType);
    return TValueAccess::Unchecked<T>(value);
  }
};

// How a record is read, written and copied. A field's or a property's reader gives the member's
// value of the instance or record at `object` (ignored for a class field) as the words of a
// TValue, which the caller takes over; its writer sets the member from `value`, which holds
// exactly the member's type (the caller has converted it).
using TMemberReader = TRawValue (*)(const void* object);
using TMemberWriter = void (*)(void* object, const TValue& value);
// What a record's type record points at (TTypeData::RecordOps): the copy of a record at `from`
// into a new block, counted once, for a record not held inline.
struct TRecordOps {
  TManagedBlock* (*CopyToBlock)(const void* from);
};

// A record is held inline, in the value word, when it is plain bytes that fit there.
template <class R>
inline constexpr bool kRecordInline = std::is_trivially_copyable_v<R> &&
                                      sizeof(R) <= sizeof(std::uint64_t);

template <class R>
void DestroyRecordBlock(TManagedBlock* block) noexcept {
  static_cast<R*>(RecordIn(block))->~R();
  ::operator delete(block);
}
template <class R>
TManagedBlock* CopyRecordToBlock(const void* from) {
  static_assert(alignof(R) <= kRecordAlign, "an over-aligned record is not boxed");
  void* const memory = ::operator new(kRecordOffset + sizeof(R));
  auto* const block = ::new (memory) TManagedBlock{{1}, &DestroyRecordBlock<R>};
  try {
    ::new (RecordIn(block)) R(*static_cast<const R*>(from));
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
  return block;
}
template <class R>
inline constexpr TRecordOps kRecordOps{&CopyRecordToBlock<R>};

// A record on record (RTL_RECORD): held inline when kRecordInline, else as a block of its own,
// copied into it at boxing (the one allocation), which copies of the TValue share.
template <class R>
struct TRecordBoxing {
  static constexpr bool kInline = kRecordInline<R>;
  static constexpr bool kManaged = !kInline;
  static constexpr PTypeInfo kType = TypInfo::TypeInfo<R>();

  static std::uint64_t Bits(const R& value) noexcept(kInline) {
    if constexpr (kInline) {
      std::uint64_t word = 0;
      std::memcpy(&word, &value, sizeof(R));
      return word;
    } else {
      return reinterpret_cast<std::uintptr_t>(CopyRecordToBlock<R>(&value));
    }
  }
  static R Raw(std::uint64_t bits) {
    if constexpr (kInline) {
      unsigned char bytes[sizeof(R)];
      std::memcpy(bytes, &bits, sizeof(R));
      return std::bit_cast<R>(bytes);
    } else {
      const auto* const block =
          reinterpret_cast<const TManagedBlock*>(static_cast<std::uintptr_t>(bits));
      return *std::launder(static_cast<const R*>(RecordIn(block)));
    }
  }
  static TValue Box(const R& value) noexcept(kInline) {
    return TValueAccess::Make(TValueAccess::TypeWordOf<R>(), Bits(value));
  }
  static R Unbox(const TValue& value) {
    if (value.TypeInfo() != kType) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, kType);
    return TValueAccess::Unchecked<R>(value);
  }
};

// Every type TypInfo::TypeInfo knows but those below is a plain value. Any other stops the
// compilation in TypeInfo, with the message that names the types that can be put on record.
template <class T>
struct TBoxing : TScalarBoxing<T> {};

template <>
struct TBoxing<std::string> : TStringBoxing<std::string> {};
template <>
struct TBoxing<std::string_view> : TStringBoxing<std::string_view> {};
template <>
struct TBoxing<const char*> : TStringBoxing<const char*> {};
template <>
struct TBoxing<char*> : TStringBoxing<char*> {};

template <TypInfo::RecordOnRecord R>
struct TBoxing<R> : TRecordBoxing<R> {};

// An object reference: the address of the instance's TObject, which need not be the instance's
// own address (a class with virtual functions keeps its table first), so the pointer is converted
// each way, never reinterpreted. C may be const.
template <class C>
requires OnRecord<std::remove_cv_t<C>>
struct TBoxing<C*> {
  static constexpr bool kManaged = false;
  static constexpr PTypeInfo kType = TypInfo::TypeInfo<C*>();

  static std::uint64_t Bits(C* value) noexcept {
    return reinterpret_cast<std::uintptr_t>(static_cast<const TObject*>(value));
  }
  static C* Raw(std::uint64_t bits) noexcept {
    return static_cast<C*>(reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(bits)));
  }
  static TValue Box(C* value) noexcept {
    // an instance is boxed with its own class's record; nil and class-less instances with C's
    const PTypeInfo type =
        value != nullptr && value->ClassType() != nullptr ? value->ClassInfo() : kType;
    return TValueAccess::Make(reinterpret_cast<std::uintptr_t>(type), Bits(value));
  }
  static C* Unbox(const TValue& value) {
    TObject* object = value.AsObject();
    if (object != nullptr && value.TypeInfo() != kType &&
        !object->InheritsFrom(ClassRef<std::remove_cv_t<C>>)) [[unlikely]]
      TValueAccess::RaiseUnboxed(value, kType);
    return static_cast<C*>(object);
  }
};

}  // namespace detail

}  // namespace System::Rtti
