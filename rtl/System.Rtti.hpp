// System.Rtti: the reflection facility. Boxed values (TValue), the reflection context that finds
// types and methods by name, the checked generic Invoke, and the templates that put a class and
// its methods on record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "System.SysUtils.hpp"
#include "System.TypInfo.hpp"
#include "System.hpp"

namespace System::Rtti {

using System::SysUtils::EInvalidCast;
using TypInfo::TMethodRecord;

// An Invoke whose arguments do not fit the method's parameter list.
class EInvocationError : public SysUtils::Exception {
 public:
  using Exception::Exception;
};

// A reflection record was used that a lookup did not find ("Type not found", "Method not found").
class ENotFound : public SysUtils::Exception {
 public:
  using Exception::Exception;
};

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
      SysUtils::RaiseInvalidCast();
    return data_.Object;
  }
  TClass AsClass() const {
    if (Kind() != TTypeKind::tkClassRef) [[unlikely]]
      SysUtils::RaiseInvalidCast();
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
      SysUtils::RaiseInvalidCast();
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
      SysUtils::RaiseInvalidCast();
    return static_cast<C*>(object);
  }
};

}  // namespace detail

class TRttiType;
class TRttiInstanceType;
class TRttiMethod;
class TRttiPool;

// Only the reflection facility builds its objects: their constructors take this key.
class TRttiKey {
  friend class TRttiPool;
  TRttiKey() = default;
};

namespace detail {
[[noreturn]] void RaiseTypeNotFound();
[[noreturn]] void RaiseMethodNotFound();
}  // namespace detail

// The result of a lookup: the record found, or none. Using an empty result through -> or *
// raises ENotFound, so a failed lookup never reaches undefined behaviour.
template <class T>
class TLookup {
 public:
  constexpr TLookup() noexcept = default;
  // implicit: a lookup yields its record, or nullptr for none
  constexpr TLookup(T* record) noexcept : record_(record) {}

  T* operator->() const { return &**this; }
  T& operator*() const {
    if (record_ == nullptr) [[unlikely]] {
      if constexpr (std::is_same_v<std::remove_const_t<T>, TRttiMethod>) {
        detail::RaiseMethodNotFound();
      } else {
        detail::RaiseTypeNotFound();
      }
    }
    return *record_;
  }
  explicit operator bool() const noexcept { return record_ != nullptr; }
  // The record, or nullptr when the lookup found none.
  T* Get() const noexcept { return record_; }

 private:
  T* record_ = nullptr;
};

namespace detail {

// What every call of a method reads, together: built once from its record.
struct TCallSite {
  TypInfo::TInvoker InstanceInvoker;  // called with an instance
  TypInfo::TInvoker ClassInvoker;     // called with a class reference
  std::size_t ParamCount;
  const PTypeInfo* ParamTypes;
  TClass Owner;       // the class whose records hold the method
  CodePointer Entry;  // the code entry, as CodeAddress yields it
};

[[noreturn]] void RaiseParameterCountMismatch();
// Raises EInvalidCast unless `cls` is `owner` or descends from it; a nil class never fits.
void CheckReceiver(TClass cls, TClass owner);
// Converts each argument to its parameter's type into `out`; raises EInvalidCast at the first
// that does not fit. REQUIRES: args.size() == site.ParamCount.
void ConvertArguments(const TCallSite& site, std::span<const TValue> args, TValue* out);
// The invoker for a receiver of the wrong kind (a class reference for a method, an instance for
// a constructor): checks the count like every call, then raises EInvalidCast.
TValue RejectReceiver(TypInfo::TInvokeSelf self, std::span<const TValue> args,
                      const TCallSite& site);

}  // namespace detail

// A parameter of a method.
class TRttiParameter {
 public:
  TRttiParameter(TRttiKey /*key*/, std::string_view name, const TRttiType* type) noexcept
      : name_(name), type_(type) {}
  std::string_view Name() const noexcept { return name_; }
  const TRttiType* ParamType() const noexcept { return type_; }

 private:
  std::string_view name_;
  const TRttiType* type_;
};

