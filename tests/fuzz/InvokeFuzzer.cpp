// Turns its input into a list of steps on the reflection facility and checks each against what
// the library documents. A step is one of:
//   - a lookup by name: FindType, GetMethod (by a name on record bent in its case, cut, stretched
//     to a length around the 71 bytes that a missed lookup keeps, to 255, to 65,535 and beyond,
//     NULs put in it; or by any bytes), GetType of a type record made from the input;
//   - an Invoke of a method of any class (TestUnit's TKinds has one of each kind of value), on a
//     receiver of any kind, with arguments of every kind in a list that can be written or not;
//   - a value of any kind: TryCast and Cast to every type, ToString, AsOrdinal, FromOrdinal, and
//     every unboxing;
//   - the error report's writer, fed a class name and a message of any bytes and length.
// The steps work on the program's index (TRttiContext) or, for part of the inputs, on a fresh
// index (TRttiPool) of the modules in an order of the input's, with classes made from the input
// among them or not (of any names, deriving from each other and from the modules' classes), whose
// methods are built at the first look at each class, in the order in which the steps look.
//
// Allowed outcomes; anything else is a finding (the fuzzer stops and says what), and so is a
// sanitizer's report or a leak:
//   - An index holds exactly the types that its modules' records list and reach.
//   - A lookup finds what a plain scan of the records finds: a type by its exact qualified name; a
//     method by the search order (the class's own records in recorded order, then each ancestor's,
//     nearest first), the names equal but for the case of A to Z. GetMethods lists that order,
//     GetDeclaredMethods the class's own records, GetType the type of a record on record. A lookup
//     that finds nothing raises ENotFound when used: its Name() is the name looked up, or for a
//     name longer than 71 bytes one of at most 71, its head and its tail around "..."; its message
//     is the platform's text with that name (and the class searched).
//   - Invoke raises the first failure of the documented order: EInvocationError for the count, then
//     for var parameters given in a list that cannot be written; EInvalidCast for the receiver
//     (ArgumentIndex kNoArgument), then for the first argument that TryCast cannot convert to its
//     parameter's type, naming the method. Or it returns what the method returns when called
//     directly with the arguments converted by TryCast, boxed as the recorded result type (an
//     object as its own class), and sets each var parameter's argument as the method left it.
//   - TryCast and Cast agree; a cast to the value's own type keeps it; one between integer types
//     keeps the ordinal; ToString of an integer is its ordinal in decimal and of a String its
//     text; AsOrdinal of an ordinal value gives back the value through FromOrdinal; FromOrdinal
//     gives a value of that ordinal or raises EInvalidCast; unboxing as any type gives the value
//     or raises EInvalidCast.
//   - The report is three lines, each ended by CR LF: the report's text with the class's name, the
//     module's and the offset; the message with its full stop (empty for none); an empty line. A
//     line break in the name or the message is written as a space.
//   - A fresh index never counts more bytes filled than it holds, and once every class has been
//     looked at, it has filled all it set aside.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/detail/SysConst.hpp"
#include "invokebench/platform/Platform.hpp"

namespace {

using System::Int64;
using System::Integer;
using System::PTypeInfo;
using System::TClass;
using System::TMethodRecord;
using System::TObject;
using System::TTypeInfo;
using System::TTypeKind;
using System::Rtti::EInvalidCast;
using System::Rtti::EInvocationError;
using System::Rtti::ENotFound;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiInstanceType;
using System::Rtti::TRttiMethod;
using System::Rtti::TRttiPool;
using System::Rtti::TRttiType;
using System::Rtti::TValue;
using System::Rtti::detail::TValueAccess;
namespace SysConst = System::SysConst;
namespace TypInfo = System::TypInfo;

constinit const System::TModuleInfo ProgramModule{"invoke_fuzzer", nullptr, nullptr, {}};
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module, &TestUnit::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

constexpr std::size_t kNameLimit = System::Rtti::TLookup<const TRttiType>::kNameLimit;

[[noreturn]] void Finding(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "finding: %.*s", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    // the first bytes of what it concerns, escaped
    std::fputs(": ", stderr);
    for (const char c : detail.substr(0, 200)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        std::fputc(c, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", byte);
      }
    }
    if (detail.size() > 200) std::fprintf(stderr, "... (%zu bytes)", detail.size());
  }
  std::fputc('\n', stderr);
  std::abort();
}
void Check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) Finding(what, detail);
}

// --- the index the steps work on, and the plain scans of the records that it is checked against

// A class's own method records; TObject's are the facility's own.
std::span<const TMethodRecord> OwnRecords(TClass cls) {
  return cls == System::ClassRef<TObject> ? System::Rtti::RootMethods() : cls->Methods;
}

// The records of the search order of `cls`: its own in recorded order, then each ancestor's.
std::vector<const TMethodRecord*> SearchOrder(TClass cls) {
  std::vector<const TMethodRecord*> order;
  for (; cls != nullptr; cls = cls->Parent) {
    for (const TMethodRecord& record : OwnRecords(cls)) order.push_back(&record);
  }
  return order;
}

// A type record and its qualified name.
struct TRecorded {
  PTypeInfo handle;
  std::string name;
};

// Every type record that `modules` list or reach (a class's parent, its methods' parameter and
// result types, a class reference's class), once each, read from the records.
std::vector<TRecorded> RecordedTypes(std::span<const System::TModuleInfo* const> modules) {
  std::vector<TRecorded> found;
  std::vector<PTypeInfo> pending;
  const auto reach = [&](PTypeInfo type) {
    for (const TRecorded& seen : found) {
      if (seen.handle == type) return;
    }
    found.push_back({type, type->QualifiedName.empty()
                               ? std::string(type->UnitName) + "." + std::string(type->Name)
                               : std::string(type->QualifiedName)});
    pending.push_back(type);
  };
  for (const System::TModuleInfo* module : modules) {
    for (std::size_t i = 0; module != nullptr && i < module->Types.size(); ++i) {
      if (module->Types[i] != nullptr) reach(module->Types[i]);
      while (!pending.empty()) {
        const PTypeInfo type = pending.back();
        pending.pop_back();
        const TClass cls = type->ClassType;
        if (cls == nullptr) continue;
        if (type->Kind != TTypeKind::tkClass) {
          reach(cls->TypeInfo);
          continue;
        }
        if (cls->Parent != nullptr) reach(cls->Parent->TypeInfo);
        for (const TMethodRecord& record : OwnRecords(cls)) {
          if (record.ResultType != nullptr) reach(record.ResultType);
          for (std::size_t p = 0; p < record.ParamCount; ++p) reach(record.ParamTypes[p]);
        }
      }
    }
  }
  return found;
}

