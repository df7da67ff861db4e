// System.Rtti: the reflection facility. The reflection context that finds types and methods by
// name, the objects it yields, and the checked generic Invoke. Boxed values are in
// System.Rtti.Value.hpp, what a call is made of in System.Rtti.Invoke.hpp, the templates that put
// a class on record in System.Rtti.Define.hpp.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "invokebench/System.Rtti.Invoke.hpp"
#include "invokebench/System.Rtti.Value.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace System::Rtti {

// A reflection record was used that a lookup did not find. The message names what was looked
// up: Type "CoolUnit.TNoSuchClass" not found, Method "Bar" not found in CoolUnit.TCoolClass.
class ENotFound : public SysUtils::Exception {
 public:
  using Exception::Exception;
  ENotFound(std::string_view message, std::string_view name) : Exception(message), name_(name) {}

  // The name looked up: a type's qualified name, or a method's name; empty when not known. A
  // name longer than TLookup::kNameLimit bytes comes cut in the middle around "...".
  const std::string& Name() const noexcept { return name_; }

 private:
  std::string name_;
};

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
// Raises ENotFound for a type (or a method, in the class named `scope`) looked up as `name`.
[[noreturn]] void RaiseNotFound(bool method, std::string_view name, std::string_view scope);
// Copies `name` into `out`, cut in the middle with "..." when longer than `out`; the size kept.
std::size_t KeepName(std::string_view name, std::span<char> out) noexcept;
}  // namespace detail

// The result of a lookup: the record found, or none. Using an empty result through -> or *
// raises ENotFound, which names what was looked up, so a failed lookup never reaches undefined
// behaviour. An empty result keeps its own copy of the name, in the result itself: a lookup
// allocates nothing, found or not. A name longer than kNameLimit bytes is kept cut in the middle,
// its first and last bytes around "...".
template <class T>
class TLookup {
 public:
  static constexpr std::size_t kNameLimit = 71;

  constexpr TLookup() noexcept = default;
  // implicit: a lookup yields its record, or nullptr for none
  constexpr TLookup(T* record) noexcept : record_(record) {}
  // None found for `name` (in the class named `scope`, for a method; `scope` must outlive the
  // result, as the facility's names do).
  static TLookup NotFound(std::string_view name, std::string_view scope = {}) noexcept {
    TLookup none;
    none.size_ = static_cast<std::uint8_t>(detail::KeepName(name, none.name_));
    none.scope_ = scope;
    return none;
  }

  T* operator->() const { return &**this; }
  T& operator*() const {
    if (record_ == nullptr) [[unlikely]] {
      detail::RaiseNotFound(std::is_same_v<std::remove_const_t<T>, TRttiMethod>,
                            std::string_view(name_.data(), size_), scope_);
    }
    return *record_;
  }
  explicit operator bool() const noexcept { return record_ != nullptr; }
  // The record, or nullptr when the lookup found none.
  T* Get() const noexcept { return record_; }

 private:
  static_assert(kNameLimit <= 0xFF);

  T* record_ = nullptr;
  std::string_view scope_;  // the qualified name of the class searched for a method
  std::uint8_t size_ = 0;   // of the name kept in name_
  // what was looked up, when nothing was found; written only then
  std::array<char, kNameLimit> name_;
};

// What a method is invoked on: an instance (or nil), a class reference, or either of them boxed in
// a TValue. A boxed value of any other kind is a receiver of no kind, which every method rejects.
// Two words, so that it travels in registers.
class TInvokeTarget {
 public:
  // implicit: Invoke takes the receiver as it is
  TInvokeTarget(TObject* instance) noexcept : kind_(kInstance) { self_.Instance = instance; }
  TInvokeTarget(std::nullptr_t /*nil*/) noexcept : TInvokeTarget(static_cast<TObject*>(nullptr)) {}
  TInvokeTarget(TClass classRef) noexcept : kind_(kClass) { self_.Class = classRef; }
  TInvokeTarget(const TValue& receiver) noexcept;