// A type on record. Owned by the reflection facility; valid for the rest of the run.
class TRttiType {
 public:
  // `qualifiedName` is held by the facility for as long as the type.
  TRttiType(TRttiKey /*key*/, PTypeInfo handle, std::string_view qualifiedName) noexcept
      : handle_(handle), qualifiedName_(qualifiedName) {}
  TRttiType(const TRttiType&) = delete;
  TRttiType& operator=(const TRttiType&) = delete;
  virtual ~TRttiType() = default;

  PTypeInfo Handle() const noexcept { return handle_; }
  std::string_view Name() const noexcept { return handle_->Name; }
  // The unit's name, a full stop and the type's name: "CoolUnit.TCoolClass".
  std::string_view QualifiedName() const noexcept { return qualifiedName_; }
  TTypeKind TypeKind() const noexcept { return handle_->Kind; }
  bool IsInstance() const noexcept { return TypeKind() == TTypeKind::tkClass; }
  // This type seen as a class. Raises EInvalidCast when it is not one.
  const TRttiInstanceType* AsInstance() const;
  // The first method named `name`, letter case of A to Z ignored: the class's own methods in
  // recorded order, then each ancestor's, nearest first. None for a type that is not a class.
  TLookup<const TRttiMethod> GetMethod(std::string_view name) const noexcept;
  // All methods in that order, own and inherited (the list that GetMethod searches).
  std::vector<const TRttiMethod*> GetMethods() const;

 private:
  PTypeInfo handle_;
  std::string_view qualifiedName_;
};

namespace detail {
// A slot of a class's table of method names: the first method of the class's search order that
// answers to one name (letter case of A to Z ignored).
struct TMethodSlot {
  std::uint32_t Tag;     // high bits of the hash of the case-folded name
  std::uint32_t Method;  // index into the facility's array of methods; kNoMethod: empty
};
inline constexpr std::uint32_t kNoMethod = 0xFFFFFFFFU;
}  // namespace detail

// A class on record.
class TRttiInstanceType : public TRttiType {
 public:
  using TRttiType::TRttiType;
  ~TRttiInstanceType() override;

  TClass MetaclassType() const noexcept { return Handle()->ClassType; }
  // The parent class; nullptr for TObject.
  const TRttiInstanceType* BaseType() const noexcept { return base_; }
  std::string_view DeclaringUnitName() const noexcept { return Handle()->UnitName; }
  // The class's own methods, in recorded order.
  std::span<const TRttiMethod> GetDeclaredMethods() const noexcept;

 private:
  friend class TRttiPool;

  const TRttiInstanceType* base_ = nullptr;
  std::span<const TRttiMethod> methods_;
  // Every name the class answers to, own and inherited, in an open-addressing table of
  // methodMask_ + 1 slots, at most half full; a slot's Method indexes allMethods_.
  const detail::TMethodSlot* methodSlots_ = nullptr;
  const TRttiMethod* allMethods_ = nullptr;
  std::size_t methodMask_ = 0;
};

// A method on record. Owned by the reflection facility; valid for the rest of the run.
class TRttiMethod {
 public:
  // `parameters` points at the record's ParamCount parameters, held by the facility.
  TRttiMethod(TRttiKey key, const TMethodRecord& record, const TRttiInstanceType& parent,
              const TRttiType* returnType, const TRttiParameter* parameters) noexcept;

  std::string_view Name() const noexcept { return record_->Name; }
  TypInfo::TMethodKind MethodKind() const noexcept { return record_->Kind; }
  TypInfo::TCallConv CallingConvention() const noexcept { return record_->CallConv; }
  TypInfo::TDispatchKind DispatchKind() const noexcept { return record_->Dispatch; }
  TypInfo::TMemberVisibility Visibility() const noexcept { return record_->Visibility; }
  bool IsConstructor() const noexcept {
    return record_->Kind == TypInfo::TMethodKind::mkConstructor;
  }
  // The class whose records hold this method.
  const TRttiInstanceType* Parent() const noexcept { return parent_; }
  // The result type; nullptr for a procedure.
  const TRttiType* ReturnType() const noexcept { return returnType_; }
  // The parameters, in order, without the receiver.
  std::span<const TRttiParameter> GetParameters() const noexcept {
    return {parameters_, site_.ParamCount};
  }
  // The entry of the method's code: for a method, a plain function (TObject*, arguments...);
  // for a constructor, (TClass, arguments...) returning the new instance. Cast it to that type.
  CodePointer CodeAddress() const noexcept { return site_.Entry; }
  const TMethodRecord* Handle() const noexcept { return record_; }

