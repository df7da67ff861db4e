// System.Rtti.Define: putting classes and records on record. RTL_DEFINE_CLASS and RTL_RECORD,
// and the declarations of the members they list (Method, Constructor, Field, Property, Meta),
// which build a class's records as constant data, checked as they are built. The checked generic
// calls that the records hold are in detail/Invokers.hpp, the members' makers in
// detail/Members.hpp. Above System.Rtti.Invoke, whose call site and checks the invokers use;
// below the reflection facility (System.Rtti), which reads the records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "invokebench/System.Rtti.Invoke.hpp"
#include "invokebench/System.Rtti.Value.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"
#include "invokebench/detail/Invokers.hpp"
#include "invokebench/detail/Members.hpp"

namespace System::Rtti {

using System::TMethodRecord;

// --- the members that a definition lists ---
//
// Each declaration below names a C++ member in its template argument and gives its name on
// record; each may carry metadata, `.Meta("Key", value)`, as often as it has keys. A definition
// checks each against the class being defined: a member of a class that is neither that class
// nor one of its bases does not compile.

// The method M: a member function (an instance method; const, virtual or neither), or a static
// member function (a class method, which gets no instance). Named `name` on record, with its
// parameters named by `paramNames`, one list separated by commas ("A, B"; empty for none). Of an
// overloaded member function, name the one meant with Overload<Signature>(&TFoo::Bar).
template <auto M>
consteval detail::TMember<detail::TMethodMaker<M>> Method(
    std::string_view name, std::string_view paramNames = {},
    TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, paramNames, visibility}};
}

// A method whose code entry is the plain function F, (TObject* self, arguments...), in the
// register convention.
template <auto F>
consteval detail::TMember<detail::TFunctionMaker<F>> MethodFunction(
    std::string_view name, std::string_view paramNames = {},
    TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, paramNames, visibility}};
}

// The constructor of the class of parameters A... (none for its default constructor): Invoke with
// a reference to the class builds an instance of exactly that class with its C++ constructor of
// A..., and with a reference to a descendant, the descendant's own constructor of this name and
// these parameters builds it (an error where the descendant records none).
template <class... A>
consteval detail::TMember<detail::TConstructorMaker<A...>> Constructor(
    std::string_view name, std::string_view paramNames = {},
    TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, paramNames, visibility}};
}
// A constructor whose code entry is the plain function F, (TClass, arguments...), in the register
// convention, returning the new instance: F must build an instance of exactly the class that the
// reference names (a descendant's, too), through the reference (TClass::Create).
template <auto F>
consteval detail::TMember<detail::TFactoryMaker<F>> Constructor(
    std::string_view name, std::string_view paramNames = {},
    TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, paramNames, visibility}};
}

// The field M: a data member (an instance field), or a static data member (a class field, read
// and written with a class reference or an instance). A const member, and text held as a
// std::string_view, can only be read.
template <auto M>
consteval detail::TMember<detail::TFieldMaker<M>> Field(
    std::string_view name, TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, visibility}};
}

// The property read through Reader and written through Writer, each a member function (a reader
// of no parameters, a writer of one) or a data member; nullptr for a property that cannot be read
// or written. Both take the same type.
template <auto Reader, auto Writer = nullptr>
consteval detail::TMember<detail::TPropertyMaker<Reader, Writer>> Property(
    std::string_view name, TMemberVisibility visibility = TMemberVisibility::mvPublic) {
  return {{name, visibility}};
}

// Metadata of the class or record itself: `key` = `value`, a number, a character, a Boolean, an
// enumeration on record, a string literal or a class reference.
template <class V>
consteval detail::TMember<detail::TOwnerMetaMaker, 1> Meta(std::string_view key, const V& value) {
  return {{}, {detail::MetaOf(key, value)}};
}

// One of an overloaded member function's overloads, by its signature:
//   Method<Overload<Integer(Integer, Integer)>(&TFoo::Add)>("Add", "A, B")
// (a const member function's signature ends in const: Integer(Integer) const).
template <class Signature, class C>
constexpr Signature C::*Overload(Signature C::*member) noexcept {
  return member;
}
template <class Signature>
constexpr Signature* Overload(Signature* function) noexcept {
  return function;
}