  bool IsInstance() const noexcept { return kind_ == kInstance; }
  bool IsClass() const noexcept { return kind_ == kClass; }
  detail::TInvokeSelf Self() const noexcept { return self_; }
  // The type of a receiver of no kind; nullptr for an empty TValue.
  PTypeInfo ActualType() const noexcept {
    return kind_ == kEmpty ? nullptr : reinterpret_cast<PTypeInfo>(kind_);
  }

 private:
  // An instance, a class reference, an empty TValue; any other value is the address of the type
  // record of a receiver of no kind, which is never so small.
  static constexpr std::uintptr_t kInstance = 0;
  static constexpr std::uintptr_t kClass = 1;
  static constexpr std::uintptr_t kEmpty = 2;

  detail::TInvokeSelf self_{};
  std::uintptr_t kind_;
};

// The arguments of a call: an array, a std::vector or a span of TValue, or a braced list. A list
// of TValues that are not const (an array, a vector, a span of TValue) is writable: a method's
// var parameters set their arguments in it.
class TInvokeArgs {
 public:
  constexpr TInvokeArgs() noexcept = default;
  // implicit: Invoke takes the arguments as they are
  template <class TRange>
  requires std::is_convertible_v<TRange&&, std::span<const TValue>>
  constexpr TInvokeArgs(TRange&& args) noexcept  // NOLINT(bugprone-forwarding-reference-overload)
      : TInvokeArgs(std::span<const TValue>(std::forward<TRange>(args)),
                    std::is_convertible_v<TRange&&, std::span<TValue>>) {}
  constexpr TInvokeArgs(std::span<const TValue> args) noexcept : TInvokeArgs(args, false) {}
  // NOTE: the list lives to the end of the call it is written in, as the TInvokeArgs does
  constexpr TInvokeArgs(std::initializer_list<TValue> args) noexcept
      : TInvokeArgs(std::span<const TValue>(args.begin(), args.size())) {}

  const TValue* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return sizeAndWritable_ >> 1; }
  bool Writable() const noexcept { return (sizeAndWritable_ & 1) != 0; }

 private:
  constexpr TInvokeArgs(std::span<const TValue> args, bool writable) noexcept
      : data_(args.data()), sizeAndWritable_(args.size() << 1 | (writable ? 1 : 0)) {}

  const TValue* data_ = nullptr;
  // the count, and in the low bit whether the list is writable: two words, passed in registers
  std::size_t sizeAndWritable_ = 0;
};

// A parameter of a method.
class TRttiParameter {
 public:
  TRttiParameter(TRttiKey /*key*/, std::string_view name, const TRttiType* type,
                 TParamFlags flags) noexcept
      : name_(name), type_(type), flags_(flags) {}
  std::string_view Name() const noexcept { return name_; }
  const TRttiType* ParamType() const noexcept { return type_; }
  // How it is passed: by value, as const T&, or as T&, a var parameter (see TParamFlags).
  TParamFlags Flags() const noexcept { return flags_; }

 private:
  std::string_view name_;
  const TRttiType* type_;
  TParamFlags flags_;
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
struct TMethodSlot;  // a slot of a class's table of method names (detail/RttiPool.hpp)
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
  const TRttiPool* pool_ = nullptr;
  // Every name the class answers to, own and inherited, in an open-addressing table of
  // methodMask_ + 1 slots, at most half full; a slot's Method() indexes allMethods_. A class's
  // method objects and its table are built at the first look at its methods, and this pointer,
  // nullptr until then, is set last.
  std::atomic<const detail::TMethodSlot*> methodSlots_{nullptr};
  const TRttiMethod* allMethods_ = nullptr;
  std::uint32_t methodMask_ = 0;
  std::uint32_t firstMethod_ = 0;  // of the own methods, in allMethods_
  std::uint32_t methodCount_ = 0;  // own methods
  std::uint32_t nameCount_ = 0;    // the names the class answers to at most
};