  // The generic call. Checks, in this order: the argument count against the parameters
  // (EInvocationError, "Parameter count mismatch"); the receiver: an instance of the method's
  // class or a descendant for a method, a class reference to that class or a descendant for a
  // constructor (EInvalidCast otherwise, a nil receiver included); each argument against its
  // parameter's type, converting it where TValue::TryCast allows (EInvalidCast where it does
  // not). Then calls the code entry and returns the result boxed as the result type (empty for
  // a procedure). Allocates nothing of its own.
  TValue Invoke(TObject* instance, std::span<const TValue> args) const {
    return site_.InstanceInvoker(TypInfo::TInvokeSelf{.Instance = instance}, args, site_);
  }
  TValue Invoke(TClass classRef, std::span<const TValue> args) const {
    return site_.ClassInvoker(TypInfo::TInvokeSelf{.Class = classRef}, args, site_);
  }
  // The receiver boxed: an object for a method, a class reference for a constructor.
  TValue Invoke(const TValue& receiver, std::span<const TValue> args) const;

  TValue Invoke(TObject* instance, std::initializer_list<TValue> args) const {
    return Invoke(instance, std::span<const TValue>(args.begin(), args.size()));
  }
  TValue Invoke(TClass classRef, std::initializer_list<TValue> args) const {
    return Invoke(classRef, std::span<const TValue>(args.begin(), args.size()));
  }

 private:
  detail::TCallSite site_;
  const TMethodRecord* record_;
  const TRttiInstanceType* parent_;
  const TRttiType* returnType_;
  const TRttiParameter* parameters_;
};

inline std::span<const TRttiMethod> TRttiInstanceType::GetDeclaredMethods() const noexcept {
  return methods_;
}

// The reflection context: the way in to the records. Cheap to create and copy; all contexts
// share one index of the recorded program's types, built on first use (safely when several
// threads ask at once). REQUIRES: the program has been started (SysInit), so that its modules
// are on record.
class TRttiContext {
 public:
  static TRttiContext Create() noexcept { return {}; }
  void Free() noexcept {}

  // The type whose qualified name is exactly `qualifiedName`, letter case included; or none.
  TLookup<const TRttiType> FindType(std::string_view qualifiedName) const;
  // The type of a type record; none for a type that is not on record.
  TLookup<const TRttiType> GetType(PTypeInfo handle) const;
  // Every type on record, in qualified-name order.
  std::vector<const TRttiType*> GetTypes() const;
};

// --- putting classes and methods on record -------------------------------------------------

namespace detail {

inline constexpr std::size_t kMaxParams = 32;

template <class... A>
inline constexpr std::array<PTypeInfo, sizeof...(A)> kParamTypes{TypInfo::TypeInfo<A>()...};

template <class R>
constexpr PTypeInfo ResultTypeOf() noexcept {
  if constexpr (std::is_void_v<R>) {
    return nullptr;
  } else {
    return TypInfo::TypeInfo<R>();
  }
}

template <class F>
CodePointer EraseCode(const void* code) noexcept {
  // a round trip: TInvokerOf casts the entry back to F before calling it
  return reinterpret_cast<CodePointer>(*static_cast<const F*>(code));
}

// The generic call for one signature. One invoker serves every method of its signature, whose
// records hold this signature's parameter count and types (TRecordMaker puts them there), so the
// count and the argument types are checked against the signature's constants; the receiver's
// class is checked against the call site's. Only the unboxing of checked arguments and the
// boxing of the result are typed.
template <class R, class Receiver, class... A, std::size_t... I>
struct TInvokerOf<R, Receiver, void(A...), std::index_sequence<I...>> {
  using TEntry = R (*)(Receiver, A...);