// The program's index through TRttiContext, or a fresh one; with the records of its modules.
class TIndex {
 public:
  TIndex(const TRttiPool* pool, std::span<const System::TModuleInfo* const> modules)
      : pool_(pool), recorded_(RecordedTypes(modules)) {}

  const TRttiType* Find(std::string_view name) const {
    return pool_ != nullptr ? pool_->Find(name) : context_.FindType(name).Get();
  }
  const TRttiType* Get(PTypeInfo handle) const {
    return pool_ != nullptr ? pool_->Get(handle) : context_.GetType(handle).Get();
  }
  const std::vector<const TRttiType*>& Types() {
    if (types_.empty()) types_ = pool_ != nullptr ? pool_->Types() : context_.GetTypes();
    return types_;
  }
  // The classes, in the order of Types().
  const std::vector<const TRttiInstanceType*>& Classes() {
    if (classes_.empty()) {
      for (const TRttiType* type : Types()) {
        if (type->IsInstance()) classes_.push_back(type->AsInstance());
      }
    }
    return classes_;
  }
  const std::vector<TRecorded>& Recorded() const { return recorded_; }
  const TRttiPool* Pool() const { return pool_; }

 private:
  const TRttiPool* pool_;
  std::vector<TRecorded> recorded_;
  TRttiContext context_ = TRttiContext::Create();
  std::vector<const TRttiType*> types_;
  std::vector<const TRttiInstanceType*> classes_;
};

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The type named exactly `name`, by a scan of the records.
const TRttiType* ScanForType(const TIndex& index, std::string_view name) {
  for (const TRecorded& recorded : index.Recorded()) {
    if (recorded.name == name) return index.Get(recorded.handle);
  }
  return nullptr;
}

// The index holds exactly the records' types, each by its name and its record.
void CheckTypes(TIndex& index) {
  Check(index.Types().size() == index.Recorded().size(), "the index's count of types");
  for (const TRecorded& recorded : index.Recorded()) {
    const TRttiType* type = index.Get(recorded.handle);
    Check(type != nullptr && type->Handle() == recorded.handle &&
              type->QualifiedName() == recorded.name,
          "a type on record is not in the index", recorded.name);
    Check(index.Find(recorded.name) == type, "a type is not found by its name", recorded.name);
  }
}

// --- names ---

// Lengths around the edges: the word sizes the comparisons and the hash read by, the 71 bytes a
// missed lookup keeps, a byte's count, a 16-bit count, and beyond.
constexpr std::size_t kLengths[] = {0,   1,   2,   3,   4,   7,     8,     9,     15,   16,
                                    17,  31,  32,  33,  70,  71,    72,    73,    74,   143,
                                    144, 145, 255, 256, 257, 65535, 65536, 65537, 70001};

// Every name on record: the types' qualified names, the methods' names, the enumerations' values.
std::vector<std::string> KnownNames() {
  std::vector<std::string> names;
  for (const TRttiType* type : TRttiContext::Create().GetTypes()) {
    names.emplace_back(type->QualifiedName());
    names.emplace_back(type->Name());
    if (type->IsInstance()) {
      for (const TMethodRecord& record : OwnRecords(type->AsInstance()->MetaclassType()))
        names.emplace_back(record.Name);
    }
    if (type->Handle()->TypeData != nullptr) {
      for (const System::TEnumValue& value : type->Handle()->TypeData->EnumValues)
        names.emplace_back(value.Name);
    }
  }
  return names;
}
const std::vector<std::string>& Known() {
  static const std::vector<std::string> names = KnownNames();
  return names;
}

// Some text: a name on record, bent or not, or any bytes; of any length, to 70,001 bytes.
std::string PickText(FuzzedDataProvider& in) {
  std::string text = in.ConsumeBool()
                         ? Known()[in.ConsumeIntegralInRange<std::size_t>(0, Known().size() - 1)]
                         : in.ConsumeRandomLengthString(80);
  const int edits = in.ConsumeIntegralInRange(0, 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:  // the case bit: a letter's case, or another byte altogether ('[' and '{')
        text[at] = static_cast<char>(text[at] ^ 0x20);
        break;
      case 1:
        for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        break;
      case 2:
        text.insert(at, 1, '\0');
        break;
      case 3:
        text[at] = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
        break;
      case 4:
        text.erase(at, 1);
        break;
      default:
        text.resize(at);
        break;
    }
  }
  if (in.ConsumeBool()) {
    // to one of the lengths: cut, or stretched in its middle with a byte or a name's bytes
    const std::size_t length = in.PickValueInArray(kLengths);
    if (length < text.size()) {
      text.resize(length);
    } else {
      const char fill = in.ConsumeBool() ? static_cast<char>(in.ConsumeIntegral<std::uint8_t>())
                                         : static_cast<char>(0x8A);  // continues a UTF-8 sequence
      text.insert(text.size() / 2, length - text.size(), fill);
    }
  }
  return text;
}

// Whether `kept` is what a missed lookup keeps of `name`: the name itself, or for a longer one at
// most kNameLimit bytes, a head of the name and its tail around "...".
bool IsKeptName(std::string_view kept, std::string_view name) {
  if (name.size() <= kNameLimit) return kept == name;
  if (kept.size() > kNameLimit) return false;
  // where neither cut falls inside a UTF-8 sequence, exactly the first and the last half of the
  // room beside "..."
  const std::size_t room = kNameLimit - 3;
  const std::size_t head = room - room / 2;
  const std::size_t tail = name.size() - room / 2;
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; };
  if (!continues(name[head]) && !continues(name[tail])) {
    return kept == std::string(name.substr(0, head)) + "..." + std::string(name.substr(tail));
  }
  for (std::size_t kept1 = 0; kept1 + 3 <= kept.size(); ++kept1) {
    const std::string_view kept2 = kept.substr(kept1 + 3);
    if (kept.substr(kept1, 3) == "..." && name.substr(0, kept1) == kept.substr(0, kept1) &&
        name.substr(name.size() - kept2.size()) == kept2 && kept1 + kept2.size() < name.size())
      return true;
  }
  return false;
}

