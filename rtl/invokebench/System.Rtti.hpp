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

// A field or property was read or written where it cannot be: one without a reader or a writer,
// or one that changes its instance, used on a const instance. The message names the member and
// its class: "Area" of Shapes.TSquare cannot be written.
class EPropertyError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  EPropertyError(std::string_view message, std::string_view memberName)
      : Exception(message), memberName_(memberName) {}

  // The field or property used.
  std::string_view MemberName() const noexcept { return memberName_; }

 private:
  std::string_view memberName_;
};

class TRttiType;
class TRttiStructuredType;
class TRttiInstanceType;
class TRttiRecordType;
class TRttiMethod;
class TRttiField;
class TRttiProperty;
class TRttiPool;

// Only the reflection facility builds its objects: their constructors take this key.
class TRttiKey {
  friend class TRttiPool;
  TRttiKey() = default;
};

namespace detail {
// What a lookup looks for.
enum class TLookupKind : std::uint8_t { kType, kMethod, kField, kProperty };
template <class T>
inline constexpr TLookupKind kLookupKindOf =
    std::is_same_v<std::remove_const_t<T>, TRttiMethod>     ? TLookupKind::kMethod
    : std::is_same_v<std::remove_const_t<T>, TRttiField>    ? TLookupKind::kField
    : std::is_same_v<std::remove_const_t<T>, TRttiProperty> ? TLookupKind::kProperty
                                                            : TLookupKind::kType;
// Raises ENotFound for a type (or a member, in the type named `scope`) looked up as `name`.
[[noreturn]] void RaiseNotFound(TLookupKind kind, std::string_view name, std::string_view scope);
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
  // None found for `name` (in the type named `scope`, for a member; `scope` must outlive the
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
      detail::RaiseNotFound(detail::kLookupKindOf<T>, std::string_view(name_.data(), size_),
                            scope_);
    }
    return *record_;
  }
  explicit operator bool() const noexcept { return record_ != nullptr; }
  // The record, or nullptr when the lookup found none.
  T* Get() const noexcept { return record_; }

 private:
  static_assert(kNameLimit <= 0xFF);

  T* record_ = nullptr;
  std::string_view scope_;  // the qualified name of the type searched for a member
  std::uint8_t size_ = 0;   // of the name kept in name_
  // what was looked up, when nothing was found; written only then
  std::array<char, kNameLimit> name_;
};

// What a method is invoked on (or a field or property read or written on): an instance (or nil),
// a const instance, a class reference, or any of them boxed in a TValue; a record boxed in a
// TValue, for its fields. A boxed value of any other kind is a receiver of no kind, which every
// member rejects. Two words, so that it travels in registers.
class TInvokeTarget {
 public:
  // implicit: Invoke takes the receiver as it is
  TInvokeTarget(TObject* instance) noexcept : kind_(kInstance) { self_.Instance = instance; }
  // A const instance, which only members that leave it as it was may be used on.
  TInvokeTarget(const TObject* instance) noexcept : kind_(kConstInstance) {
    self_.Instance = const_cast<TObject*>(instance);  // used as const: see IsConst
  }
  TInvokeTarget(std::nullptr_t /*nil*/) noexcept : TInvokeTarget(static_cast<TObject*>(nullptr)) {}
  TInvokeTarget(TClass classRef) noexcept : kind_(kClass) { self_.Class = classRef; }
  // A boxed instance, class reference or record. NOTE: a record is read where the TValue holds
  // it, so the TValue must outlive the target (as it does for the call it is written in).
  TInvokeTarget(const TValue& receiver) noexcept;

  bool IsInstance() const noexcept { return kind_ == kInstance || kind_ == kConstInstance; }
  // An instance that a member may not change.
  bool IsConst() const noexcept { return kind_ == kConstInstance; }
  bool IsClass() const noexcept { return kind_ == kClass; }
  detail::TInvokeSelf Self() const noexcept { return self_; }
  // The type of a receiver of no kind (a record's, among them), and of a record; nullptr for an
  // empty TValue, an instance and a class reference.
  PTypeInfo ActualType() const noexcept {
    return kind_ <= kEmpty ? nullptr : reinterpret_cast<PTypeInfo>(kind_);
  }