  static TValue Invoke(TypInfo::TInvokeSelf self, std::span<const TValue> args,
                       const TCallSite& site) {
    if (args.size() != sizeof...(A)) [[unlikely]]
      RaiseParameterCountMismatch();
    const Receiver receiver = ReceiverOf(self);
    // the fast path: the receiver of exactly the method's class, every argument of exactly its
    // parameter's type; all else (descendants, conversions, errors) goes the slow path
    if (ClassOf(receiver) != site.Owner || (... || (args[I].TypeInfo() != kParamTypes<A...>[I])))
        [[unlikely]]
      return InvokeSlow(receiver, args.data(), site);
    return Call(site, receiver, args.data());
  }

 private:
  static Receiver ReceiverOf(TypInfo::TInvokeSelf self) noexcept {
    if constexpr (std::is_same_v<Receiver, TClass>) {
      return self.Class;
    } else {
      return self.Instance;
    }
  }
  static TClass ClassOf(Receiver receiver) noexcept {
    if constexpr (std::is_same_v<Receiver, TClass>) {
      return receiver;
    } else {
      return receiver != nullptr ? receiver->ClassType() : nullptr;
    }
  }

  static TValue Call(const TCallSite& site, Receiver receiver, const TValue* args) {
    const auto entry = reinterpret_cast<TEntry>(site.Entry);
    if constexpr (std::is_void_v<R>) {
      entry(receiver, args[I].template UncheckedAs<A>()...);
      return TValue();
    } else {
      // boxed as TypeInfo<R>(), which MakeRecord put on record as the result type
      return TValue::From<R>(entry(receiver, args[I].template UncheckedAs<A>()...));
    }
  }

  // REQUIRES: the argument count has been checked.
  [[gnu::noinline]] static TValue InvokeSlow(Receiver receiver, const TValue* args,
                                             const TCallSite& site) {
    CheckReceiver(ClassOf(receiver), site.Owner);
    std::array<TValue, sizeof...(A)> converted;
    ConvertArguments(site, std::span<const TValue>(args, sizeof...(A)), converted.data());
    return Call(site, receiver, converted.data());
  }
};

template <class M>
struct TMemberTraits;
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...)> {
  using TClassType = C;
  using TResult = R;
  using TArgs = void(A...);
};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) const> : TMemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) noexcept> : TMemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) const noexcept> : TMemberTraits<R (C::*)(A...)> {};

// The code entry of member function M: the plain-function form of the member-function calling
// convention, (instance, arguments...). Named after M, so that profilers show which method runs.
template <auto M, class C, class R, class... A>
R MethodEntry(TObject* self, A... args) {
  return (static_cast<C*>(self)->*M)(args...);
}

template <auto M, class Args = typename TMemberTraits<decltype(M)>::TArgs>
struct TMethodEntryOf;
template <auto M, class... A>
struct TMethodEntryOf<M, void(A...)> {
  using TTraits = TMemberTraits<decltype(M)>;
  using TResult = typename TTraits::TResult;
  static constexpr TResult (*Entry)(TObject*, A...) =
      &MethodEntry<M, typename TTraits::TClassType, TResult, A...>;
};

template <auto F>
inline constexpr decltype(F) kEntrySlot = F;

template <class F>
struct TFunctionTraits;
template <class R, class Receiver, class... A>
struct TFunctionTraits<R (*)(Receiver, A...)> {
  using TResult = R;
  using TReceiver = Receiver;
  using TArgs = void(A...);
};
template <class R, class Receiver, class... A>
struct TFunctionTraits<R (*)(Receiver, A...) noexcept> : TFunctionTraits<R (*)(Receiver, A...)> {};

// Builds the record of a method or constructor whose entry has the signature R (Receiver, A...).
template <class R, class Receiver, class Args>
struct TRecordMaker;
template <class R, class Receiver, class... A>
struct TRecordMaker<R, Receiver, void(A...)> {
  static consteval TMethodRecord Make(std::string_view name, bool constructor, const void* code,
                                      std::span<const std::string_view> names,
                                      TypInfo::TMemberVisibility visibility) {
    static_assert(sizeof...(A) <= kMaxParams, "too many parameters");
    if (names.size() != sizeof...(A)) throw "the parameter names do not match the parameters";
    const TypInfo::TMethodKind kind = constructor         ? TypInfo::TMethodKind::mkConstructor
                                      : std::is_void_v<R> ? TypInfo::TMethodKind::mkProcedure
                                                          : TypInfo::TMethodKind::mkFunction;
    return TMethodRecord{
        name,
        kind,
        TypInfo::TCallConv::ccReg,
        TypInfo::TDispatchKind::dkStatic,
        visibility,
        static_cast<std::uint8_t>(sizeof...(A)),
        kParamTypes<A...>.data(),
        names.data(),
        ResultTypeOf<R>(),
        code,
        &TInvokerOf<R, Receiver, void(A...), std::index_sequence_for<A...>>::Invoke,
        &EraseCode<R (*)(Receiver, A...)>};
  }
};