// The platform's text `format` with its "%s" filled with `fills` in turn, and its "%p" with
// `address`, each in one pass over the text: what is filled in is not read again.
std::string Filled(std::string_view format, std::initializer_list<std::string_view> fills,
                   std::string_view address = {}) {
  std::string text;
  auto fill = fills.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0 && fill != fills.end()) {
      text.append(*fill++);
      ++i;
    } else if (format.compare(i, 2, "%p") == 0) {
      text.append(address);
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  return text;
}

// Using a lookup that found nothing raises ENotFound that names what was looked up.
template <class T>
void CheckMiss(const System::Rtti::TLookup<T>& lookup, std::string_view name, bool method,
               std::string_view scope) {
  try {
    static_cast<void>(*lookup);
    Finding("a lookup that found nothing raised nothing when used", name);
  } catch (const ENotFound& e) {
    Check(IsKeptName(e.Name(), name), "ENotFound's Name() is not the name looked up", name);
    const std::string expected = e.Name().empty() && scope.empty()
                                     ? std::string(SysConst::Text(method ? SysConst::SMethodNotFound
                                                                         : SysConst::STypeNotFound))
                                     : Filled(SysConst::Text(method ? SysConst::SMethodNamedNotFound
                                                                    : SysConst::STypeNamedNotFound),
                                              {e.Name(), scope});
    Check(e.Message() == expected, "ENotFound's message", e.Message());
  }
}

// FindType of `name`, against the scan; GetMethod of `name` on a class, against the search order.
void LookUp(TIndex& index, std::string_view name, const TRttiType* in) {
  const TRttiType* scanned = ScanForType(index, name);
  Check(index.Find(name) == scanned, "Find differs from the scan", name);
  if (index.Pool() == nullptr) {
    const auto found = TRttiContext::Create().FindType(name);
    Check(found.Get() == scanned, "FindType differs from the scan", name);
    if (!found) CheckMiss(found, name, false, {});
  }
  if (in == nullptr) return;
  const auto method = in->GetMethod(name);
  const TMethodRecord* expected = nullptr;
  if (in->IsInstance()) {
    for (const TMethodRecord* record : SearchOrder(in->AsInstance()->MetaclassType())) {
      if (SameTextAscii(record->Name, name)) {
        expected = record;
        break;
      }
    }
    Check(TRttiPool::MemberProbes(*in, name) >= 1, "a lookup read no slot", name);
  }
  Check((method ? method->Handle() : nullptr) == expected, "GetMethod differs from the search",
        name);
  if (!method) CheckMiss(method, name, true, in->QualifiedName());
}

// GetMethods, GetDeclaredMethods and GetType of a class, against its records.
void CheckClass(TIndex& index, const TRttiInstanceType& type) {
  const TClass cls = type.MetaclassType();
  Check(index.Get(type.Handle()) == &type, "GetType of a class's record", type.QualifiedName());
  const std::span<const TRttiMethod> declared = type.GetDeclaredMethods();
  const std::span<const TMethodRecord> own = OwnRecords(cls);
  Check(declared.size() == own.size(), "GetDeclaredMethods' count", type.QualifiedName());
  for (std::size_t i = 0; i < own.size(); ++i) {
    Check(declared[i].Handle() == &own[i] && declared[i].Parent() == &type,
          "GetDeclaredMethods' order", type.QualifiedName());
  }
  const std::vector<const TRttiMethod*> methods = type.GetMethods();
  const std::vector<const TMethodRecord*> order = SearchOrder(cls);
  Check(methods.size() == order.size(), "GetMethods' count", type.QualifiedName());
  for (std::size_t i = 0; i < order.size(); ++i) {
    Check(methods[i]->Handle() == order[i], "GetMethods' order", type.QualifiedName());
    Check(cls->InheritsFrom(methods[i]->Parent()->MetaclassType()),
          "a method's class is not the class or an ancestor", type.QualifiedName());
  }
  const TRttiInstanceType* base = type.BaseType();
  Check((base != nullptr ? base->MetaclassType() : nullptr) == cls->Parent, "BaseType",
        type.QualifiedName());
}

// A type record that nothing lists, of any name: GetType finds none, and its miss names it.
void LookUpUnrecorded(FuzzedDataProvider& in) {
  const std::string unit = PickText(in);
  const std::string name = PickText(in);
  const TTypeInfo record{TTypeKind::tkInteger, name, unit, nullptr};
  const auto found = TRttiContext::Create().GetType(&record);
  Check(!found, "GetType found a record that no module lists", name);
  CheckMiss(found, unit + "." + name, false, {});
  Check(!TRttiContext::Create().GetType(nullptr), "GetType of nullptr found something");
}

// --- values ---

// The objects an input may use, built through their class references and freed at the end.
struct TWorld {
  std::vector<TObject*> objects;
  TWorld() {
    for (const TClass cls : {System::ClassRef<TObject>, System::ClassRef<CoolUnit::TCoolClass>,
                             System::ClassRef<TestUnit::TAnimal>, System::ClassRef<TestUnit::TDog>,
                             System::ClassRef<TestUnit::TPuppy>, System::ClassRef<TestUnit::TStone>,
                             System::ClassRef<TestUnit::TKinds>}) {
      objects.push_back(cls->Create());
    }
  }
  TObject* Pick(FuzzedDataProvider& in) const {
    return objects[in.ConsumeIntegralInRange<std::size_t>(0, objects.size() - 1)];
  }
  TClass PickClass(FuzzedDataProvider& in) const { return Pick(in)->ClassType(); }
  ~TWorld() {
    for (TObject* o : objects) o->Free();
  }
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;
};

template <class T>
T PickBits(FuzzedDataProvider& in) {
  if constexpr (std::is_floating_point_v<T>) {
    using TBits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // any bit pattern (NaNs with payloads, subnormals), or a number in a range
    return in.ConsumeBool() ? std::bit_cast<T>(in.ConsumeIntegral<TBits>())
                            : static_cast<T>(in.ConsumeIntegralInRange<Int64>(-(1 << 30), 1 << 30));
  } else {
    return in.ConsumeIntegral<T>();
  }
}

