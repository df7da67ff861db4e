// The members that a class's or a record's definition lists (methods, constructors, fields,
// properties, metadata), each a value that knows its C++ entity in its type and is made into its
// record for the class being defined, where the checks that need that class are made; and the
// constant that holds all of a class's records. Part of System.Rtti.Define, which puts classes on
// record; not part of the public API.
#pragma once

#include <array>
#include <bit>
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
#include "invokebench/detail/Invokers.hpp"

namespace System::Rtti::detail {

// --- metadata ---

// Never defined: the builders call them only to stop the compilation, and the compiler's message
// names them.
void AMetadataKeyIsEmpty();
void TwoMetadataEntriesOfOneMemberShareAKey();
void AMemberNameIsNotAnIdentifier();
void TwoMethodsOfTheClassShareANameAndParameterTypes();
void TwoFieldsOfTheClassShareAName();
void TwoPropertiesOfTheClassShareAName();

template <class V>
inline constexpr bool kNoMetadata = false;

// The metadata `key` = `value`: a number, a character, a Boolean, an enumeration on record, text
// (a string literal or a std::string_view, which must outlive the program: a literal does) or a
// class reference.
template <class V>
consteval TMetaRecord MetaOf(std::string_view key, const V& value) {
  if (key.empty()) AMetadataKeyIsEmpty();
  using U = std::decay_t<V>;
  if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                std::is_same_v<U, std::string_view>) {
    return TMetaRecord{key, &TypInfo::StringType, 0, std::string_view(value), nullptr};
  } else if constexpr (std::is_same_v<U, TClass>) {
    return TMetaRecord{key, &TypInfo::TClassType, 0, {}, value};
  } else if constexpr (TypInfo::Recordable<U> && !std::is_pointer_v<U> &&
                       !std::is_same_v<U, std::string> && !TypInfo::RecordOnRecord<U>) {
    return TMetaRecord{key, TypInfo::TypeInfo<U>(), TScalarBoxing<U>::Bits(value), {}, nullptr};
  } else {
    static_assert(kNoMetadata<V>,
                  "metadata is a number, a character, a Boolean, an enumeration on record, a "
                  "string literal (or std::string_view) or a class reference");
    return {};
  }
}

// Names as lookups compare them: the letters A to Z without regard to case, every other byte as
// it is.
constexpr bool SameLookupName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// --- members as a definition lists them ---

enum class TMemberCategory : std::uint8_t { kMethod, kField, kProperty, kOwnerMeta };

// A member of a definition's list: its maker, which makes its record for the class being
// defined, and its metadata.
template <class TMaker, std::size_t N = 0>
struct TMember {
  static constexpr TMemberCategory kCategory = TMaker::kCategory;
  static constexpr std::size_t kMetaCount = N;

  TMaker Maker;
  std::array<TMetaRecord, N> Metadata{};

  // This member with the metadata `key` = `value` too (see MetaOf for the values).
  template <class V>
  consteval TMember<TMaker, N + 1> Meta(std::string_view key, const V& value) const {
    TMember<TMaker, N + 1> more{Maker, {}};
    for (std::size_t i = 0; i < N; ++i) more.Metadata[i] = Metadata[i];
    more.Metadata[N] = MetaOf(key, value);
    return more;
  }
};

template <class T>
inline constexpr bool kIsClass = std::is_base_of_v<TObject, T>;

// Stops the compilation unless C, whose member a definition lists, is the class (or record) being
// defined, T, or one of its bases: another class's member would run on an instance of T.
template <class C, class T>
constexpr void CheckOwner() {
  static_assert(std::is_base_of_v<C, T>,
                "the member belongs to a class that is neither the class being defined nor one "
                "of its bases");
}

