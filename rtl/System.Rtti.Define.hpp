// Putting classes on record: RTL_DEFINE_CLASS, the templates that build a class's records as
// constant data, and the checked generic call that each method record holds. Below the
// reflection facility (System.Rtti.hpp), which reads these records and puts TObject on record
// with them (System.Rtti.cpp); above System.TypInfo, whose records they fill.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "System.Rtti.Value.hpp"
#include "System.SysUtils.hpp"
#include "System.TypInfo.hpp"
#include "System.hpp"

namespace System::Rtti {

using TypInfo::TMethodRecord;

// An Invoke whose arguments do not fit the method's parameter list. Raised by the library, the
// error names the method and the counts; its message is the platform's "Parameter count
// mismatch".
class EInvocationError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  EInvocationError(std::string_view message, std::string_view methodName, std::size_t expectedCount,
                   std::size_t givenCount)
      : Exception(message),
        methodName_(methodName),
        expectedCount_(expectedCount),
        givenCount_(givenCount) {}

  // The method called.
  std::string_view MethodName() const noexcept { return methodName_; }
  // The number of its parameters, and the number of arguments given.
  std::size_t ExpectedCount() const noexcept { return expectedCount_; }
  std::size_t GivenCount() const noexcept { return givenCount_; }

 private:
  std::string_view methodName_;
  std::size_t expectedCount_ = 0;
  std::size_t givenCount_ = 0;
};

namespace detail {

// What every call of a method reads, together: built once from its record.
struct TCallSite {
  TypInfo::TInvoker InstanceInvoker;  // called with an instance
  TypInfo::TInvoker ClassInvoker;     // called with a class reference
  std::size_t ParamCount;
  const PTypeInfo* ParamTypes;
  TClass Owner;                 // the class whose records hold the method
  CodePointer Entry;            // the code entry, as CodeAddress yields it
  const TMethodRecord* Record;  // what an error names; not read by a call that succeeds
};

// Raises EInvocationError: `given` arguments for the method of `site`.
[[noreturn]] void RaiseParameterCountMismatch(const TCallSite& site, std::size_t given);
// Raises EInvalidCast unless `cls` is the owner of `site` or descends from it; a nil class never
// fits.
void CheckReceiver(TClass cls, const TCallSite& site);
// Converts each argument to its parameter's type into `out`; raises EInvalidCast at the first
// that does not fit. REQUIRES: args.size() == site.ParamCount.
void ConvertArguments(const TCallSite& site, std::span<const TValue> args, TValue* out);
// Raises EInvalidCast: a receiver of type `actual` (nullptr: nil or none) for the method of
// `site`.
[[noreturn]] void RaiseInvalidReceiver(const TCallSite& site, PTypeInfo actual);
// The invoker for a receiver of the wrong kind (a class reference for a method, an instance for
// a constructor): checks the count like every call, then raises EInvalidCast.
TValue RejectReceiver(TypInfo::TInvokeSelf self, std::span<const TValue> args,
                      const TCallSite& site);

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
      RaiseParameterCountMismatch(site, args.size());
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
    CheckReceiver(ClassOf(receiver), site);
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

// Takes the first name off a list of parameter names ("A, B" gives "A" and leaves " B"); the
// spaces around a name are not part of it.
constexpr std::string_view TakeParamName(std::string_view& names) noexcept {
  const std::size_t comma = names.find(',');
  std::string_view name = names.substr(0, comma);
  names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

constexpr bool IsIdentifier(std::string_view name) noexcept {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    if (!letter) return false;
  }
  return true;
}

// Never defined: a record builder calls them only to stop the compilation, and the compiler's
// message names them.
void TheParameterNamesDoNotMatchTheParameters();
void AParameterNameIsNotAnIdentifier();

// The number of names in a list of parameter names: none for a blank list, else one more than
// the commas. Stops the compilation at a name that is not an identifier.
consteval std::size_t CountParamNames(std::string_view names) {
  if (names.find_first_not_of(' ') == std::string_view::npos) return 0;
  std::size_t count = 1;
  for (const char c : names) count += c == ',' ? 1 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsIdentifier(TakeParamName(names))) AParameterNameIsNotAnIdentifier();
  }
  return count;
}