 private:
  // An instance, a const instance, a class reference, an empty TValue; any other value is the
  // address of the type record of a receiver of no kind or of a record, which is never so small.
  static constexpr std::uintptr_t kInstance = 0;
  static constexpr std::uintptr_t kClass = 1;
  static constexpr std::uintptr_t kConstInstance = 2;
  static constexpr std::uintptr_t kEmpty = 3;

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

namespace detail {
// The value of the metadata `key` of `meta` (empty when absent), and every key, in recorded order.
TValue MetadataValue(std::span<const TMetaRecord> meta, std::string_view key);
std::vector<std::string_view> MetadataKeys(std::span<const TMetaRecord> meta);
}  // namespace detail

// A type on record. Owned by the reflection facility; valid for the rest of the run.
//
// The lookups of members (GetMethod, GetField, GetProperty) find the first member of the name
// given, letter case of A to Z ignored, in the search order: a class's own members in recorded
// order, then each ancestor's, nearest first. Each reads one table, however many members and
// ancestors the class has, and allocates nothing. A type that has no members of a kind (one that
// is not a class, for methods and properties; not a class or a record, for fields) finds none.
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
  bool IsRecord() const noexcept { return TypeKind() == TTypeKind::tkRecord; }
  // This type seen as a class, or as a record. Raise EInvalidCast when it is not one.
  const TRttiInstanceType* AsInstance() const;
  const TRttiRecordType* AsRecord() const;

  // The first method named `name` in the search order; none when there is none.
  TLookup<const TRttiMethod> GetMethod(std::string_view name) const noexcept;
  // The first method named `name` whose parameters take `args` as they are (each argument of
  // exactly its parameter's type), else the first that takes them converted (TValue::TryCast);
  // raises ENotFound when none does, or none has the name.
  TLookup<const TRttiMethod> GetMethod(std::string_view name, TInvokeArgs args) const;
  // Every method named `name` (its overloads and those it hides), in the search order.
  std::vector<const TRttiMethod*> GetMethods(std::string_view name) const;
  // All methods in the search order, own and inherited.
  std::vector<const TRttiMethod*> GetMethods() const;
  // The first field named `name` in the search order, and all fields in that order.
  TLookup<const TRttiField> GetField(std::string_view name) const noexcept;
  std::vector<const TRttiField*> GetFields() const;
  // The first property named `name` in the search order, and all properties in that order.
  TLookup<const TRttiProperty> GetProperty(std::string_view name) const noexcept;
  std::vector<const TRttiProperty*> GetProperties() const;

  // The class's or record's own metadata: the value of `key` (an empty TValue when it has none),
  // and its keys in recorded order. A key is compared byte for byte.
  TValue GetMetadata(std::string_view key) const;
  std::vector<std::string_view> GetMetadataKeys() const;

 private:
  std::span<const TMetaRecord> Metadata() const noexcept;

  PTypeInfo handle_;
  std::string_view qualifiedName_;
};

namespace detail {
// A slot of a type's table of member names (detail/RttiPool.hpp).
struct TMemberSlot;
// A class's (or record's) members of one kind: its own, and the table of the names it answers
// to, own and inherited; a slot's Member() indexes the index's array of members of the kind.
struct TMemberTable {
  const TMemberSlot* Slots = nullptr;
  std::uint32_t Mask = 0;   // the table has Mask + 1 slots
  std::uint32_t First = 0;  // of the own members, in the index's array
  std::uint32_t Count = 0;  // own members
  // the names answered to: at most this many until the table is built (its room is set aside
  // for as many), exactly this many once it is
  std::uint32_t Names = 0;
};
}  // namespace detail

// A class or a record on record: a type with members.
class TRttiStructuredType : public TRttiType {
 public:
  using TRttiType::TRttiType;
  ~TRttiStructuredType() override;

  // The type's own fields and properties, in recorded order.
  std::span<const TRttiField> GetDeclaredFields() const noexcept;
  std::span<const TRttiProperty> GetDeclaredProperties() const noexcept;

 private:
  friend class TRttiPool;
  friend class TRttiType;
  friend class TRttiInstanceType;
  friend class TRttiMethod;

  // The member objects of the type and its tables, built at the first look at its members; the
  // table of methods, nullptr until then, is set last.
  const detail::TMemberSlot* Built() const noexcept;

  const TRttiStructuredType* base_ = nullptr;  // the parent class; nullptr for a record
  const TRttiPool* pool_ = nullptr;
  std::atomic<const detail::TMemberSlot*> methodSlots_{nullptr};
  // the index's array of methods, at hand for the lookup of a method; those of fields and
  // properties the lookups ask of the index
  const TRttiMethod* allMethods_ = nullptr;
  detail::TMemberTable methods_;
  detail::TMemberTable fields_;
  detail::TMemberTable properties_;
};

// A class on record.
class TRttiInstanceType : public TRttiStructuredType {
 public:
  using TRttiStructuredType::TRttiStructuredType;
  ~TRttiInstanceType() override;

