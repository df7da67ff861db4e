// The checked generic calls that method records hold (the invokers of each signature), the code
// entries that they call, and the maker of a method's record from its entry. Part of
// System.Rtti.Define, which puts classes on record; not part of the public API.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "invokebench/System.Rtti.Invoke.hpp"
#include "invokebench/System.Rtti.Value.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace System::Rtti::detail {

inline constexpr std::size_t kMaxParams = 32;

// A parameter of type A as a call sees it: the type of the values it takes (TStored), and how it
// is passed: by value, as `const T&` (by value as far as a call goes), or as `T&`, a var
// parameter, which the call passes a local copy of the argument to and sets the argument from.
template <class A>
struct TParam {
  using TStored = std::remove_cvref_t<A>;
  static constexpr bool kVar =
      std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;
  static constexpr TParamFlags kFlags = kVar                     ? TParamFlags::pfVar
                                        : std::is_reference_v<A> ? TParamFlags::pfConst
                                                                 : TParamFlags::pfNone;
  static_assert(!std::is_rvalue_reference_v<A>, "a parameter is taken by value, T& or const T&");
  static_assert(!std::is_same_v<TStored, const char*> && !std::is_same_v<TStored, char*>,
                "a parameter takes text as std::string, const std::string& or std::string_view: "
                "a const char* would point into a String that the call does not keep");
  static_assert(!kVar || !std::is_same_v<TStored, std::string_view>,
                "a var parameter of text is a std::string&");
};

// The parameter types of a signature, one constant for each list of the types that its parameters
// take (however they are passed), so that two records of one list hold the same array.
template <class... TStored>
inline constexpr std::array<PTypeInfo, sizeof...(TStored)> kParamTypes{
    TypInfo::TypeInfo<TStored>()...};
template <class... A>
inline constexpr std::array<TParamFlags, sizeof...(A)> kParamFlags{TParam<A>::kFlags...};

template <class R>
constexpr PTypeInfo ResultTypeOf() noexcept {
  if constexpr (std::is_void_v<R>) {
    return nullptr;
  } else {
    return TypInfo::TypeInfo<std::remove_cvref_t<R>>();
  }
}

// The value word of a TValue holding `value` (T as in TValue::From), as an invoker returns it:
// every byte set, the bytes beyond a narrower value zero; for text, a new String's block, whose
// one reference the caller's TValue takes over.
template <class T>
std::uint64_t ResultBits(const T& value) {
  return TBoxing<std::decay_t<T>>::Bits(value);
}

// A constant holding F, whose address a record holds for a pointer whose type is above System
// (see TMethodRecord): a code entry, an invoker.
template <auto F>
inline constexpr decltype(F) kEntrySlot = F;

template <class F>
CodePointer EraseCode(const void* code) noexcept {
  // a round trip: TInvokerOf casts the entry back to F before calling it
  return reinterpret_cast<CodePointer>(*static_cast<const F*>(code));
}

template <class R, class Receiver, class Args, class Indices>
struct TInvokerOf;

// The generic calls of one signature: its general invoker (TInvoker) and, for a word result, its
// word invokers (TWordInvoker). Every method of the signature has records that hold the
// signature's parameter types (TRecordMaker puts them there), so the argument types are checked
// against the signature's constants; the receiver's class is checked against the call site's.
// Only the unboxing of checked arguments and the result's bits are typed.
//
// A call has a fast path and a slow one. The fast path takes the receiver of exactly the method's
// class and every argument of exactly its parameter's type: its checks are compares against
// constants, and a word invoker then loads the arguments into the registers of the code entry and
// jumps to it, so that the entry returns straight to Invoke, which boxes the word (Foo's whole
// reflective iteration: 36 instructions on x86-64 and 32-bit x86, against 9 for the direct call).
// All else (a descendant's instance, an argument to convert, an error) goes the slow path, out of
// line, which checks in the documented order (CheckReceiver, then ConvertArguments) and raises
// what fails.
template <class R, class Receiver, class... A, std::size_t... I>
struct TInvokerOf<R, Receiver, void(A...), std::index_sequence<I...>> {
  using TEntry = TCodeEntry<R, Receiver, A...>;
  // Whether a parameter is a var parameter, whose argument the call sets after the entry returns.
  static constexpr bool kHasVar = (false || ... || TParam<A>::kVar);
  // An instance method with an Integer, a Boolean or no result, and no var parameter, has a word
  // invoker too.
  static constexpr bool kHasWord =
      std::is_same_v<Receiver, TObject*> && !kHasVar &&
      (std::is_void_v<R> || std::is_same_v<R, Integer> || std::is_same_v<R, Boolean>);