// A value of any kind that can be put on record, or empty.
TValue PickValue(FuzzedDataProvider& in, const TWorld& world) {
  switch (in.ConsumeIntegralInRange(0, 22)) {
    case 0:
      return TValue();
    case 1:
      return TValue::From(PickBits<Integer>(in));
    case 2:
      return TValue::From(PickBits<Int64>(in));
    case 3:
      return TValue::From(in.ConsumeBool());
    case 4:
      return TValue::From(PickBits<double>(in));
    case 5:
      return TValue::From(PickBits<float>(in));
    case 6:
      return TValue::From(PickBits<std::int8_t>(in));
    case 7:
      return TValue::From(PickBits<std::int16_t>(in));
    case 8:
      return TValue::From(PickBits<std::uint8_t>(in));
    case 9:
      return TValue::From(PickBits<std::uint16_t>(in));
    case 10:
      return TValue::From(PickBits<std::uint32_t>(in));
    case 11:
      return TValue::From(PickBits<std::uint64_t>(in));
    case 12:
      return TValue::From(static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
    case 13:
      return TValue::From(static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>()));
    case 14:
      return TValue::From(PickText(in));
    case 15:
      return TValue::From(std::string_view(PickText(in)));
    case 16:
      return TValue::From(in.PickValueInArray(
          {TestUnit::TColor::Red, TestUnit::TColor::Green, TestUnit::TColor::Blue}));
    case 17:  // an enumeration's value by its ordinal: one of its values or none of them
      try {
        return TValue::FromOrdinal(in.ConsumeBool() ? TypInfo::TypeInfo<TestUnit::TColor>()
                                                    : TypInfo::TypeInfo<TestUnit::TSize>(),
                                   in.ConsumeIntegralInRange<Int64>(-300, 300));
      } catch (const EInvalidCast&) {
        return TValue::From(TestUnit::szMedium);
      }
    case 18:
      return TValue::From(world.Pick(in));
    case 19:
      return in.ConsumeBool() ? TValue::From<TObject*>(nullptr)
                              : TValue::From<TestUnit::TAnimal*>(nullptr);
    case 20:
      return TValue::From(world.PickClass(in));
    case 21:
      return TValue::From<TClass>(nullptr);
    default:
      return in.ConsumeBool() ? TValue::From(PickBits<long>(in))
                              : TValue::From(PickBits<unsigned long>(in));
  }
}

// A value of `type`: made from an ordinal, a number, text, an object or a class; or of any kind.
TValue PickValueOf(FuzzedDataProvider& in, const TWorld& world, PTypeInfo type) {
  if (type == nullptr || in.ConsumeBool()) return PickValue(in, world);
  switch (type->Kind) {
    case TTypeKind::tkFloat:
      return type == &TypInfo::SingleType ? TValue::From(PickBits<float>(in))
                                          : TValue::From(PickBits<double>(in));
    case TTypeKind::tkString:
      return TValue::From(PickText(in));
    case TTypeKind::tkClass: {
      TObject* object = in.ConsumeBool() ? nullptr : world.Pick(in);
      return TValue::From(object).Cast(type);  // raises EInvalidCast where it does not fit
    }
    case TTypeKind::tkClassRef:
      return TValue::From(in.ConsumeBool() ? nullptr : world.PickClass(in));
    default:
      return TValue::FromOrdinal(type,
                                 in.ConsumeIntegral<Int64>() >> in.ConsumeIntegralInRange(0, 63));
  }
}

bool SameValue(const TValue& a, const TValue& b) {
  if (a.TypeInfo() != b.TypeInfo()) return false;
  if (a.Kind() == TTypeKind::tkString) return a.AsString() == b.AsString();
  if (a.Kind() == TTypeKind::tkFloat) {
    const bool single = a.TypeInfo() == &TypInfo::SingleType;
    const double x = single ? a.AsType<float>() : a.AsDouble();
    const double y = single ? b.AsType<float>() : b.AsDouble();
    if (x != x && y != y) return true;  // NaNs of any payload
  }
  return TValueAccess::Bits(a) == TValueAccess::Bits(b);
}

bool IsIntegerType(PTypeInfo type) {
  return type != nullptr && type->TypeData != nullptr &&
         (type->Kind == TTypeKind::tkInteger || type->Kind == TTypeKind::tkInt64);
}

// Unboxes as T: the value, which boxes back to the same, or EInvalidCast.
template <class T>
void UnboxAs(const TValue& v) {
  try {
    const T unboxed = v.AsType<T>();
    if constexpr (!std::is_pointer_v<T> && !std::is_same_v<T, std::string_view>) {
      Check(SameValue(TValue::From(unboxed), v), "a value unboxed and boxed again changed",
            v.ToString());
    }
  } catch (const EInvalidCast& e) {
    Check(e.ActualType() == v.TypeInfo() && e.MethodName().empty(), "an unboxing's EInvalidCast");
  }
}