// A method: a member function (an instance method), or a static member function (a class method).
template <auto M>
struct TMethodMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kMethod;
  std::string_view Name;
  std::string_view ParamNames;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TMethodRecord Make(std::span<const TMetaRecord> meta, std::string_view& params) const {
    static_assert(kIsClass<T>, "a record puts fields on record, and no methods");
    if constexpr (std::is_member_function_pointer_v<decltype(M)>) {
      using TTraits = TMemberTraits<decltype(M)>;
      using TMaker = TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>;
      CheckOwner<typename TTraits::TClassType, T>();
      params = TMaker::kParamSpelling;
      return TMaker::template Make<TMethodEntryOf<M, T>::Entry, T>(
          {Name, ParamNames, Visibility, TMethodKind::mkFunction, &kEntrySlot<M>, TTraits::kConst},
          meta);
    } else {
      static_assert(
          std::is_pointer_v<decltype(M)> && std::is_function_v<std::remove_pointer_t<decltype(M)>>,
          "Method<...> takes a member function or a static member function");
      using TTraits = TStaticTraits<decltype(M)>;
      using TMaker = TRecordMaker<typename TTraits::TResult, TClass, typename TTraits::TArgs>;
      params = TMaker::kParamSpelling;
      return TMaker::template Make<TClassMethodEntryOf<M>::Entry, T>(
          {Name, ParamNames, Visibility, TMethodKind::mkClassFunction}, meta);
    }
  }
};

// A method whose code entry is the plain function F, (TObject* self, arguments...).
template <auto F>
struct TFunctionMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kMethod;
  std::string_view Name;
  std::string_view ParamNames;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TMethodRecord Make(std::span<const TMetaRecord> meta, std::string_view& params) const {
    static_assert(kIsClass<T>, "a record puts fields on record, and no methods");
    using TTraits = TFunctionTraits<decltype(F)>;
    static_assert(std::is_same_v<typename TTraits::TReceiver, TObject*>,
                  "a method's entry takes the instance as TObject*");
    using TMaker = TRecordMaker<typename TTraits::TResult, TObject*, typename TTraits::TArgs>;
    params = TMaker::kParamSpelling;
    return TMaker::template Make<F, T>({Name, ParamNames, Visibility, TMethodKind::mkFunction},
                                       meta);
  }
};

// A constructor whose code entry is the plain function F, (TClass, arguments...), returning the
// new instance, which must be of exactly the class that the reference names.
template <auto F>
struct TFactoryMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kMethod;
  std::string_view Name;
  std::string_view ParamNames;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TMethodRecord Make(std::span<const TMetaRecord> meta, std::string_view& params) const {
    static_assert(kIsClass<T>, "a record puts fields on record, and no constructors");
    using TTraits = TFunctionTraits<decltype(F)>;
    static_assert(std::is_same_v<typename TTraits::TReceiver, TClass>,
                  "a constructor's entry takes the class reference");
    static_assert(std::is_same_v<typename TTraits::TResult, TObject*>,
                  "a constructor's entry returns the new instance as TObject*");
    using TMaker = TRecordMaker<TObject*, TClass, typename TTraits::TArgs>;
    params = TMaker::kParamSpelling;
    return TMaker::template Make<F, T>({Name, ParamNames, Visibility, TMethodKind::mkConstructor},
                                       meta);
  }
};

// The class's own C++ constructor of A...
template <class... A>
struct TConstructorMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kMethod;
  std::string_view Name;
  std::string_view ParamNames;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TMethodRecord Make(std::span<const TMetaRecord> meta, std::string_view& params) const {
    static_assert(kIsClass<T>, "a record puts fields on record, and no constructors");
    static_assert(std::is_constructible_v<T, A...>,
                  "the class has no constructor of the parameter types that Constructor<...> "
                  "names");
    using TMaker = TRecordMaker<TObject*, TClass, void(A...)>;
    params = TMaker::kParamSpelling;
    return TMaker::template Make<&ConstructorEntry<T, A...>, T>(
        {Name, ParamNames, Visibility, TMethodKind::mkConstructor, nullptr, false, true}, meta);
  }
};

// --- fields and properties ---