  TClass MetaclassType() const noexcept { return Handle()->ClassType; }
  // The parent class; nullptr for TObject.
  const TRttiInstanceType* BaseType() const noexcept {
    return static_cast<const TRttiInstanceType*>(base_);
  }
  std::string_view DeclaringUnitName() const noexcept { return Handle()->UnitName; }
  // The class's own methods, in recorded order.
  std::span<const TRttiMethod> GetDeclaredMethods() const noexcept;
};

// A record on record: a struct or class that does not derive from TObject, held by value.
class TRttiRecordType : public TRttiStructuredType {
 public:
  using TRttiStructuredType::TRttiStructuredType;
  ~TRttiRecordType() override;

  // sizeof the record.
  std::size_t RecordSize() const noexcept {
    return Handle()->TypeData != nullptr ? Handle()->TypeData->RecordSize : 0;
  }
};

// A field or a property on record. Owned by the reflection facility; valid for the rest of the
// run.
//
// GetValue and SetValue take the instance (or the record) the way Invoke takes its receiver: an
// instance of the member's class or a descendant, or for a class field a class reference to one
// of them too; a record of exactly the member's record type, in a TValue. They check, in order:
// the receiver (EInvalidCast otherwise, nil included); that the member can be read or written
// (EPropertyError otherwise, as on a const instance where the member would change it); for
// SetValue, the value, converted to the member's type where TValue::TryCast allows (EInvalidCast
// where it does not).
class TRttiMember {
 public:
  TRttiMember(TRttiKey /*key*/, std::string_view name, const TRttiStructuredType& parent,
              const TRttiType* type, const void* reader, const void* writer,
              std::span<const TMetaRecord> meta, bool classMember, bool constRead) noexcept;

  std::string_view Name() const noexcept { return name_; }
  // The class or record whose records hold the member.
  const TRttiStructuredType* Parent() const noexcept { return parent_; }
  bool IsReadable() const noexcept { return reader_ != nullptr; }
  bool IsWritable() const noexcept { return writer_ != nullptr; }

  // The member's value on `instance`, boxed as the member's type.
  TValue GetValue(TInvokeTarget instance) const;
  // Sets the member's value on `instance` (which may not be const) to `value`.
  void SetValue(TInvokeTarget instance, const TValue& value) const;
  // As above; `instance` may hold a record, whose field the TValue's own copy then takes (a
  // record that other TValues share is copied first, so that they keep their value).
  void SetValue(TValue& instance, const TValue& value) const;

  // The member's metadata: the value of `key` (an empty TValue when it has none), and its keys in
  // recorded order.
  TValue GetMetadata(std::string_view key) const { return detail::MetadataValue(meta_, key); }
  std::vector<std::string_view> GetMetadataKeys() const { return detail::MetadataKeys(meta_); }

 protected:
  const TRttiType* MemberType() const noexcept { return type_; }
  bool IsClassMember() const noexcept { return classMember_; }

 private:
  // The object that the accessors take for `instance`, checked as GetValue and SetValue say.
  const void* Target(TInvokeTarget instance, bool write) const;
  // `value` converted to the member's type, for its writer. Raises EPropertyError for a member
  // that cannot be written, EInvalidCast for a value that does not convert.
  TValue Converted(const TValue& value) const;
  // Raises EPropertyError: the member cannot be written (`write`) or read, or not on a const
  // instance.
  [[noreturn]] void RaiseNotAllowed(bool write, bool constInstance) const;

  std::string_view name_;
  const TRttiStructuredType* parent_;
  const TRttiType* type_;
  const void* reader_;  // a TMemberReader's address, or nullptr
  const void* writer_;  // a TMemberWriter's address, or nullptr
  std::span<const TMetaRecord> meta_;
  bool classMember_;  // a class field: one value for the class
  bool constRead_;    // reading leaves the instance as it was
};

// A field on record: a data member of a class or a record, or a static data member of a class.
class TRttiField : public TRttiMember {
 public:
  TRttiField(TRttiKey key, const TFieldRecord& record, const TRttiStructuredType& parent,
             const TRttiType* type) noexcept;

  const TRttiType* FieldType() const noexcept { return MemberType(); }
  TMemberVisibility Visibility() const noexcept { return record_->Visibility; }
  // A static data member: one value for its class, read and written with a class reference too.
  bool IsClassField() const noexcept { return IsClassMember(); }
  const TFieldRecord* Handle() const noexcept { return record_; }

 private:
  const TFieldRecord* record_;
};

// A property on record: a value read and written through member functions or fields.
class TRttiProperty : public TRttiMember {
 public:
  TRttiProperty(TRttiKey key, const TPropertyRecord& record, const TRttiStructuredType& parent,
                const TRttiType* type) noexcept;