namespace detail {

// Builds instances of T for its class record: with T's default constructor, in a block of T's
// allocator, which FreeInstance gives back; destroyed as exactly T (the record's class is the
// instance's own), so that T needs no virtual destructor.
template <class T>
TObject* NewInstance() {
  if constexpr (std::is_default_constructible_v<T>) {
    T* const memory = std::allocator<T>().allocate(1);
    try {
      return ::new (static_cast<void*>(memory)) T();
    } catch (...) {
      std::allocator<T>().deallocate(memory, 1);
      throw;
    }
  } else {
    RaiseNoDefaultConstructor(ClassRef<T>);
  }
}
template <class T>
void FreeInstance(TObject* instance) noexcept {
  T* const self = &static_cast<T&>(*instance);
  self->T::~T();
  std::allocator<T>().deallocate(self, 1);
}

// The nearest base of T that is on record, as RTL_CLASS's friend RtlParentOnRecord finds it.
template <class T>
using TParentOnRecord = std::remove_pointer_t<decltype(RtlParentOnRecord(
    static_cast<const T*>(nullptr), static_cast<const T*>(nullptr)))>;

// The type's name in a definition's qualified name "Unit.Name", where the name may be written
// with its namespaces ("Unit.N::TQ" names TQ).
constexpr std::string_view DefinedName(std::string_view qualifiedName, std::size_t unitLength) {
  std::string_view name = qualifiedName.substr(unitLength + 1);
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// What follows RTL_DEFINE_CLASS where it has no list of its own: nothing, or an empty `= {}`.
// A list written there, as in the form of earlier versions, stops the compilation with a message
// that shows where the list now goes.
struct TListGoesInside {
  consteval TListGoesInside() = default;
  template <class M, class... More>
  consteval TListGoesInside(M&& /*first*/, More&&... /*more*/) {
    static_assert(sizeof(M) == 0,
                  "RTL_DEFINE_CLASS lists the class's methods inside its parentheses: "
                  "RTL_DEFINE_CLASS(TFoo, TParent, \"Unit\", Method<&TFoo::Bar>(\"Bar\"), ...)");
  }
};

}  // namespace detail

// The value of T::ClassDefinition: the type record and class record of class T, which derives
// from Parent (its nearest base on record), named `qualifiedName`: the name of the unit it is
// declared in, `unitLength` bytes, a full stop and its own name, with its own members.
// RTL_DEFINE_CLASS writes the call.
template <class T, class Parent, class TMembersType>
consteval TClassDefinition DefineClass(std::string_view qualifiedName, std::size_t unitLength,
                                       const TMembersType& members) {
  static_assert(std::is_base_of_v<TObject, T>, "a class on record derives from System::TObject");
  static_assert(OnRecord<T>, "the class needs RTL_CLASS(ItsName) in its body");
  static_assert(std::is_base_of_v<Parent, T> && !std::is_same_v<Parent, T>,
                "the parent named for the class is not one of its bases");
  static_assert(OnRecord<Parent>, "the parent class is not on record");
  static_assert(std::is_same_v<detail::TParentOnRecord<T>, Parent>,
                "the parent named for the class is not its nearest base on record: name the "
                "base on record that is nearest to it");
  const TClassDefinition& self = T::ClassDefinition;
  const std::string_view unitName = qualifiedName.substr(0, unitLength);
  const std::string_view name = detail::DefinedName(qualifiedName, unitLength);
  // a name written with its namespaces leaves the record's qualified name to be joined
  const bool joined = unitName.size() + 1 + name.size() == qualifiedName.size();
  return TClassDefinition{
      TTypeInfo{TTypeKind::tkClass, name, unitName, &self.Class, joined ? qualifiedName : ""},
      TClassRecord{&self.Type, ClassRef<Parent>, sizeof(T), &detail::NewInstance<T>,
                   &detail::FreeInstance<T>, members.Methods, members.Fields, members.Properties,
                   members.OwnerMeta()}};
}

namespace detail {
// The records of record R's members, as its RTL_RECORD lists them (RtlRecordMembers, which
// RTL_RECORD defines beside it), in a constant of static storage.
template <class R>
inline constexpr
    typename TMembersFor<decltype(RtlRecordMembers(static_cast<const R*>(nullptr)))>::TType
        kRecordMembersOf = BuildMembers<R>(RtlRecordMembers(static_cast<const R*>(nullptr)),
                                           kRecordMembersOf<R>);
}  // namespace detail

// The record of a struct or class R put on record with RTL_RECORD: its type record and the facts
// of its kind.
struct TRecordDefinition {
  TTypeInfo Type;
  TTypeData Data;
};

// The value of R's TRecordDefinition, `self`, named `qualifiedName` (the unit's name,
// `unitLength` bytes, a full stop and R's own name). RTL_RECORD writes the call.
template <class R>
consteval TRecordDefinition DefineRecord(const TRecordDefinition& self,
                                         std::string_view qualifiedName, std::size_t unitLength) {
  static_assert(std::is_class_v<R> && !std::is_base_of_v<TObject, R>,
                "RTL_RECORD puts on record a struct or class that does not derive from TObject; "
                "a class that does is put on record with RTL_CLASS and RTL_DEFINE_CLASS");
  static_assert(std::is_copy_constructible_v<R> && std::is_destructible_v<R>,
                "a record is passed by value: it needs a copy constructor");
  const auto& members = detail::kRecordMembersOf<R>;
  static_assert(std::tuple_size_v<decltype(members.Methods)> == 0 &&
                    std::tuple_size_v<decltype(members.Properties)> == 0,
                "a record puts fields on record, and no methods or properties");
  TTypeData data{};
  data.Fields = members.Fields;
  data.Meta = members.OwnerMeta();
  data.RecordSize = sizeof(R);
  data.RecordInline = detail::kRecordInline<R>;
  if constexpr (!detail::kRecordInline<R>) data.RecordOps = &detail::kRecordOps<R>;
  return TRecordDefinition{
      TTypeInfo{TTypeKind::tkRecord, detail::DefinedName(qualifiedName, unitLength),
                qualifiedName.substr(0, unitLength), nullptr, qualifiedName, &self.Data},
      data};
}

namespace detail {
// The record a module lists for T: a class's own, or an enumeration's or a record's.
template <class T>
constexpr PTypeInfo ListedType() noexcept {
  if constexpr (std::is_class_v<T> && std::is_base_of_v<TObject, T>) {
    static_assert(OnRecord<T>,
                  "a class is not on record: it needs RTL_CLASS in its body and "
                  "RTL_DEFINE_CLASS");
    return &T::ClassDefinition.Type;
  } else {
    return TypInfo::TypeInfo<T>();
  }
}
}  // namespace detail
// The type records of classes, enumerations and records on record, for a module's record:
//   constinit const System::TModuleInfo Module{"MyUnit", nullptr, nullptr,
//                                              System::Rtti::TypesOf<TFoo, TBar, TColor>};
template <class... T>
inline constexpr std::array<PTypeInfo, sizeof...(T)> TypesOf{detail::ListedType<T>()...};

// The records of TObject's own methods, Create, ClassType and InheritsFrom, in that order: the
// first of every class's search order's last class.
std::span<const TMethodRecord> RootMethods() noexcept;

}  // namespace System::Rtti