// How the accessors of a member of T find the instance or record at `object`: an instance of T
// (or a descendant) as a TObject*; a record in its block; a record held inline in a TValue's
// value word, which is copied out before it is read, and back after it is written, as a record's
// bytes rather than the word they are kept in. Plain functions, one set for each T, rather than
// templates of the accessors' own lambdas: the compile time of a definition goes into
// instantiations, one for each member.
template <class T>
inline constexpr bool kCopiedOut = !kIsClass<T> && kRecordInline<T>;
template <class T>
const T& OwnerOf(const void* object) noexcept {
  if constexpr (kIsClass<T>) {
    return *static_cast<const T*>(static_cast<const TObject*>(object));
  } else {
    return *std::launder(static_cast<const T*>(object));
  }
}
template <class T>
T& OwnerOf(void* object) noexcept {
  if constexpr (kIsClass<T>) {
    return static_cast<T&>(*static_cast<TObject*>(object));
  } else {
    return *std::launder(static_cast<T*>(object));
  }
}
template <class T>
T CopiedOut(const void* object) noexcept {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, object, sizeof(T));
  return std::bit_cast<T>(bytes);
}
template <class T>
void CopyIn(void* object, const T& record) noexcept {
  std::memcpy(object, &record, sizeof(T));
}

// The words of a TValue boxing `value`, which the caller takes over.
template <class V>
TRawValue Boxed(const V& value) {
  TValue boxed = TValue::From(value);
  return TValueAccess::Take(boxed);
}

// The type that a member of C++ type V takes and gives: V without const, volatile, reference.
template <class V>
using TStoredOf = std::remove_cvref_t<V>;

// Whether a member of type V may be written: not const, and not text held as a view, which would
// point into a String that the write does not keep.
template <class V>
inline constexpr bool kWritableMember =
    !std::is_const_v<V> && !std::is_same_v<TStoredOf<V>, std::string_view> &&
    !std::is_same_v<TStoredOf<V>, const char*> && !std::is_same_v<TStoredOf<V>, char*>;

template <class M>
struct TFieldTraits;
template <class C, class V>
struct TFieldTraits<V C::*> {
  using TClassType = C;
  using TValueType = V;
};

// The accessors of an instance field M of T, of a class field (static data member) P, of a
// property's reader G and writer S: each a TMemberReader or a TMemberWriter.
template <auto M, class T>
TRawValue ReadField(const void* object) {
  if constexpr (kCopiedOut<T>) {
    return Boxed(CopiedOut<T>(object).*M);
  } else {
    return Boxed(OwnerOf<T>(object).*M);
  }
}
template <auto M, class T>
void WriteField(void* object, const TValue& value) {
  using TStored = TStoredOf<typename TFieldTraits<decltype(M)>::TValueType>;
  if constexpr (kCopiedOut<T>) {
    T record = CopiedOut<T>(object);
    record.*M = TValueAccess::Unchecked<TStored>(value);
    CopyIn(object, record);
  } else {
    OwnerOf<T>(object).*M = TValueAccess::Unchecked<TStored>(value);
  }
}
template <auto P>
TRawValue ReadClassField(const void* /*object*/) {
  return Boxed(*P);
}
template <auto P>
void WriteClassField(void* /*object*/, const TValue& value) {
  *P = TValueAccess::Unchecked<TStoredOf<std::remove_pointer_t<decltype(P)>>>(value);
}
template <auto G, class T>
TRawValue ReadProperty(const void* object) {
  if constexpr (std::is_member_object_pointer_v<decltype(G)>) {
    return ReadField<G, T>(object);
  } else if constexpr (kCopiedOut<T>) {
    T record = CopiedOut<T>(object);
    return Boxed((record.*G)());
  } else if constexpr (TMemberTraits<decltype(G)>::kConst) {
    return Boxed((OwnerOf<T>(object).*G)());
  } else {
    // a reader that is not const: the facility reads through it only instances that are not
    // const (TPropertyRecord::ConstRead)
    return Boxed((const_cast<T&>(OwnerOf<T>(object)).*G)());
  }
}
template <auto S, class T, class TStored>
void WriteProperty(void* object, const TValue& value) {
  if constexpr (std::is_member_object_pointer_v<decltype(S)>) {
    WriteField<S, T>(object, value);
  } else if constexpr (kCopiedOut<T>) {
    T record = CopiedOut<T>(object);
    (record.*S)(TValueAccess::Unchecked<TStored>(value));
    CopyIn(object, record);
  } else {
    (OwnerOf<T>(object).*S)(TValueAccess::Unchecked<TStored>(value));
  }
}