  // The general invoker (TInvoker). REQUIRES: the caller has checked the argument count.
  RTL_REGISTER static std::uint64_t Invoke(TInvokeSelf self, const TValue* args,
                                           const TCallSite& site) {
    const Receiver receiver = ReceiverOf(self);
    if (!Fits(receiver, args, site)) [[unlikely]]
      return InvokeSlow(receiver, args, site);
    return Call(site, receiver, args, args);
  }

  // The registers that the convention gives an argument of type T (on 32-bit x86, the only target
  // where they are counted): a Double goes on the stack, an Int64 takes two, all else one.
  template <class T>
  static constexpr std::size_t RegisterWords() noexcept {
    if constexpr (std::is_floating_point_v<T>) {
      return 0;
    } else if constexpr (std::is_same_v<T, Int64>) {
      return 2;
    } else {
      return 1;
    }
  }
  // Whether the word invoker calls the entry at its constant address, one invoker per method.
  // Where the register convention passes the receiver and the arguments in every register that
  // the invoker could hold the entry's address in (32-bit x86, three words: Foo's case), the
  // invoker could only reach the site's entry by a call, not a jump; with the address a constant
  // it jumps, which is worth 10 instructions a call on 32-bit x86 (Foo's iteration takes 51
  // without it, 41 with it) for 52 bytes of code and data a method.
  // Elsewhere one word invoker serves the signature and jumps to the entry that the call site
  // holds.
  static constexpr bool kWordPerMethod =
      kRegisterArgumentWords != 0 && (1 + ... + RegisterWords<A>()) >= kRegisterArgumentWords;

  // The word invoker of the signature, which jumps to the site's entry.
  // REQUIRES: the caller has checked the argument count.
  RTL_REGISTER static Integer InvokeWord(TInvokeSelf self, const TValue* args,
                                         const TCallSite& site) requires kHasWord {
    return InvokeWordWith<void>(reinterpret_cast<TEntry>(site.Entry), self, args, site);
  }
  // The word invoker of the one method whose code entry is Entry, which it jumps to at its
  // address; the fast path takes instances of exactly TOwner, a constant too (void: the site's
  // owner), which needs no register to compare with where the convention's are full.
  template <auto Entry, class TOwner>
  requires kHasWord && std::is_convertible_v<decltype(Entry), TEntry> RTL_REGISTER static Integer
  InvokeWordAt(TInvokeSelf self, const TValue* args, const TCallSite& site) {
    return InvokeWordWith<TOwner>(Entry, self, args, site);
  }