template <class T>
TObject* NewInstance() {
  return new T();
}
template <class T>
void FreeInstance(TObject* instance) noexcept {
  delete static_cast<T*>(instance);
}

}  // namespace detail

// The record of instance method M (a non-virtual member function of a class on record), named
// `name`, with its parameters named by `paramNames`. Its code entry is MethodEntry<M>.
template <auto M>
consteval TMethodRecord Method(
    std::string_view name, std::span<const std::string_view> paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TMemberTraits<decltype(M)>;
  static_assert(OnRecord<typename TTraits::TClassType>, "the class is not on record");
  return detail::TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>::Make(
      name, false, &detail::TMethodEntryOf<M>::Entry, paramNames, visibility);
}

// The record of a method whose code entry is the plain function F, (TObject* self, args...).
template <auto F>
consteval TMethodRecord MethodFunction(
    std::string_view name, std::span<const std::string_view> paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TFunctionTraits<decltype(F)>;
  static_assert(std::is_same_v<typename TTraits::TReceiver, TObject*>,
                "a method's entry takes the instance as TObject*");
  return detail::TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>::Make(
      name, false, &detail::kEntrySlot<F>, paramNames, visibility);
}

// The record of a constructor whose code entry is the plain function F, (TClass, args...),
// returning the new instance. F must build an instance of exactly the class it is given.
template <auto F>
consteval TMethodRecord Constructor(
    std::string_view name, std::span<const std::string_view> paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TFunctionTraits<decltype(F)>;
  static_assert(std::is_same_v<typename TTraits::TReceiver, TClass>,
                "a constructor's entry takes the class reference");
  static_assert(std::is_same_v<typename TTraits::TResult, TObject*>,
                "a constructor's entry returns the new instance as TObject*");
  return detail::TRecordMaker<TObject*, TClass, typename TTraits::TArgs>::Make(
      name, true, &detail::kEntrySlot<F>, paramNames, visibility);
}

// The type record and class record of class T, which derives from Parent (void for TObject),
// declared in unit `unitName` under `name`, with its own `methods`. `self` is the definition being
// initialised, which must be what TClassTraits<T> names:
//   constinit const TClassDefinition TFooDefinition =
//       DefineClass<TFoo, TObject>(TFooDefinition, "MyUnit", "TFoo", kTFooMethods);
template <class T, class Parent>
consteval TClassDefinition DefineClass(const TClassDefinition& self, std::string_view unitName,
                                       std::string_view name,
                                       std::span<const TMethodRecord> methods) {
  static_assert(std::is_base_of_v<TObject, T>, "a class on record derives from TObject");
  static_assert(std::is_void_v<Parent> || std::is_base_of_v<Parent, T>, "Parent is not a base");
  static_assert(std::is_default_constructible_v<T>, "instances are built without arguments");
  if (&TClassTraits<T>::Definition != &self) throw "TClassTraits<T> names another definition";
  TClass parent = nullptr;
  if constexpr (!std::is_void_v<Parent>) {
    static_assert(OnRecord<Parent>, "the parent class is not on record");
    parent = ClassRef<Parent>;
  }
  return TClassDefinition{TTypeInfo{TTypeKind::tkClass, name, unitName, &self.Class},
                          TClassRecord{&self.Type, parent, sizeof(T), &detail::NewInstance<T>,
                                       &detail::FreeInstance<T>, methods.data(), methods.size()}};
}

// The module record of System.Rtti.
extern const TModuleInfo Module;

}  // namespace System::Rtti