// A field: a data member (an instance field), or a static data member (a class field).
template <auto M>
struct TFieldMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kField;
  std::string_view Name;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TFieldRecord Make(std::span<const TMetaRecord> meta) const {
    if constexpr (std::is_member_object_pointer_v<decltype(M)>) {
      using TTraits = TFieldTraits<decltype(M)>;
      using V = typename TTraits::TValueType;
      CheckOwner<typename TTraits::TClassType, T>();
      const void* writer = nullptr;
      if constexpr (kWritableMember<V>) {
        writer = &kEntrySlot<static_cast<TMemberWriter>(&WriteField<M, T>)>;
      }
      return TFieldRecord{Name,
                          TypInfo::TypeInfo<TStoredOf<V>>(),
                          Visibility,
                          false,
                          &kEntrySlot<static_cast<TMemberReader>(&ReadField<M, T>)>,
                          writer,
                          meta};
    } else {
      static_assert(
          std::is_pointer_v<decltype(M)> && !std::is_function_v<std::remove_pointer_t<decltype(M)>>,
          "Field<...> takes a data member or a static data member");
      static_assert(kIsClass<T>, "a record's fields are its data members");
      using V = std::remove_pointer_t<decltype(M)>;
      const void* writer = nullptr;
      if constexpr (kWritableMember<V>) {
        writer = &kEntrySlot<static_cast<TMemberWriter>(&WriteClassField<M>)>;
      }
      return TFieldRecord{Name,
                          TypInfo::TypeInfo<TStoredOf<V>>(),
                          Visibility,
                          true,
                          &kEntrySlot<static_cast<TMemberReader>(&ReadClassField<M>)>,
                          writer,
                          meta};
    }
  }
};

// The type that a property's reader G gives (a field, or a member function of no parameters),
// and the class it is a member of; void for no reader.
template <auto G>
struct TReaderTraits {
  using TStored = void;
  static constexpr bool kConst = true;
};
template <auto G>
requires std::is_member_object_pointer_v<decltype(G)>
struct TReaderTraits<G> {
  using TClassType = typename TFieldTraits<decltype(G)>::TClassType;
  using TStored = TStoredOf<typename TFieldTraits<decltype(G)>::TValueType>;
  static constexpr bool kConst = true;
};
template <auto G>
requires std::is_member_function_pointer_v<decltype(G)>
struct TReaderTraits<G> {
  using TTraits = TMemberTraits<decltype(G)>;
  static_assert(std::is_same_v<typename TTraits::TArgs, void()>,
                "a property's reader takes no parameters");
  static_assert(!std::is_void_v<typename TTraits::TResult>, "a property's reader gives a value");
  using TClassType = typename TTraits::TClassType;
  using TStored = TStoredOf<typename TTraits::TResult>;
  static constexpr bool kConst = TTraits::kConst;
};
// The type that a property's writer S takes (a field, or a member function of one parameter),
// and whether it can be written through; void for no writer.
template <auto S>
struct TWriterTraits {
  using TStored = void;
  static constexpr bool kWritable = false;
};
template <auto S>
requires std::is_member_object_pointer_v<decltype(S)>
struct TWriterTraits<S> {
  using TClassType = typename TFieldTraits<decltype(S)>::TClassType;
  using TStored = TStoredOf<typename TFieldTraits<decltype(S)>::TValueType>;
  static constexpr bool kWritable = kWritableMember<typename TFieldTraits<decltype(S)>::TValueType>;
};
template <class F>
struct TSetterParam;
template <class A>
struct TSetterParam<void(A)> {
  using TType = A;
};
template <auto S>
requires std::is_member_function_pointer_v<decltype(S)>
struct TWriterTraits<S> {
  using TTraits = TMemberTraits<decltype(S)>;
  static_assert(std::is_void_v<typename TTraits::TResult>, "a property's writer returns nothing");
  using TClassType = typename TTraits::TClassType;
  using TParamType = typename TSetterParam<typename TTraits::TArgs>::TType;
  using TStored = TStoredOf<TParamType>;
  static_assert(!TParam<TParamType>::kVar,
                "a property's writer takes its value by value or const&");
  static_assert(!std::is_same_v<TStored, std::string_view> && !std::is_same_v<TStored, const char*>,
                "a property's writer takes text as std::string or const std::string&: a view "
                "would point into a String that the write does not keep");
  static constexpr bool kWritable = true;
};