// Builds the record of a method or constructor whose entry has the signature R (Receiver, A...).
template <class R, class Receiver, class Args>
struct TRecordMaker;
template <class R, class Receiver, class... A>
struct TRecordMaker<R, Receiver, void(A...)> {
  static consteval TMethodRecord Make(std::string_view name, bool constructor, const void* code,
                                      std::string_view paramNames,
                                      TypInfo::TMemberVisibility visibility) {
    static_assert(sizeof...(A) <= kMaxParams, "too many parameters");
    if (CountParamNames(paramNames) != sizeof...(A)) TheParameterNamesDoNotMatchTheParameters();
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
        paramNames,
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
// `name`, with its parameters named by `paramNames`, one list separated by commas ("A, B"; empty
// for none). Its code entry is MethodEntry<M>.
template <auto M>
consteval TMethodRecord Method(
    std::string_view name, std::string_view paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TMemberTraits<decltype(M)>;
  static_assert(OnRecord<typename TTraits::TClassType>,
                "the method's class is not on record: it needs RTL_CLASS in its body");
  return detail::TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>::Make(
      name, false, &detail::TMethodEntryOf<M>::Entry, paramNames, visibility);
}

// The record of a method whose code entry is the plain function F, (TObject* self, args...).
template <auto F>
consteval TMethodRecord MethodFunction(
    std::string_view name, std::string_view paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TFunctionTraits<decltype(F)>;
  static_assert(std::is_same_v<typename TTraits::TReceiver, TObject*>,
                "a method's entry takes the instance as TObject*");
  return detail::TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>::Make(
      name, false, &detail::kEntrySlot<F>, paramNames, visibility);
}

// The record of a constructor whose code entry is the plain function F, (TClass, args...),
// returning the new instance. Invoke calls it with a class reference to the constructor's class
// or a descendant, and F must build an instance of exactly that class: through the reference
// (TClass::Create), then set what the arguments say.
template <auto F>
consteval TMethodRecord Constructor(
    std::string_view name, std::string_view paramNames = {},
    TypInfo::TMemberVisibility visibility = TypInfo::TMemberVisibility::mvPublic) {
  using TTraits = detail::TFunctionTraits<decltype(F)>;
  static_assert(std::is_same_v<typename TTraits::TReceiver, TClass>,
                "a constructor's entry takes the class reference");
  static_assert(std::is_same_v<typename TTraits::TResult, TObject*>,
                "a constructor's entry returns the new instance as TObject*");
  return detail::TRecordMaker<TObject*, TClass, typename TTraits::TArgs>::Make(
      name, true, &detail::kEntrySlot<F>, paramNames, visibility);
}

// The value of T::ClassDefinition: the type record and class record of class T, which derives
// from Parent (void for TObject), declared in unit `unitName` under `name`, with its own methods
// T::ClassMethods. RTL_DEFINE_CLASS writes the call.
template <class T, class Parent>
consteval TClassDefinition DefineClass(std::string_view unitName, std::string_view name) {
  static_assert(std::is_base_of_v<TObject, T>, "a class on record derives from System::TObject");
  static_assert(OnRecord<T>, "the class needs RTL_CLASS(ItsName) in its body");
  static_assert(std::is_void_v<Parent> || std::is_base_of_v<Parent, T>,
                "the parent named for the class is not one of its bases");
  static_assert(std::is_default_constructible_v<T>, "instances are built without arguments");
  TClass parent = nullptr;
  if constexpr (!std::is_void_v<Parent>) {
    static_assert(OnRecord<Parent>, "the parent class is not on record");
    parent = ClassRef<Parent>;
  }
  const TClassDefinition& self = T::ClassDefinition;
  return TClassDefinition{TTypeInfo{TTypeKind::tkClass, name, unitName, &self.Class},
                          TClassRecord{&self.Type, parent, sizeof(T), &detail::NewInstance<T>,
                                       &detail::FreeInstance<T>, nullptr, 0, &T::ClassMethods}};
}

// The type records of classes on record, for a module's record:
//   constinit const System::TModuleInfo Module{"MyUnit", nullptr, nullptr,
//                                              System::Rtti::TypesOf<TFoo, TBar>};
template <OnRecord... T>
inline constexpr std::array<PTypeInfo, sizeof...(T)> TypesOf{&T::ClassDefinition.Type...};

}  // namespace System::Rtti

// Defines the records of class `Class` (declared with RTL_CLASS(Class)) in the class's source, in
// the class's namespace: its parent class and the unit it is declared in, then, after `=`, the
// list of its own methods, each with its parameter names beside it:
//   RTL_DEFINE_CLASS(TFoo, System::TObject, "MyUnit") = {
//       System::Rtti::Method<&TFoo::Add>("Add", "A, B"),
//       System::Rtti::Method<&TFoo::Reset>("Reset"),
//   };
// (`= {};` for a class without methods of its own). The class is named `Class` on record. The
// records are constant data, initialised before any code runs.
#define RTL_DEFINE_CLASS(Class, Parent, UnitName)                     \
  constinit const ::System::TClassDefinition Class::ClassDefinition = \
      ::System::Rtti::DefineClass<Class, Parent>(UnitName, #Class);   \
  constinit const ::std::initializer_list<::System::TypInfo::TMethodRecord> Class::ClassMethods