 private:
  static Receiver ReceiverOf(TInvokeSelf self) noexcept {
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
  // The fast path's test: the receiver of exactly the method's class (TOwner's, or the site's for
  // void), every argument of exactly its parameter's type. All else (descendants, conversions,
  // errors) goes the slow path.
  template <class TOwner = void>
  static bool Fits(Receiver receiver, const TValue* args, const TCallSite& site) noexcept {
    // the type words, which a managed type's bit is part of: a constant each
    if (!(... && (TValueAccess::TypeWord(args[I]) ==
                  TValueAccess::TypeWordOf<typename TParam<A>::TStored>())))
      return false;
    TClass owner = site.Owner;
    if constexpr (!std::is_void_v<TOwner>) owner = ClassRef<TOwner>;
    if constexpr (std::is_same_v<Receiver, TClass>) {
      return receiver == owner;
    } else {
      return receiver != nullptr && receiver->ClassType() == owner;  // nil never fits
    }
  }

  // Calls the entry with `in`, each argument unboxed as its parameter's type; a var parameter is
  // given a local copy of its argument, and `out`, the caller's arguments, is set from the copies
  // once the entry has returned (not when it throws).
  template <class F>
  static R CallEntry(F entry, Receiver receiver, const TValue* in, const TValue* out) {
    if constexpr (!kHasVar) {
      static_cast<void>(out);
      return entry(receiver, TValueAccess::Unchecked<typename TParam<A>::TStored>(in[I])...);
    } else {
      std::tuple<typename TParam<A>::TStored...> locals{
          TValueAccess::Unchecked<typename TParam<A>::TStored>(in[I])...};
      const auto setArguments = [&] {
        // Invoke checked that the caller's list is writable before it called the invoker
        (..., (TParam<A>::kVar ? static_cast<void>(const_cast<TValue&>(out[I]) =
                                                       TValue::From(std::get<I>(locals)))
                               : static_cast<void>(0)));
      };
      if constexpr (std::is_void_v<R>) {
        entry(receiver, Pass<A>(std::get<I>(locals))...);
        setArguments();
      } else {
        R result = entry(receiver, Pass<A>(std::get<I>(locals))...);
        setArguments();
        return result;
      }
    }
  }
  // A local copy as its parameter takes it: by reference for a var parameter, moved for a
  // parameter by value.
  template <class P, class TStored>
  static decltype(auto) Pass(TStored& local) noexcept {
    if constexpr (std::is_reference_v<P>) {
      return static_cast<TStored&>(local);
    } else {
      return static_cast<TStored&&>(local);
    }
  }
  static std::uint64_t Call(const TCallSite& site, Receiver receiver, const TValue* in,
                            const TValue* out) {
    const auto entry = reinterpret_cast<TEntry>(site.Entry);
    if constexpr (std::is_void_v<R>) {
      CallEntry(entry, receiver, in, out);
      return 0;
    } else {
      // boxed by the caller as the site's result type, TypeInfo<R>() (see TRecordMaker)
      return ResultBits(CallEntry(entry, receiver, in, out));
    }
  }
  // A word invoker's steps, with the entry it calls (a constant, or the site's).
  template <class TOwner, class F>
  [[gnu::always_inline]] static Integer InvokeWordWith(F entry, TInvokeSelf self,
                                                       const TValue* args, const TCallSite& site) {
    const Receiver receiver = ReceiverOf(self);
    if (Fits<TOwner>(receiver, args, site)) [[likely]]
      return Word(entry, receiver, args);
    return InvokeWordSlow(receiver, args, site);
  }
  template <class F>
  static Integer Word(F entry, Receiver receiver, const TValue* args) {
    if constexpr (std::is_void_v<R>) {
      CallEntry(entry, receiver, args, args);
      return 0;
    } else {
      return static_cast<Integer>(CallEntry(entry, receiver, args, args));  // a Boolean: 0 or 1
    }
  }

  // The slow path's checks, in order: the receiver, then each argument, converted to its
  // parameter's type. Raises EInvalidCast at the first that does not fit.
  static std::array<TValue, sizeof...(A)> Checked(Receiver receiver, const TValue* args,
                                                  const TCallSite& site) {
    CheckReceiver(ClassOf(receiver), site);
    std::array<TValue, sizeof...(A)> converted;
    ConvertArguments(site, std::span<const TValue>(args, sizeof...(A)), converted.data());
    return converted;
  }

  // REQUIRES: the argument count has been checked.
  [[gnu::noinline, gnu::cold]] static std::uint64_t InvokeSlow(Receiver receiver,
                                                               const TValue* args,
                                                               const TCallSite& site) {
    const std::array<TValue, sizeof...(A)> converted = Checked(receiver, args, site);
    return Call(site, receiver, converted.data(), args);
  }
  // In the register convention, with the word invoker's own parameters, so that the word
  // invoker ends in a jump to it.
  [[gnu::noinline, gnu::cold]] RTL_REGISTER static Integer InvokeWordSlow(Receiver receiver,
                                                                          const TValue* args,
                                                                          const TCallSite& site) {
    const std::array<TValue, sizeof...(A)> converted = Checked(receiver, args, site);
    return Word(reinterpret_cast<TEntry>(site.Entry), receiver, converted.data());
  }
};

template <class M>
struct TMemberTraits;
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...)> {
  using TClassType = C;
  using TResult = R;
  using TArgs = void(A...);
  static constexpr bool kConst = false;
};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) const> : TMemberTraits<R (C::*)(A...)> {
  static constexpr bool kConst = true;
};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) noexcept> : TMemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct TMemberTraits<R (C::*)(A...) const noexcept> : TMemberTraits<R (C::*)(A...) const> {};