// A property: a reader G and a writer S, each a member function or a field (nullptr for none).
template <auto G, auto S>
struct TPropertyMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kProperty;
  std::string_view Name;
  TMemberVisibility Visibility;

  template <class T>
  constexpr TPropertyRecord Make(std::span<const TMetaRecord> meta) const {
    using TReader = TReaderTraits<G>;
    using TWriter = TWriterTraits<S>;
    static_assert(
        !std::is_void_v<typename TReader::TStored> || !std::is_void_v<typename TWriter::TStored>,
        "a property has a reader, a writer or both");
    static_assert(std::is_void_v<typename TReader::TStored> ||
                      std::is_void_v<typename TWriter::TStored> ||
                      std::is_same_v<typename TReader::TStored, typename TWriter::TStored>,
                  "a property's reader and writer take the same type");
    static_assert(std::is_void_v<typename TWriter::TStored> || TWriter::kWritable,
                  "a property's writer is a field that cannot be written (const, or text held "
                  "as a view)");
    using TStored = std::conditional_t<std::is_void_v<typename TReader::TStored>,
                                       typename TWriter::TStored, typename TReader::TStored>;
    const void* reader = nullptr;
    const void* writer = nullptr;
    if constexpr (!std::is_void_v<typename TReader::TStored>) {
      CheckOwner<typename TReader::TClassType, T>();
      reader = &kEntrySlot<static_cast<TMemberReader>(&ReadProperty<G, T>)>;
    }
    if constexpr (!std::is_void_v<typename TWriter::TStored>) {
      CheckOwner<typename TWriter::TClassType, T>();
      writer = &kEntrySlot<static_cast<TMemberWriter>(&WriteProperty<S, T, TStored>)>;
    }
    return TPropertyRecord{
        Name, TypInfo::TypeInfo<TStored>(), Visibility, TReader::kConst, reader, writer, meta};
  }
};

// Metadata of the class (or record) itself.
struct TOwnerMetaMaker {
  static constexpr TMemberCategory kCategory = TMemberCategory::kOwnerMeta;
};

// --- all of a class's records ---

// The members a definition lists, in order: a flat list rather than a std::tuple, whose
// recursive layout and constraints cost the compiler far more for a list of many types.
template <std::size_t I, class S>
struct TMemberAt {
  S Member;
};
template <class Indices, class... S>
struct TMemberListOf;
template <std::size_t... I, class... S>
struct TMemberListOf<std::index_sequence<I...>, S...> : TMemberAt<I, S>... {
  static constexpr std::size_t kCount = sizeof...(S);
  constexpr explicit TMemberListOf(const S&... members) : TMemberAt<I, S>{members}... {}
  // Calls `f` with each member in turn. The calls are the elements of a braced list, which the
  // compilers expand flat and evaluate in order, where a fold expression over hundreds of members
  // would nest past Clang's limit of 256.
  template <class F>
  constexpr void ForEach(F& f) const {
    [[maybe_unused]] const bool called[] = {
        (f(static_cast<const TMemberAt<I, S>&>(*this).Member), true)..., true};
  }
};
template <class... S>
struct TMemberList : TMemberListOf<std::index_sequence_for<S...>, S...> {
  using TMemberListOf<std::index_sequence_for<S...>, S...>::TMemberListOf;
};
template <class... S>
TMemberList(const S&...) -> TMemberList<S...>;

template <class TMember>
inline constexpr bool kIsMember = false;
template <class TMaker, std::size_t N>
inline constexpr bool kIsMember<TMember<TMaker, N>> = true;