  const TRttiType* PropertyType() const noexcept { return MemberType(); }
  TMemberVisibility Visibility() const noexcept { return record_->Visibility; }
  const TPropertyRecord* Handle() const noexcept { return record_; }

 private:
  const TPropertyRecord* record_;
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
  // dkVirtual for a virtual member function, which runs the override of the receiver's class.
  TypInfo::TDispatchKind DispatchKind() const noexcept { return dispatch_; }
  TypInfo::TMemberVisibility Visibility() const noexcept { return site_.Record->Visibility; }
  bool IsConstructor() const noexcept {
    return site_.Record->Kind == TypInfo::TMethodKind::mkConstructor;
  }
  // A static member function: invoked with a class reference (or an instance, whose class is
  // used), it gets no receiver.
  bool IsClassMethod() const noexcept { return site_.ClassMethod; }
  // Whether it may be invoked on a const instance: a const member function (or a class method).
  bool IsConst() const noexcept { return site_.ConstSelf; }
  // The class whose records hold this method.
  const TRttiInstanceType* Parent() const noexcept { return parent_; }
  // The result type; nullptr for a procedure.
  const TRttiType* ReturnType() const noexcept { return returnType_; }
  // The parameters, in order, without the receiver.
  std::span<const TRttiParameter> GetParameters() const noexcept {
    return {parameters_, site_.ParamCount};
  }
  // The entry of the method's code: for an instance method, a plain function (TObject*,
  // arguments...); for a constructor or a class method, (TClass, arguments...), a constructor's
  // returning the new instance. Cast it to that type.
  CodePointer CodeAddress() const noexcept { return site_.Entry; }
  const TMethodRecord* Handle() const noexcept { return site_.Record; }
  // The next method of the same name in its class's search order (an overload, or a method it
  // hides), or nullptr: GetMethods(name) in turn.
  const TRttiMethod* NextOverload() const noexcept { return nextOverload_; }

  // The method's metadata: the value of `key` (an empty TValue when it has none), and its keys in
  // recorded order.
  TValue GetMetadata(std::string_view key) const {
    return detail::MetadataValue(site_.Record->Meta, key);
  }
  std::vector<std::string_view> GetMetadataKeys() const {
    return detail::MetadataKeys(site_.Record->Meta);
  }

  // The generic call. `self` is the receiver: an instance for an instance method (a const one
  // for a const method), a class reference (or an instance, whose class is used) for a class
  // method, a class reference for a constructor; either boxed in a TValue, or nullptr. Checks, in
  // this order: the argument count against the parameters (EInvocationError, "Parameter count
  // mismatch"); for a method with var parameters, that the arguments can be written
  // (EInvocationError); the receiver: an instance of the method's class or a descendant, a class
  // reference to that class or a descendant (EInvalidCast otherwise, nil included), not const for
  // a method that changes it (EInvocationError); each argument against its parameter's type,
  // converting it where TValue::TryCast allows (EInvalidCast where it does not). Then calls the
  // code entry (a virtual member function's override for the instance's class) and returns the
  // result boxed as the result type (empty for a procedure). Allocates nothing of its own. A
  // constructor invoked with a reference to a descendant builds the descendant: through the
  // descendant's own constructor of this name and parameters, where the constructor names the
  // class's C++ constructor (EInvocationError where the descendant records none).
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
  // nil: the receiver of no call, which raises EInvalidCast after the count is checked.
  TValue Invoke(std::nullptr_t /*nil*/, TInvokeArgs args) const {
    return detail::TValueAccess::Make(InvokeGeneral(TInvokeTarget(nullptr), args));
  }

 private:
  friend class TRttiPool;

  // Invoke but for its word call: the count, then the receiver's kind, then the general invoker.
  // Returns the result's words, in registers.
  detail::TRawValue InvokeGeneral(TInvokeTarget self, TInvokeArgs args) const;
  detail::TRawValue InvokeInstance(TObject* instance, TInvokeArgs args) const;
  template <std::size_t N>
  [[gnu::noinline]] detail::TRawValue InvokeArray(TObject* instance, TValue* args) const {
    return InvokeInstance(instance, TInvokeArgs(std::span<TValue, N>(args, N)));
  }
  // The constructor of `cls`, a descendant of this constructor's class, that builds it in this
  // one's place: of this one's name and parameters, recorded by `cls` itself.
  const TRttiMethod& OwnConstructorOf(TClass cls) const;

  detail::TCallSite site_;  // the record too
  const TRttiInstanceType* parent_;
  const TRttiType* returnType_;
  const TRttiParameter* parameters_;
  const TRttiMethod* nextOverload_ = nullptr;
  TypInfo::TDispatchKind dispatch_ = TypInfo::TDispatchKind::dkStatic;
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