void CheckValue(FuzzedDataProvider& in, TIndex& index, const TValue& v) {
  const std::string text = v.ToString();
  const PTypeInfo type = v.TypeInfo();
  if (type == nullptr) Check(text == "(empty)", "ToString of an empty value", text);
  if (v.Kind() == TTypeKind::tkString) Check(text == v.AsString(), "ToString of a String", text);
  if (type == &TypInfo::BooleanType) {
    Check(text == (v.AsBoolean() ? "True" : "False"), "ToString of a Boolean", text);
  }
  // ordinals: to their number and back
  Int64 ordinal = 0;
  bool isOrdinal = false;
  try {
    ordinal = v.AsOrdinal();
    isOrdinal = true;
  } catch (const EInvalidCast&) {
  }
  if (isOrdinal) {
    Check(SameValue(TValue::FromOrdinal(type, ordinal), v), "FromOrdinal of AsOrdinal", text);
    if (IsIntegerType(type)) Check(text == std::to_string(ordinal), "ToString of an integer", text);
  } else {
    Check(!IsIntegerType(type) || type == &TypInfo::UInt64Type, "AsOrdinal of an integer", text);
  }
  const std::vector<const TRttiType*>& types = index.Types();
  const Int64 any = in.ConsumeIntegral<Int64>();
  const PTypeInfo someType =
      types[in.ConsumeIntegralInRange<std::size_t>(0, types.size() - 1)]->Handle();
  try {
    const TValue made = TValue::FromOrdinal(someType, any);
    Check(made.TypeInfo() == someType && made.AsOrdinal() == any, "FromOrdinal's value");
  } catch (const EInvalidCast&) {
  }
  // conversions to every type
  for (const TRttiType* target : types) {
    TValue out;
    const bool fits = v.TryCast(target->Handle(), out);
    try {
      const TValue cast = v.Cast(target->Handle());
      Check(fits && SameValue(cast, out), "Cast converted what TryCast did not, or otherwise",
            target->QualifiedName());
    } catch (const EInvalidCast& e) {
      Check(!fits && e.ExpectedType() == target->Handle(), "Cast refused what TryCast converted",
            target->QualifiedName());
      continue;
    }
    if (target->Handle() == type) Check(SameValue(out, v), "a cast to the value's own type", text);
    if (v.Kind() == TTypeKind::tkClass) {
      Check(out.AsObject() == v.AsObject(), "a cast of an object", text);
    } else if (out.TypeInfo() != target->Handle()) {
      Finding("a cast's value is not of its type", target->QualifiedName());
    }
    if (IsIntegerType(type) && IsIntegerType(target->Handle()) && isOrdinal)
      Check(out.AsOrdinal() == ordinal, "a conversion between integers changed the value", text);
  }
  UnboxAs<Integer>(v);
  UnboxAs<Int64>(v);
  UnboxAs<bool>(v);
  UnboxAs<double>(v);
  UnboxAs<float>(v);
  UnboxAs<std::int8_t>(v);
  UnboxAs<std::int16_t>(v);
  UnboxAs<std::uint8_t>(v);
  UnboxAs<std::uint16_t>(v);
  UnboxAs<std::uint32_t>(v);
  UnboxAs<std::uint64_t>(v);
  UnboxAs<char>(v);
  UnboxAs<char16_t>(v);
  UnboxAs<std::string>(v);
  UnboxAs<std::string_view>(v);
  UnboxAs<TestUnit::TColor>(v);
  UnboxAs<TestUnit::TSize>(v);
  UnboxAs<TClass>(v);
  UnboxAs<TObject*>(v);
  UnboxAs<TestUnit::TAnimal*>(v);
  UnboxAs<CoolUnit::TCoolClass*>(v);
}

// --- calls, and what the methods return when called directly ---

template <class M>
struct TMember;
template <class C, class R, class... A>
struct TMember<R (C::*)(A...)> {
  using TClassType = C;
  using TResult = R;
  using TArgs = std::tuple<A...>;
};
template <class C, class R, class... A>
struct TMember<R (C::*)(A...) const> : TMember<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct TMember<R (C::*)(A...) noexcept> : TMember<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct TMember<R (C::*)(A...) const noexcept> : TMember<R (C::*)(A...)> {};

// The call of member function M on `self` with `args`, each of its parameter's type: the result,
// boxed; each var parameter's argument set to what M left in it.
template <auto M, class... A, std::size_t... I>
TValue CallDirectly(TObject* self, std::span<TValue> args, std::tuple<A...>* /*signature*/,
                    std::index_sequence<I...> /*each*/) {
  using C = typename TMember<decltype(M)>::TClassType;
  using R = typename TMember<decltype(M)>::TResult;
  std::tuple<std::remove_cvref_t<A>...> locals{args[I].AsType<std::remove_cvref_t<A>>()...};
  auto* const receiver = static_cast<C*>(self);
  TValue result;
  if constexpr (std::is_void_v<R>) {
    (receiver->*M)(std::get<I>(locals)...);
  } else {
    result = TValue::From((receiver->*M)(std::get<I>(locals)...));
  }
  (..., (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>
             ? static_cast<void>(args[I] = TValue::From(std::get<I>(locals)))
             : static_cast<void>(0)));
  return result;
}
template <auto M>
TValue Direct(TObject* self, std::span<TValue> args) {
  using TArgs = typename TMember<decltype(M)>::TArgs;
  return CallDirectly<M>(self, args, static_cast<TArgs*>(nullptr),
                         std::make_index_sequence<std::tuple_size_v<TArgs>>());
}

TValue ClassTypeDirectly(TObject* self, std::span<TValue> /*args*/) {
  return TValue::From(self->ClassType());
}
TValue InheritsFromDirectly(TObject* self, std::span<TValue> args) {
  return TValue::From(self->InheritsFrom(args[0].AsClass()));
}

struct TDirect {
  std::string_view type;  // the qualified name of the class whose records hold the method
  std::string_view method;
  TValue (*call)(TObject* self, std::span<TValue> args);
};
using TestUnit::TAnimal;
using TestUnit::TDog;
using TestUnit::TKinds;
const TDirect kDirect[] = {
    {"System.TObject", "ClassType", &ClassTypeDirectly},
    {"System.TObject", "InheritsFrom", &InheritsFromDirectly},
    {"CoolUnit.TCoolClass", "Foo", &Direct<&CoolUnit::TCoolClass::Foo>},
    {"TestUnit.TAnimal", "Speak", &Direct<&TAnimal::Speak>},
    {"TestUnit.TAnimal", "Legs", &Direct<&TAnimal::Legs>},
    {"TestUnit.TAnimal", "EchoInt64", &Direct<&TAnimal::EchoInt64>},
    {"TestUnit.TAnimal", "EchoDouble", &Direct<&TAnimal::EchoDouble>},
    {"TestUnit.TAnimal", "EchoBoolean", &Direct<&TAnimal::EchoBoolean>},
    {"TestUnit.TAnimal", "EchoAnimal", &Direct<&TAnimal::EchoAnimal>},
    {"TestUnit.TAnimal", "EchoClass", &Direct<&TAnimal::EchoClass>},
    {"TestUnit.TAnimal", "Noop", &Direct<&TAnimal::Noop>},
    {"TestUnit.TAnimal", "Sum9", &Direct<&TAnimal::Sum9>},
    {"TestUnit.TAnimal", "Caf\xC3\xA9", &Direct<&TAnimal::Speak>},
    {"TestUnit.TAnimal", "Caf\xE9", &Direct<&TAnimal::Speak>},
    {"TestUnit.TAnimal", "Tag_1", &Direct<&TAnimal::Speak>},
    {"TestUnit.TAnimal",
     "Cr\xE8"
     "meBr\xFB"
     "l\xE9"
     "e",
     &Direct<&TAnimal::Speak>},
    {"TestUnit.TDog", "speak", &Direct<&TDog::SpeakLower>},
    {"TestUnit.TDog", "SPEAK", &Direct<&TDog::SpeakUpper>},
    {"TestUnit.TDog", "Fetch", &Direct<&TDog::Fetch>},
    {"TestUnit.TKinds", "Int8", &Direct<&TKinds::Int8>},
    {"TestUnit.TKinds", "Int16", &Direct<&TKinds::Int16>},
    {"TestUnit.TKinds", "Int64Sub", &Direct<&TKinds::Int64Sub>},
    {"TestUnit.TKinds", "UInt8", &Direct<&TKinds::UInt8>},
    {"TestUnit.TKinds", "UInt16", &Direct<&TKinds::UInt16>},
    {"TestUnit.TKinds", "UInt32", &Direct<&TKinds::UInt32>},
    {"TestUnit.TKinds", "UInt64", &Direct<&TKinds::UInt64>},
    {"TestUnit.TKinds", "Long", &Direct<&TKinds::Long>},
    {"TestUnit.TKinds", "Single", &Direct<&TKinds::Single>},
    {"TestUnit.TKinds", "DoubleSub", &Direct<&TKinds::DoubleSub>},
    {"TestUnit.TKinds", "NextChar", &Direct<&TKinds::NextChar>},
    {"TestUnit.TKinds", "NextUnit", &Direct<&TKinds::NextUnit>},
    {"TestUnit.TKinds", "Less", &Direct<&TKinds::Less>},
    {"TestUnit.TKinds", "Join", &Direct<&TKinds::Join>},
    {"TestUnit.TKinds", "Tail", &Direct<&TKinds::Tail>},
    {"TestUnit.TKinds", "NextColor", &Direct<&TKinds::NextColor>},
    {"TestUnit.TKinds", "Grow", &Direct<&TKinds::Grow>},
    {"TestUnit.TKinds", "Mix", &Direct<&TKinds::Mix>},
    {"TestUnit.TKinds", "Swap", &Direct<&TKinds::Swap>},
    {"TestUnit.TKinds", "Append", &Direct<&TKinds::Append>},
    {"TestUnit.TKinds", "Keep", &Direct<&TKinds::Keep>},
};