// A class's (or record's) own records, as one constant: its methods, fields and properties in
// recorded order, and every metadata entry, the owner's first. The metadata is a plain array,
// which the records point into while the constant is built (see BuildMembers).
template <std::size_t NMethods, std::size_t NFields, std::size_t NProperties, std::size_t NMeta>
struct TMembers {
  std::array<TMethodRecord, NMethods> Methods{};
  std::array<TFieldRecord, NFields> Fields{};
  std::array<TPropertyRecord, NProperties> Properties{};
  TMetaRecord Meta[NMeta == 0 ? 1 : NMeta]{};
  std::size_t OwnerMetaCount = 0;

  constexpr std::span<const TMetaRecord> OwnerMeta() const noexcept {
    return {Meta, OwnerMetaCount};
  }
};

// The kind and the metadata count of a member of a list; of anything else listed, none (the list
// then stops the compilation with its own message).
template <class S>
constexpr TMemberCategory CategoryOf() noexcept {
  if constexpr (kIsMember<S>) {
    return S::kCategory;
  } else {
    return TMemberCategory::kOwnerMeta;
  }
}
template <class S>
constexpr std::size_t MetaCountOf() noexcept {
  if constexpr (kIsMember<S>) {
    return S::kMetaCount;
  } else {
    return 0;
  }
}

template <class TList>
struct TMembersFor;
template <class... S>
struct TMembersFor<TMemberList<S...>> {
  // each member's kind and count of metadata, as lists (a fold over hundreds of members would
  // nest past Clang's limit of 256)
  static constexpr bool kMembers[sizeof...(S) + 1] = {kIsMember<S>..., true};
  static constexpr bool AllMembers() noexcept {
    for (const bool member : kMembers) {
      if (!member) return false;
    }
    return true;
  }
  static_assert(AllMembers(),
                "a definition lists its members: Method<&TFoo::Bar>(\"Bar\"), "
                "Field<&TFoo::Count>(\"Count\"), Property<...>(\"Size\"), Constructor<...>(...), "
                "Meta(\"Key\", value)");
  static constexpr TMemberCategory kCategories[sizeof...(S) + 1] = {CategoryOf<S>()...,
                                                                    TMemberCategory::kOwnerMeta};
  static constexpr std::size_t kMetaCounts[sizeof...(S) + 1] = {MetaCountOf<S>()..., 0};
  static constexpr std::size_t CountOf(TMemberCategory category, bool meta) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < sizeof...(S); ++i) {
      if (kCategories[i] == category) count += meta ? kMetaCounts[i] : 1;
    }
    return count;
  }
  static constexpr std::size_t MetaCount() noexcept {
    std::size_t count = 0;
    for (const std::size_t n : kMetaCounts) count += n;
    return count;
  }
  template <TMemberCategory C>
  static constexpr std::size_t kCount = CountOf(C, false);
  static constexpr std::size_t kOwnerMetaCount = CountOf(TMemberCategory::kOwnerMeta, true);
  using TType = TMembers<kCount<TMemberCategory::kMethod>, kCount<TMemberCategory::kField>,
                         kCount<TMemberCategory::kProperty>, MetaCount()>;
};

// Stops the compilation at a mistake that the records' lists show: a name that is no
// identifier; two fields, or two properties, whose names match.
// Whether two of `count` members share a name as lookups match names and a signature as `params`
// spells it (all empty for fields and properties, whose names alone must differ). A table of
// twice as many slots as members, by a hash of the case-folded name, so that the check takes time
// in proportion to the members, as Clang's limit on the steps of a constant evaluation needs for a
// class of hundreds of them.
template <std::size_t N>
constexpr bool HasTwins(const std::array<std::string_view, N>& names,
                        const std::array<std::string_view, N>& params, std::size_t count) {
  constexpr std::size_t kSlots = [] {
    std::size_t slots = 2;
    while (slots < 2 * N) slots *= 2;
    return slots;
  }();
  constexpr std::size_t kEmpty = ~std::size_t{0};
  std::array<std::size_t, kSlots> slots{};
  for (std::size_t& slot : slots) slot = kEmpty;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t hash = 2166136261U;  // FNV-1a of the folded name
    for (const char c : names[i]) {
      hash = (hash ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 16777619U;
    }
    std::size_t slot = hash & (kSlots - 1);
    for (; slots[slot] != kEmpty; slot = (slot + 1) & (kSlots - 1)) {
      const std::size_t other = slots[slot];
      if (SameLookupName(names[i], names[other]) && params[i] == params[other]) return true;
    }
    slots[slot] = i;
  }
  return false;
}