// The traits of a static member function (or any plain function): a class method's code.
template <class F>
struct TStaticTraits;
template <class R, class... A>
struct TStaticTraits<R (*)(A...)> {
  using TResult = R;
  using TArgs = void(A...);
};
template <class R, class... A>
struct TStaticTraits<R (*)(A...) noexcept> : TStaticTraits<R (*)(A...)> {};

// The code entry of member function M, listed for class T (M's class or a descendant): a plain
// function (instance, arguments...) in the register convention. Named after M, so that profilers
// show which method runs. Never inlined into its word invoker: a reflective call runs the same
// entry that CodeAddress yields to a direct call. A const member function is called through a
// const instance; a virtual one runs the override of the instance's class. The instance is never
// nil here (Invoke checks the receiver first), so it is converted as a reference: where TObject is
// not at the start of T, a pointer conversion would test for nil on every call.
template <auto M, class T, class R, class... A>
[[gnu::noinline]] RTL_REGISTER R MethodEntry(TObject* self, A... args) {
  if constexpr (TMemberTraits<decltype(M)>::kConst) {
    return (static_cast<const T&>(*self).*M)(std::forward<A>(args)...);
  } else {
    return (static_cast<T&>(*self).*M)(std::forward<A>(args)...);
  }
}

// The code entry of static member function F, a class method: (class reference, arguments...),
// the reference checked by the invoker and not passed on.
template <auto F, class R, class... A>
[[gnu::noinline]] RTL_REGISTER R ClassMethodEntry(TClass /*cls*/, A... args) {
  return F(std::forward<A>(args)...);
}

// The code entry of T's constructor of A...: (class reference, arguments...), returning a new
// instance of exactly T. A reference to any other class raises EInvalidCast: the entry would
// build a T where a descendant was asked for (Invoke hands such a call to the descendant's own
// constructor instead).
template <class T, class... A>
[[gnu::noinline]] RTL_REGISTER TObject* ConstructorEntry(TClass cls, A... args) {
  if (cls != ClassRef<T>) [[unlikely]]
    SysUtils::RaiseInvalidCast(ClassRef<T>->TypeInfo, cls != nullptr ? cls->TypeInfo : nullptr);
  return New<T>(std::forward<A>(args)...);
}

template <auto M, class T, class Args = typename TMemberTraits<decltype(M)>::TArgs>
struct TMethodEntryOf;
template <auto M, class T, class... A>
struct TMethodEntryOf<M, T, void(A...)> {
  using TResult = typename TMemberTraits<decltype(M)>::TResult;
  static constexpr TCodeEntry<TResult, TObject*, A...> Entry = &MethodEntry<M, T, TResult, A...>;
};
template <auto F, class Args = typename TStaticTraits<decltype(F)>::TArgs>
struct TClassMethodEntryOf;
template <auto F, class... A>
struct TClassMethodEntryOf<F, void(A...)> {
  using TResult = typename TStaticTraits<decltype(F)>::TResult;
  static constexpr TCodeEntry<TResult, TClass, A...> Entry = &ClassMethodEntry<F, TResult, A...>;
};

template <class F>
struct TFunctionTraits;
// Only entries in the register convention match: any other function would be called wrongly.
template <class R, class Receiver, class... A>
struct TFunctionTraits<R(RTL_REGISTER*)(Receiver, A...)> {
  using TResult = R;
  using TReceiver = Receiver;
  using TArgs = void(A...);
};
template <class R, class Receiver, class... A>
struct TFunctionTraits<R(RTL_REGISTER*)(Receiver, A...) noexcept>
    : TFunctionTraits<R(RTL_REGISTER*)(Receiver, A...)> {};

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