// A method on record. Owned by the reflection facility; valid for the rest of the run.
class TRttiMethod {
 public:
  // `parameters` points at the record's ParamCount parameters, held by the facility.
  TRttiMethod(TRttiKey key, const TMethodRecord& record, const TRttiInstanceType& parent,
              const TRttiType* returnType, const TRttiParameter* parameters) noexcept;

  std::string_view Name() const noexcept { return site_.Record->Name; }
  TypInfo::TMethodKind MethodKind() const noexcept { return site_.Record->Kind; }
  TypInfo::TCallConv CallingConvention() const noexcept { return site_.Record->CallConv; }
  TypInfo::TDispatchKind DispatchKind() const noexcept { return site_.Record->Dispatch; }
  TypInfo::TMemberVisibility Visibility() const noexcept { return site_.Record->Visibility; }
  bool IsConstructor() const noexcept {
    return site_.Record->Kind == TypInfo::TMethodKind::mkConstructor;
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
  const TMethodRecord* Handle() const noexcept { return site_.Record; }

  // The generic call. `self` is the receiver: an instance for a method, a class reference for a
  // constructor, either boxed in a TValue, or nullptr. Checks, in this order: the argument count
  // against the parameters (EInvocationError, "Parameter count mismatch"); the receiver: an
  // instance of the method's class or a descendant for a method, a class reference to that class
  // or a descendant for a constructor (EInvalidCast otherwise, nil included); each argument
  // against its parameter's type, converting it where TValue::TryCast allows (EInvalidCast where
  // it does not). Then calls the code entry and returns the result boxed as the result type
  // (empty for a procedure). Allocates nothing of its own.
  TValue Invoke(TObject* instance, TInvokeArgs args) const {
    // the reflective call of an instance method with a word result, whose count fits: inlined
    // into the caller down to the call of the word invoker, which checks the rest; every other
    // call goes out of line, so that the caller's code holds the one path
    if (args.Size() == site_.WordCount) [[likely]]
      return detail::BoxWord(site_, site_.WordInvoker({.Instance = instance}, args.Data(), site_));
    return detail::TValueAccess::Make(InvokeInstance(instance, args));
  }
  // An array of arguments: as above, with the count a constant, which the call out of line then
  // holds itself: the caller's code sets up nothing for it.
  template <std::size_t N>
  TValue Invoke(TObject* instance, TValue (&args)[N]) const {
    if (N == site_.WordCount) [[likely]]
      return detail::BoxWord(site_, site_.WordInvoker({.Instance = instance}, args, site_));
    return detail::TValueAccess::Make(InvokeArray<N>(instance, args));
  }
  TValue Invoke(TInvokeTarget self, TInvokeArgs args) const {
    return detail::TValueAccess::Make(InvokeGeneral(self, args));
  }

 private:
  // Invoke but for its word call: the count, then the receiver's kind, then the general invoker.
  // Returns the result's words, in registers.
  detail::TRawValue InvokeGeneral(TInvokeTarget self, TInvokeArgs args) const;
  detail::TRawValue InvokeInstance(TObject* instance, TInvokeArgs args) const;
  template <std::size_t N>
  [[gnu::noinline]] detail::TRawValue InvokeArray(TObject* instance, TValue* args) const {
    return InvokeInstance(instance, TInvokeArgs(std::span<TValue, N>(args, N)));
  }

  detail::TCallSite site_;  // the record too
  const TRttiInstanceType* parent_;
  const TRttiType* returnType_;
  const TRttiParameter* parameters_;
};

// The reflection context: the way in to the records. Cheap to create and copy; all contexts
// share one index of the recorded program's types, built on first use, and each class's method
// objects, built at the first look at them (both safely when several threads ask at once, and
// neither allocating after the first use). REQUIRES: the program has been started (SysInit), so
// that its modules are on record.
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

// The module record of System.Rtti.
extern const TModuleInfo Module;

}  // namespace System::Rtti