// Stops the compilation at a mistake that the records' lists show: a name that is no
// identifier; two fields, or two properties, whose names match as lookups match them.
template <class TMembersType>
constexpr void CheckMembers(const TMembersType& members) {
  for (const TMethodRecord& method : members.Methods) {
    if (!IsIdentifier(method.Name)) AMemberNameIsNotAnIdentifier();
  }
  const auto twins = [](const auto& list) {
    std::array<std::string_view, std::tuple_size_v<std::remove_cvref_t<decltype(list)>>> names{};
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!IsIdentifier(list[i].Name)) AMemberNameIsNotAnIdentifier();
      names[i] = list[i].Name;
    }
    return HasTwins(names, decltype(names){}, list.size());
  };
  if (twins(members.Fields)) TwoFieldsOfTheClassShareAName();
  if (twins(members.Properties)) TwoPropertiesOfTheClassShareAName();
}

// Stops the compilation at a metadata key given twice to one member (or to the owner).
constexpr void CheckMetadata(std::span<const TMetaRecord> meta) {
  for (std::size_t i = 0; i < meta.size(); ++i) {
    for (std::size_t j = i + 1; j < meta.size(); ++j) {
      if (meta[i].Key == meta[j].Key) TwoMetadataEntriesOfOneMemberShareAKey();
    }
  }
}

// The records of T's members as `list` gives them, in one pass over it (each member's maker is
// instantiated once, in its own branch). `self` is the constant being defined, whose metadata
// array the records point into: the owner's first, then each member's.
template <class T, class TList, class TMembersType>
consteval TMembersType BuildMembers(const TList& list, const TMembersType& self) {
  TMembersType members{};
  const TMetaRecord* const meta = self.Meta;
  std::size_t ownerMeta = 0;
  std::size_t memberMeta = TMembersFor<TList>::kOwnerMetaCount;
  members.OwnerMetaCount = memberMeta;
  const auto placeMeta = [&](std::span<const TMetaRecord> entries, std::size_t& next) {
    CheckMetadata(entries);
    const std::span<const TMetaRecord> placed(meta + next, entries.size());
    for (const TMetaRecord& entry : entries) members.Meta[next++] = entry;
    return placed;
  };
  std::size_t method = 0;
  std::size_t field = 0;
  std::size_t property = 0;
  std::array<std::string_view, TList::kCount> names{};
  std::array<std::string_view, TList::kCount> params{};
  auto place = [&]<class TMember>(const TMember& member) {
    if constexpr (TMember::kCategory == TMemberCategory::kMethod) {
      names[method] = member.Maker.Name;
      members.Methods[method] =
          member.Maker.template Make<T>(placeMeta(member.Metadata, memberMeta), params[method]);
      ++method;
    } else if constexpr (TMember::kCategory == TMemberCategory::kField) {
      members.Fields[field++] =
          member.Maker.template Make<T>(placeMeta(member.Metadata, memberMeta));
    } else if constexpr (TMember::kCategory == TMemberCategory::kProperty) {
      members.Properties[property++] =
          member.Maker.template Make<T>(placeMeta(member.Metadata, memberMeta));
    } else {
      placeMeta(member.Metadata, ownerMeta);
    }
  };
  list.ForEach(place);
  CheckMetadata(members.OwnerMeta());
  CheckMembers(members);
  // two methods of one name and one signature: the one recorded second could never be found
  if (HasTwins(names, params, method)) TwoMethodsOfTheClassShareANameAndParameterTypes();
  return members;
}

// The records of class T's own members, as its RTL_DEFINE_CLASS lists them (T::RtlMembers, which
// RTL_CLASS declares and RTL_DEFINE_CLASS defines), in a constant of static storage.
template <class T>
inline constexpr typename TMembersFor<decltype(T::RtlMembers())>::TType kMembersOf =
    BuildMembers<T>(T::RtlMembers(), kMembersOf<T>);

}  // namespace System::Rtti::detail