// A name as lookups take it: a letter or an underscore, then letters, digits and underscores
// (any byte above 0x7F counts as a letter, so that a name may be UTF-8).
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
constexpr std::size_t CountParamNames(std::string_view names) {
  if (names.find_first_not_of(' ') == std::string_view::npos) return 0;
  std::size_t count = 1;
  for (const char c : names) count += c == ',' ? 1 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsIdentifier(TakeParamName(names))) AParameterNameIsNotAnIdentifier();
  }
  return count;
}

// A text that names the type T, as the compiler spells it: two types of one spelling are one type
// (within the source a definition is in), so texts compare where addresses cannot (GCC does not
// compare the addresses of two type records in a constant expression).
template <class T>
constexpr std::string_view SpellingOf() noexcept {
  return __PRETTY_FUNCTION__;
}
// The types that a signature's parameters take, as one type.
template <class... TStored>
struct TParamList {};

// What a method's record says beside its signature, as its declaration gives it.
struct TMethodFacts {
  std::string_view Name;
  std::string_view ParamNames;
  TMemberVisibility Visibility;
  TMethodKind Kind;  // mkFunction for a method, whatever its result; a procedure follows from it
  const void* Member = nullptr;  // the member pointer's address (TMethodRecord::Member)
  bool ConstSelf = false;
  bool OwnClassOnly = false;
};

// Builds the record of a method or constructor whose entry has the signature R (Receiver, A...).
template <class R, class Receiver, class Args>
struct TRecordMaker;
template <class R, class Receiver, class... A>
struct TRecordMaker<R, Receiver, void(A...)> {
  using TCalls = TInvokerOf<R, Receiver, void(A...), std::index_sequence_for<A...>>;

  // The spelling of the types that the parameters take: two signatures of one spelling take the
  // same arguments (see SpellingOf).
  static constexpr std::string_view kParamSpelling =
      SpellingOf<TParamList<typename TParam<A>::TStored...>>();

  // Entry: the code entry, a TCodeEntry<R, Receiver, A...> constant; TOwner: the class whose
  // records hold the method.
  template <auto Entry, class TOwner>
  static constexpr TMethodRecord Make(const TMethodFacts& facts,
                                      std::span<const TMetaRecord> meta) {
    static_assert(sizeof...(A) <= kMaxParams, "too many parameters");
    if (CountParamNames(facts.ParamNames) != sizeof...(A))
      TheParameterNamesDoNotMatchTheParameters();
    TMethodKind kind = facts.Kind;
    if (std::is_void_v<R> && kind == TMethodKind::mkFunction) kind = TMethodKind::mkProcedure;
    if (std::is_void_v<R> && kind == TMethodKind::mkClassFunction)
      kind = TMethodKind::mkClassProcedure;
    return TMethodRecord{facts.Name,
                         kind,
                         TCallConv::ccReg,
                         facts.Member,
                         facts.Visibility,
                         static_cast<std::uint8_t>(sizeof...(A)),
                         kParamTypes<typename TParam<A>::TStored...>.data(),
                         facts.ParamNames,
                         ResultTypeOf<R>(),
                         &kEntrySlot<Entry>,
                         &EraseCode<TCodeEntry<R, Receiver, A...>>,
                         &kEntrySlot<static_cast<TInvoker>(&TCalls::Invoke)>,
                         WordInvokerOf<Entry, TOwner>(),
                         kParamFlags<A...>.data(),
                         facts.ConstSelf,
                         facts.OwnClassOnly,
                         meta};
  }

 private:
  template <auto Entry, class TOwner>
  static constexpr const void* WordInvokerOf() {
    if constexpr (!TCalls::kHasWord) {
      return nullptr;
    } else if constexpr (TCalls::kWordPerMethod) {
      return &kEntrySlot<static_cast<TWordInvoker>(&TCalls::template InvokeWordAt<Entry, TOwner>)>;
    } else {
      return &kEntrySlot<static_cast<TWordInvoker>(&TCalls::InvokeWord)>;
    }
  }
};

}  // namespace System::Rtti::detail