// What a call must raise, in the documented order; empty where it must succeed.
struct TExpectedError {
  enum TKind { kNone, kCount, kNotWritable, kReceiver, kArgument } kind = kNone;
  std::size_t argument = 0;
};

TExpectedError ExpectedError(const TRttiMethod& method, const System::Rtti::TInvokeTarget& self,
                             TClass receiverClass, std::span<const TValue> args, bool writable) {
  const std::span<const System::Rtti::TRttiParameter> params = method.GetParameters();
  if (args.size() != params.size()) return {TExpectedError::kCount};
  bool hasVar = false;
  for (const auto& param : params) hasVar = hasVar || param.Flags() == System::TParamFlags::pfVar;
  if (hasVar && !writable) return {TExpectedError::kNotWritable};
  const TClass owner = method.Parent()->MetaclassType();
  const bool fits = receiverClass != nullptr && receiverClass->InheritsFrom(owner) &&
                    (method.IsConstructor() ? self.IsClass() : self.IsInstance());
  if (!fits) return {TExpectedError::kReceiver};
  for (std::size_t i = 0; i < args.size(); ++i) {
    TValue out;
    if (!args[i].TryCast(params[i].ParamType()->Handle(), out))
      return {TExpectedError::kArgument, i};
  }
  return {};
}