#define RTL_DEFINE_CLASS_CONCAT2(a, b) a##b
#define RTL_DEFINE_CLASS_CONCAT(a, b) RTL_DEFINE_CLASS_CONCAT2(a, b)

// Defines the records of class `Class` (declared with RTL_CLASS(Class)) in the class's source, at
// namespace scope: its parent class (its nearest base on record), the unit it is declared in (a
// string literal), then its own members, in any order, each named as lookups find it:
//   RTL_DEFINE_CLASS(TFoo, System::TObject, "MyUnit",
//                    System::Rtti::Meta("Category", "Shapes"),
//                    System::Rtti::Constructor<Integer, Integer>("Create", "Width, Height"),
//                    System::Rtti::Method<&TFoo::Add>("Add", "A, B"),
//                    System::Rtti::Field<&TFoo::Count>("Count"),
//                    System::Rtti::Property<&TFoo::GetSize, &TFoo::SetSize>("Size"));
// (nothing after the unit for a class without members of its own). The class is named `Class`
// on record, without the namespaces it may be written with. The records are constant data,
// initialised before any code runs.
#define RTL_DEFINE_CLASS(Class, Parent, UnitName, ...)                                            \
  static_assert(::System::OnRecord<Class>, "the class needs RTL_CLASS(ItsName) in its body");     \
  consteval auto Class::RtlMembers() { return ::System::Rtti::detail::TMemberList{__VA_ARGS__}; } \
  constinit const ::System::TClassDefinition Class::ClassDefinition =                             \
      ::System::Rtti::DefineClass<Class, Parent>(UnitName "." #Class,                             \
                                                 ::std::string_view(UnitName).size(),             \
                                                 ::System::Rtti::detail::kMembersOf<Class>);      \
  [[maybe_unused]] constexpr ::System::Rtti::detail::TListGoesInside RTL_DEFINE_CLASS_CONCAT(     \
      rtlDefinedClass, __COUNTER__)

// Puts the struct or class `Record` (one that does not derive from TObject) on record, in one
// line beside its declaration, in its namespace: the unit it is declared in (a string literal),
// then its fields and its metadata:
//   struct TPoint { Integer X; Integer Y; };
//   RTL_RECORD(TPoint, "Shapes", System::Rtti::Field<&TPoint::X>("X"),
//              System::Rtti::Field<&TPoint::Y>("Y"));
// A TValue boxes it by copy (TValue::From(point)), inside itself when it is plain bytes of 8 or
// fewer, else in a block of its own, which copies of the TValue share; methods take and return
// it by value. The record is constant data in every unit that includes it.
#define RTL_RECORD(Record, UnitName, ...)                                                      \
  consteval auto RtlRecordMembers(const Record* /*tag*/) {                                     \
    return ::System::Rtti::detail::TMemberList{__VA_ARGS__};                                   \
  }                                                                                            \
  inline constinit const ::System::Rtti::TRecordDefinition RTL_DEFINE_CLASS_CONCAT(RtlRecord_, \
                                                                                   Record) =   \
      ::System::Rtti::DefineRecord<Record>(RTL_DEFINE_CLASS_CONCAT(RtlRecord_, Record),        \
                                           UnitName "." #Record,                               \
                                           ::std::string_view(UnitName).size());               \
  constexpr ::System::PTypeInfo RtlTypeInfoOf(const Record* /*tag*/) noexcept {                \
    return &RTL_DEFINE_CLASS_CONCAT(RtlRecord_, Record).Type;                                  \
  }                                                                                            \
  static_assert(true, "RTL_RECORD ends with a semicolon")