void CallOne(FuzzedDataProvider& in, TIndex& index, const TWorld& world) {
  const std::vector<const TRttiInstanceType*>& classes = index.Classes();
  const TRttiInstanceType& type =
      *classes[in.ConsumeIntegralInRange<std::size_t>(0, classes.size() - 1)];
  const std::vector<const TRttiMethod*> methods = type.GetMethods();
  const TRttiMethod* method =
      methods[in.ConsumeIntegralInRange<std::size_t>(0, methods.size() - 1)];
  // the methods that a direct call can check, of the classes that kDirect lists
  if (std::none_of(std::begin(kDirect), std::end(kDirect), [method](const TDirect& direct) {
        return direct.type == method->Parent()->QualifiedName();
      }))
    return;
  if (in.ConsumeBool()) {
    // by its name as a user may write it
    std::string name(method->Name());
    for (char& c : name) {
      if (c >= 'A' && c <= 'z' && in.ConsumeBool()) c = static_cast<char>(c ^ 0x20);
    }
    const auto found = type.GetMethod(name);
    if (!found) return;  // a case bit flipped on a byte that is no letter
    method = found.Get();
  }

  // the receiver
  TObject* instance = nullptr;
  TClass classRef = nullptr;
  TValue boxed;
  enum { kInstance, kClass, kBoxed, kTarget } how = kInstance;
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      instance = world.Pick(in);
      break;
    case 1:
      how = kClass;
      classRef = in.ConsumeBool() ? world.PickClass(in) : nullptr;
      break;
    case 2:
      how = kBoxed;
      boxed = PickValue(in, world);
      break;
    case 3:
      how = kTarget;
      instance = in.ConsumeBool() ? world.Pick(in) : nullptr;
      break;
    default:
      break;  // nil
  }
  const System::Rtti::TInvokeTarget self = how == kClass   ? System::Rtti::TInvokeTarget(classRef)
                                           : how == kBoxed ? System::Rtti::TInvokeTarget(boxed)
                                                           : System::Rtti::TInvokeTarget(instance);
  TClass receiverClass = nullptr;
  if (self.IsInstance()) {
    receiverClass = self.Self().Instance != nullptr ? self.Self().Instance->ClassType() : nullptr;
  } else if (self.IsClass()) {
    receiverClass = self.Self().Class;
  }

  // the arguments: of the parameters' types mostly, their count mostly the parameters'
  const std::span<const System::Rtti::TRttiParameter> params = method->GetParameters();
  std::size_t count = params.size();
  if (in.ConsumeIntegralInRange(0, 7) == 0) count = in.ConsumeIntegralInRange<std::size_t>(0, 10);
  std::vector<TValue> args;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      args.push_back(
          PickValueOf(in, world, i < params.size() ? params[i].ParamType()->Handle() : nullptr));
    } catch (const EInvalidCast&) {
      args.push_back(PickValue(in, world));
    }
  }
  const std::vector<TValue> given = args;
  const bool writable = in.ConsumeBool();
  const TExpectedError expected = ExpectedError(*method, self, receiverClass, args, writable);

  TValue result;
  bool returned = false;
  try {
    if (how == kInstance && writable) {
      result = method->Invoke(instance, args);  // the word call where it has one
    } else if (writable) {
      result = method->Invoke(self, std::span<TValue>(args));
    } else {
      result = method->Invoke(self, std::span<const TValue>(args));
    }
    returned = true;
  } catch (const EInvocationError& e) {
    Check(e.MethodName() == method->Name(), "EInvocationError names another method", e.Message());
    Check(expected.kind == TExpectedError::kCount || expected.kind == TExpectedError::kNotWritable,
          "EInvocationError out of the documented order", method->Name());
    Check(e.ExpectedCount() == params.size() &&
              e.GivenCount() == (expected.kind == TExpectedError::kCount ? count : params.size()),
          "EInvocationError's counts", method->Name());
  } catch (const EInvalidCast& e) {
    Check(e.MethodName() == method->Name(), "EInvalidCast names another method", e.Message());
    const int argument = expected.kind == TExpectedError::kReceiver
                             ? EInvalidCast::kNoArgument
                             : static_cast<int>(expected.argument);
    Check((expected.kind == TExpectedError::kReceiver ||
           expected.kind == TExpectedError::kArgument) &&
              e.ArgumentIndex() == argument,
          "EInvalidCast out of the documented order", method->Name());
    if (expected.kind == TExpectedError::kArgument) {
      Check(e.ExpectedType() == params[expected.argument].ParamType()->Handle() &&
                e.ActualType() == args[expected.argument].TypeInfo(),
            "EInvalidCast's types", method->Name());
    }
  } catch (const std::exception& e) {
    Finding("Invoke raised an error it does not document", e.what());
  } catch (...) {
    Finding("Invoke raised something that is no error");
  }
  if (!returned) {
    for (std::size_t i = 0; i < args.size(); ++i)
      Check(SameValue(args[i], given[i]), "a call that failed changed an argument", method->Name());
    return;
  }
  Check(expected.kind == TExpectedError::kNone, "Invoke did what it must refuse", method->Name());

  // the result against the method's own call with the arguments converted
  const TRttiType* resultType = method->ReturnType();
  if (resultType == nullptr) {
    Check(result.IsEmpty(), "a procedure's result is not empty", method->Name());
  } else if (resultType->IsInstance()) {
    Check(result.Kind() == TTypeKind::tkClass, "an object result's type", method->Name());
  } else {
    Check(result.TypeInfo() == resultType->Handle(), "a result's type", method->Name());
  }
  if (method->IsConstructor()) {
    TObject* made = result.AsObject();
    Check(made != nullptr && made->ClassType() == receiverClass,
          "a constructor built an instance of another class", method->Name());
    made->Free();
    return;
  }
  std::vector<TValue> converted(args.size());
  for (std::size_t i = 0; i < given.size(); ++i)
    Check(given[i].TryCast(params[i].ParamType()->Handle(), converted[i]), "a conversion");
  for (const TDirect& direct : kDirect) {
    if (direct.type != method->Parent()->QualifiedName() || direct.method != method->Name())
      continue;
    const TValue expectedResult = direct.call(self.Self().Instance, converted);
    Check(SameValue(result, expectedResult), "Invoke's result is not the method's",
          std::string(method->Name()) + ": " + result.ToString() + " for " +
              expectedResult.ToString());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const TValue& wanted =
          params[i].Flags() == System::TParamFlags::pfVar ? converted[i] : given[i];
      Check(SameValue(args[i], wanted), "an argument after the call", method->Name());
    }
    return;
  }
  Finding("a method with no direct call to check it against", method->Name());
}

// --- the report ---

int ReportFile() {
  static const int file = memfd_create("report", 0);
  return file;
}

// The report's shape, whatever the class's name and the message hold.
void WriteReportOf(FuzzedDataProvider& in) {
  const std::string className = PickText(in);
  const std::string message = PickText(in);
  const void* address = nullptr;
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      break;
    case 1:
      address = __builtin_return_address(0);  // the fuzzer's own code
      break;
    default:  // any address at all: one that no module holds is the program's at offset 0
      address = reinterpret_cast<const void*>(in.ConsumeIntegral<std::uintptr_t>());
      break;
  }
  const int file = ReportFile();
  Check(file >= 0 && ftruncate(file, 0) == 0 && lseek(file, 0, SEEK_SET) == 0, "the report's file");
  System::SysUtils::detail::WriteReport(file, className, address, message);
  std::string report(static_cast<std::size_t>(lseek(file, 0, SEEK_END)), '\0');
  Check(pread(file, report.data(), report.size(), 0) == static_cast<ssize_t>(report.size()),
        "the report's file");

  // the first line as the text says it, the module as the report names it
  char fileName[256];
  const System::Platform::TCodeLocation where = System::Platform::LocateCode(address, fileName);
  char offset[9];
  std::snprintf(offset, sizeof offset, "%08llX",
                static_cast<unsigned long long>(where.Offset & 0xFFFFFFFFU));
  // a line break of what is filled in is written as a space
  const auto inLine = [](std::string text) {
    for (char& c : text) c = c == '\r' || c == '\n' ? ' ' : c;
    return text;
  };
  const std::string first = Filled(SysConst::Text(SysConst::SExceptionReport),
                                   {inLine(className), where.FileName}, offset);
  const std::string second =
      message.empty() || message.back() == '.' ? inLine(message) : inLine(message) + ".";
  const auto lineBreaks = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  // three lines, each ended by CR LF, none holding a line break of its own
  const std::size_t end1 = report.find("\r\n");
  Check(end1 != std::string::npos && report.size() >= end1 + 6 &&
            report.compare(report.size() - 4, 4, "\r\n\r\n") == 0,
        "the report's shape", report);
  const std::string_view line1(report.data(), end1);
  const std::string_view line2(report.data() + end1 + 2, report.size() - end1 - 6);
  Check(!lineBreaks(line1) && !lineBreaks(line2), "the report is not three lines", report);
  if (!where.FileName.empty()) Check(line1 == first, "the report's first line", report);
  Check(line2 == second, "the report's message line", report);
}

// --- a fresh index ---

// Classes made from the input, for a fresh index: of any names, deriving from each other or from
// the modules' classes, with methods of any names (copies of a record on record, renamed), listed
// in an order of the input's, a class before its parent as often as after it. Their methods are
// looked up, listed and counted, never called: no instance has their class.
class TMadeRecords {
 public:
  explicit TMadeRecords(FuzzedDataProvider& in) {
    const TMethodRecord& model = TestUnit::TAnimal::ClassDefinition.Class.Methods[0];
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 8);
    std::vector<std::string_view> taken;
    for (std::size_t i = 0; i < count; ++i) {
      // its name, unique among them; its parent, one made before it or a class on record
      std::string& name = texts_.emplace_back(PickText(in));
      while (std::find(taken.begin(), taken.end(), name) != taken.end()) name.push_back('+');
      taken.push_back(name);
      const std::size_t parent = in.ConsumeIntegralInRange<std::size_t>(0, i + 2);
      const TClass parentClass = parent < i        ? &classes_[parent]
                                 : parent == i     ? System::ClassRef<TObject>
                                 : parent == i + 1 ? System::ClassRef<TestUnit::TDog>
                                                   : System::ClassRef<TestUnit::TKinds>;
      std::vector<TMethodRecord>& methods = methods_.emplace_back();
      const std::size_t methodCount = in.ConsumeIntegralInRange<std::size_t>(0, 12);
      for (std::size_t m = 0; m < methodCount; ++m) {
        methods.push_back(model);
        methods.back().Name = texts_.emplace_back(PickText(in));
      }
      TTypeInfo& type = types_.emplace_back(TTypeInfo{TTypeKind::tkClass, name, "Made", nullptr});
      type.ClassType = &classes_.emplace_back(
          System::TClassRecord{&type, parentClass, 0, nullptr, nullptr, methods});
      listed_.push_back(&type);
    }
    for (std::size_t i = listed_.size(); i > 1; --i)
      std::swap(listed_[i - 1], listed_[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    module_.Types = listed_;
  }
  const System::TModuleInfo* Module() const { return &module_; }

 private:
  // what the records point at stays where it is
  std::deque<std::string> texts_;
  std::deque<std::vector<TMethodRecord>> methods_;
  std::deque<TTypeInfo> types_;
  std::deque<System::TClassRecord> classes_;
  std::vector<PTypeInfo> listed_;
  System::TModuleInfo module_{"Made", nullptr, nullptr, {}};
};

// The modules of a fresh index, in an order of the input's: some listed twice, or none; the
// classes made from the input among them, where there are any.
std::vector<const System::TModuleInfo*> PickModules(FuzzedDataProvider& in,
                                                    const TMadeRecords* made) {
  const System::TModuleInfo* const all[] = {&TestUnit::Module, &CoolUnit::Module, &TypInfo::Module,
                                            nullptr};
  std::vector<const System::TModuleInfo*> modules;
  const int count = in.ConsumeIntegralInRange(1, 5);
  for (int i = 0; i < count; ++i) modules.push_back(in.PickValueInArray(all));
  if (made != nullptr) {
    modules.insert(modules.begin() + in.ConsumeIntegralInRange<std::ptrdiff_t>(0, count),
                   made->Module());
  }
  return modules;
}

void RunSteps(FuzzedDataProvider& in, TIndex& index, const TWorld& world) {
  const int steps = in.ConsumeIntegralInRange(1, 12);
  const std::vector<const TRttiType*>& types = index.Types();
  // an index of the built-in types alone has no class
  const int last = index.Classes().empty() ? 1 : 6;
  for (int step = 0; step < steps && in.remaining_bytes() > 0; ++step) {
    const int kind = in.ConsumeIntegralInRange(0, 6);
    switch (kind <= last ? kind : 4) {
      case 0:
      case 1: {
        const std::string name = PickText(in);
        const TRttiType* scope =
            in.ConsumeBool() ? types[in.ConsumeIntegralInRange<std::size_t>(0, types.size() - 1)]
                             : index.Find(PickText(in));
        LookUp(index, name, scope);
        break;
      }
      case 2: {
        const std::vector<const TRttiInstanceType*>& classes = index.Classes();
        CheckClass(index, *classes[in.ConsumeIntegralInRange<std::size_t>(0, classes.size() - 1)]);
        break;
      }
      case 3:
        CallOne(in, index, world);
        break;
      case 4:
        CheckValue(in, index, PickValue(in, world));
        break;
      case 5:
        if (index.Pool() == nullptr) {
          LookUpUnrecorded(in);
        } else {
          WriteReportOf(in);
        }
        break;
      default:
        WriteReportOf(in);
        break;
    }
  }
}

void RunOne(FuzzedDataProvider& in) {
  const TWorld world;
  if (!in.ConsumeBool()) {
    std::vector<const System::TModuleInfo*> modules(kUnits.begin(), kUnits.end());
    modules.push_back(&ProgramModule);
    TIndex index(nullptr, modules);
    if (in.ConsumeIntegralInRange(0, 15) == 0) CheckTypes(index);
    RunSteps(in, index, world);
    return;
  }
  std::optional<TMadeRecords> made;
  if (in.ConsumeBool()) made.emplace(in);
  const std::vector<const System::TModuleInfo*> modules = PickModules(in, made ? &*made : nullptr);
  const TRttiPool pool(modules);
  TIndex index(&pool, modules);
  Check(pool.FilledBytes() <= pool.HeapBytes(), "a fresh index filled more than it holds");
  CheckTypes(index);
  if (pool.TypeCount() == 0) return;
  if (in.remaining_bytes() > 0) RunSteps(in, index, world);
  Check(pool.FilledBytes() <= pool.HeapBytes(), "a fresh index filled more than it holds");
  if (in.ConsumeBool()) {
    // every class looked at, in an order of the input's: all is built, within what was set aside
    // (a table that answers to fewer names than its room allows leaves the rest), and a second
    // look fills nothing more
    std::vector<const TRttiInstanceType*> classes = index.Classes();
    for (std::size_t i = classes.size(); i > 1; --i)
      std::swap(classes[i - 1], classes[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    for (const TRttiInstanceType* type : classes) static_cast<void>(type->GetDeclaredMethods());
    const std::size_t filled = pool.FilledBytes();
    Check(filled <= pool.HeapBytes(), "a fresh index filled more than it set aside");
    for (const TRttiInstanceType* type : classes) static_cast<void>(type->GetMethod("Create"));
    Check(pool.FilledBytes() == filled, "a second look at built classes filled more");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (!SysInit::InitExe(Program)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  RunOne(in);
  return 0;
}
