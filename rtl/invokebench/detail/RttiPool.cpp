// The index of recorded types.
//
// WHAT IT HOLDS. One object for every type that the recorded modules list and every type those
// reach (a class's parent, the types of its methods' parameters and results, of its fields and
// properties, of a record's fields), in an array `types_`; two tables into that array, by
// qualified name (FindType) and by the address of the type record (GetType, and the building
// itself); and for each class (and record) a table of the names it answers to for each kind of
// member (methods, fields, properties), own and inherited, with the member objects it points at.
// All of it is built from constant records, never changed once built, and never given back before
// the index is destroyed (the program's index lives to the end of the process).
//
// TABLES. Every table is open addressing with linear probing (detail/OpenTable.hpp), at most half
// full, a power of two in size. A key's hash is a 64-bit hash of every byte of it
// (detail/Names.hpp); its high half is the key's tag, and the tag's low bits are its home slot,
// so that an entry can be placed again from its tag alone. A slot keeps some of the tag beside
// its entry, which rules out most slots without a look at the entry's name:
//   - types by name and by handle: 8 bytes a slot, the whole tag and the index into `types_`;
//     a hit compares the name once, a miss stops at the first empty slot, mostly the home one.
//   - a class's (or record's) member names, one table for each kind of member (methods, fields,
//     properties): 4 bytes a slot (TMemberSlot), the tag's high byte and a 24-bit index into
//     that kind's array of member objects; the name is compared without regard to the case of A
//     to Z.
// One test of each table's tags would pass if a probe trusted a tag and skipped the comparison,
// so the tests find names that share a tag and check that one does not answer for the other.
//
// SEARCH ORDER. GetMethod returns the first method of the class's search order that answers to
// the name: the class's own records in recorded order, then each ancestor's, nearest first; the
// same for fields and properties. A class's table holds, for each name, exactly that member: its
// parent's table (which holds the same for the parent), then the own members placed over it, the
// last recorded first, so that the first of a name ends up in its slot. Each member placed is
// told the member it covered, its next overload (NextOverload): the members of one name form a
// chain in search order, which GetMethods(name) and GetMethod(name, args) walk, through the
// ancestors' members too. A lookup reads one table, whatever the depth at which the member is
// declared: at 100,000 classes in chains of 16, a method of the root-most class costs what an own
// one does (14.4 ns against 14.1 ns). A class without members of a kind shares its
// parent's table of that kind.
//
// FIRST USE. The index of the program is built on the first call that needs it, once, by
// whichever thread asks first (a function-local static). The build reads each record once, in
// the order of the modules' lists, each listed type and then depth first what it reaches. A
// type's object is placed (in the arena `objects_`) when the type is first seen, so that an
// object can point at a parent that is built after it, and built in its turn. Much of the time of
// a build goes into waiting for cache lines of its own tables, probed at random: the set of types
// seen and the table by name are asked for a few types ahead (PrefetchAddress). The records
// themselves are read in their order, which the processor's own prefetching follows.
//
// LAZY BUILD OF MEMBERS. The first use builds no member: it counts each type's members of each
// kind, their parameters and the slots of its tables, and sets aside room for all of them at
// once, in pages that come at their first touch (Platform::TPageFill::OnTouch) and cost nothing
// untouched. A table's room is for its own names and its parent's at most (TNameCounter), and
// never for more names than the whole program records of that kind: a chain of classes that
// override the same names would otherwise set aside room growing with the square of its depth.
// The first GetMethod, GetField, GetProperty (or a listing of any of them) of a type builds all
// its members and tables, and its ancestors' not built yet, root-most first, under `buildLock_`.
// Each table takes exactly the slots its names need (the own names new to the parent's are
// counted first, in the front of its room), so that what is built is no larger than a table
// sized for its names alone. The type's pointer to its table of methods (`methodSlots_`) is set
// last, with release order; a lookup reads it with acquire order (a plain load on x86 and a
// load-acquire on AArch64), so that a type already built is read with no lock, and its objects
// are seen whole. Nothing is allocated after the first use.
#include "invokebench/detail/RttiPool.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/detail/Check.hpp"

namespace System::Rtti {

namespace {

using detail::AddressTag;
using detail::NameTag;
using detail::SlotsFor;
using detail::TOpenTable;
using TSlot = TRttiPool::TSlot;
constexpr std::uint32_t kEmpty = TRttiPool::kEmpty;
constexpr TSlot kEmptyTypeSlot{0, kEmpty};

bool IsEmptyTypeSlot(TSlot slot) noexcept { return slot.index == kEmpty; }

// The tables of types: by qualified name, compared byte for byte, and by handle.
struct TTypesByName {
  using TSlot = TRttiPool::TSlot;
  const TRttiType* const* Types;
  static bool IsEmpty(TSlot slot) noexcept { return IsEmptyTypeSlot(slot); }
  RTL_LOOKUP_INLINE bool Holds(TSlot slot, std::uint32_t tag,
                               std::string_view name) const noexcept {
    return slot.tag == tag && detail::SameName<false>(Types[slot.index]->QualifiedName(), name);
  }
  // The key of the type at an index while the table is built: its name is read only where a
  // slot's tag is the type's, so that the build does not bring every type's object back into
  // the caches for a name it seldom compares.
  struct TTypeAt {
    std::uint32_t Index;
  };
  bool Holds(TSlot slot, std::uint32_t tag, TTypeAt type) const noexcept {
    return slot.tag == tag && detail::SameName<false>(Types[slot.index]->QualifiedName(),
                                                      Types[type.Index]->QualifiedName());
  }
};
struct TTypesByHandle {
  using TSlot = TRttiPool::TSlot;
  const TRttiType* const* Types;
  static bool IsEmpty(TSlot slot) noexcept { return IsEmptyTypeSlot(slot); }
  bool Holds(TSlot slot, std::uint32_t tag, PTypeInfo handle) const noexcept {
    return slot.tag == tag && Types[slot.index]->Handle() == handle;
  }
};
// The set of types found while the index is built, by handle: indexes into `found`.
struct TFoundHandles {
  using TSlot = TRttiPool::TSlot;
  const PTypeInfo* Found;
  static bool IsEmpty(TSlot slot) noexcept { return IsEmptyTypeSlot(slot); }
  bool Holds(TSlot slot, std::uint32_t tag, PTypeInfo handle) const noexcept {
    return slot.tag == tag && Found[slot.index] == handle;
  }
};

// A hint that `address` is read soon; tables are probed at random, and most of the time of
// building an index goes into waiting for their cache lines.
inline void PrefetchAddress(const void* address) noexcept {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

// How many types ahead of the one being read its slots in the tables are asked for.
constexpr std::size_t kAhead = 16;

// How many times the slots of tables of the types' own names their room may take before it is
// bounded by the names the program has.
constexpr std::size_t kLooseRoom = 16;

// The table of a class that answers to no name at all.
constinit const detail::TMemberSlot kNoSlots[1] = {detail::kEmptySlot};

// The own member records of a class or a record: TObject's methods are the facility's own (see
// RootMethods); a record has fields only.
std::span<const TMethodRecord> MethodsOf(PTypeInfo type) noexcept {
  if (type->Kind != TTypeKind::tkClass) return {};
  return type->ClassType == ClassRef<TObject> ? RootMethods() : type->ClassType->Methods;
}
std::span<const TFieldRecord> FieldsOf(PTypeInfo type) noexcept {
  if (type->Kind == TTypeKind::tkClass) return type->ClassType->Fields;
  return type->TypeData != nullptr ? type->TypeData->Fields : std::span<const TFieldRecord>();
}
std::span<const TPropertyRecord> PropertiesOf(PTypeInfo type) noexcept {
  if (type->Kind == TTypeKind::tkClass) return type->ClassType->Properties;
  return {};
}
bool IsStructured(PTypeInfo type) noexcept {
  return type->Kind == TTypeKind::tkClass || type->Kind == TTypeKind::tkRecord;
}

// The types found so far, in an open-addressing table at most half full that grows as types are
// added.
class THandleSet {
 public:
  // Room for `expected` types before it grows.
  explicit THandleSet(std::size_t expected) : slots(SlotsFor(expected), kEmptyTypeSlot) {}

  detail::TBlockVector<TSlot> slots;

  // Asks the processor to fetch the slot where a search for `handle` begins.
  void Prefetch(PTypeInfo handle) const noexcept {
    PrefetchAddress(&slots[AddressTag(handle) & (slots.size() - 1)]);
  }

  struct TInserted {
    std::uint32_t index;  // of the handle in `found`
    bool added;
  };
  // Adds `handle` to `found` unless it is there already.
  TInserted Insert(PTypeInfo handle, detail::TBlockVector<PTypeInfo>& found) {
    if (2 * (found.size() + 1) > slots.size()) Grow();
    const std::uint32_t tag = AddressTag(handle);
    const auto probe = Table(found).Probe(tag, handle);
    if (probe.Found) return {slots[probe.Slot].index, false};
    RUNTIME_CHECK(found.size() < kEmpty, "too many types on record");
    const auto index = static_cast<std::uint32_t>(found.size());
    slots[probe.Slot] = TSlot{tag, index};
    found.push_back(handle);
    return {index, true};
  }

 private:
  TOpenTable<TFoundHandles> Table(const detail::TBlockVector<PTypeInfo>& found) const noexcept {
    return {slots.data(), slots.size() - 1, {found.data()}};
  }
  void Grow() {
    detail::TBlockVector<TSlot> grown(2 * slots.size(), kEmptyTypeSlot);
    const TOpenTable<TFoundHandles> table{grown.data(), grown.size() - 1, {nullptr}};
    for (const TSlot entry : slots) {
      if (!IsEmptyTypeSlot(entry)) grown[table.EmptySlotFor(entry.tag)] = entry;
    }
    slots.swap(grown);
  }
};

// The distinct names of one kind of member in the whole program (letter case of A to Z ignored),
// counted at the first use: no class answers to more, which bounds the room of every table.
class TNameCounter {
 public:
  void Add(std::string_view name) {
    if (2 * (names_.size() + 1) > slots_.size()) Grow();
    const std::uint32_t tag = detail::FoldedNameTag(name);
    const auto probe = Table().Probe(tag, name);
    if (probe.Found) return;
    slots_[probe.Slot] = TSlot{tag, static_cast<std::uint32_t>(names_.size())};
    names_.push_back(name);
  }
  std::size_t Count() const noexcept { return names_.size(); }

 private:
  struct TNames {
    using TSlot = TRttiPool::TSlot;
    const std::string_view* Names;
    static bool IsEmpty(TSlot slot) noexcept { return IsEmptyTypeSlot(slot); }
    bool Holds(TSlot slot, std::uint32_t tag, std::string_view name) const noexcept {
      return slot.tag == tag && detail::SameTextAscii(Names[slot.index], name);
    }
  };
  TOpenTable<TNames> Table() const noexcept {
    return {slots_.data(), slots_.size() - 1, {names_.data()}};
  }
  void Grow() {
    detail::TBlockVector<TSlot> grown(slots_.empty() ? 16 : 2 * slots_.size(), kEmptyTypeSlot);
    const TOpenTable<TNames> table{grown.data(), grown.size() - 1, {nullptr}};
    for (const TSlot entry : slots_) {
      if (!IsEmptyTypeSlot(entry)) grown[table.EmptySlotFor(entry.tag)] = entry;
    }
    slots_.swap(grown);
  }

  detail::TBlockVector<TSlot> slots_;
  detail::TBlockVector<std::string_view> names_;
};

// The room of a type's object.
constexpr std::size_t kObjectAlign = alignof(TRttiInstanceType);
static_assert(alignof(TRttiType) <= kObjectAlign && alignof(TRttiRecordType) <= kObjectAlign);
static_assert(kObjectAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
std::size_t ObjectSize(PTypeInfo type) noexcept {
  switch (type->Kind) {
    case TTypeKind::tkClass:
      return sizeof(TRttiInstanceType);
    case TTypeKind::tkRecord:
      return sizeof(TRttiRecordType);
    default:
      return sizeof(TRttiType);
  }
}

// The types that the modules list: most programs reach few types beyond them, the built-in ones.
std::size_t ExpectedTypes(std::span<const TModuleInfo* const> modules) noexcept {
  std::size_t listed = 16;
  for (const TModuleInfo* module : modules) listed += module != nullptr ? module->Types.size() : 0;
  return listed;
}

}  // namespace

const TRttiPool& TRttiPool::Instance() {
  static const TRttiPool* const pool = [] {
    const TProgramInfo* program = RecordedProgram();
    RUNTIME_CHECK(program != nullptr, "reflection was used before the program started");
    std::vector<const TModuleInfo*> modules(program->Units.begin(), program->Units.end());
    modules.push_back(program->Module);
    return new TRttiPool(modules);
  }();
  return *pool;
}

TRttiPool::TRttiPool(std::span<const TModuleInfo* const> modules)
    : TRttiPool(modules, ExpectedTypes(modules)) {}

TRttiPool::TRttiPool(std::span<const TModuleInfo* const> modules, std::size_t expected)
    : objects_(expected * sizeof(TRttiInstanceType)), names_(0) {
  // Every reachable type once, its records read once, in the order of the records: each listed
  // type, then depth first what it reaches. A type's object is placed when the type is first
  // seen, so that objects can point at types not built yet, and built in its turn.
  detail::TBlockVector<PTypeInfo> found;
  detail::TBlockVector<std::byte*> storage;  // of each type's object
  detail::TBlockVector<std::uint32_t> nameTags;
  found.reserve(expected);
  storage.reserve(expected);
  nameTags.reserve(expected);
  types_.reserve(expected + 1);
  THandleSet seen(expected);
  // the types seen and not built yet, by index into `found`
  std::vector<std::uint32_t> pending;
  const auto reach = [&](PTypeInfo type) {
    const THandleSet::TInserted inserted = seen.Insert(type, found);
    if (inserted.added) {
      storage.push_back(objects_.Allocate(ObjectSize(type), kObjectAlign));
      types_.push_back(nullptr);
      nameTags.push_back(0);
      pending.push_back(inserted.index);
    }
    return inserted.index;
  };
  // A type answers, for each kind of member, to its own members' names and its parent's at
  // most, counted for the room of its tables when its parent's are: as it is built, or once all
  // are, for a class built before its parent. One with no members of a kind of its own shares its
  // parent's table of that kind.
  constexpr std::uint32_t kUncounted = detail::kNoMember;
  std::vector<TRttiStructuredType*> uncounted;
  std::vector<TRttiStructuredType*> structured;
  // the slots of every table's room as counted, and of tables of their own names alone
  std::size_t slotCount = 0;
  std::size_t ownSlotCount = 0;
  const auto count = [&slotCount, &ownSlotCount](TRttiStructuredType& type,
                                                 const TRttiStructuredType* base) {
    const auto room = [&](detail::TMemberTable& table, const detail::TMemberTable* inherited) {
      table.Names = table.Count + (inherited != nullptr ? inherited->Names : 0);
      if (table.Count == 0) return;
      slotCount += SlotsFor(table.Names);
      ownSlotCount += SlotsFor(table.Count);
    };
    room(type.methods_, base != nullptr ? &base->methods_ : nullptr);
    room(type.fields_, base != nullptr ? &base->fields_ : nullptr);
    room(type.properties_, base != nullptr ? &base->properties_ : nullptr);
  };
  const auto build = [&](std::uint32_t index) {
    const PTypeInfo type = found[index];
    std::string_view name = type->QualifiedName;
    if (name.empty()) {
      const std::size_t size = type->UnitName.size() + 1 + type->Name.size();
      char* const joined = reinterpret_cast<char*>(names_.Allocate(size, 1));
      char* next = std::copy(type->UnitName.begin(), type->UnitName.end(), joined);
      *next++ = '.';
      std::copy(type->Name.begin(), type->Name.end(), next);
      name = std::string_view(joined, size);
    }
    RUNTIME_CHECK(name.size() == type->UnitName.size() + 1 + type->Name.size(),
                  "a type record's qualified name is not its unit's name and its own");
    nameTags[index] = NameTag(name);
    const TClass cls = type->ClassType;
    if (!IsStructured(type)) {
      types_[index] = new (storage[index]) TRttiType(TRttiKey(), type, name);
      if (cls != nullptr) reach(cls->TypeInfo);
      return;
    }
    TRttiStructuredType* object;
    if (type->Kind == TTypeKind::tkClass) {
      object = new (storage[index]) TRttiInstanceType(TRttiKey(), type, name);
    } else {
      object = new (storage[index]) TRttiRecordType(TRttiKey(), type, name);
    }
    types_[index] = object;
    structured.push_back(object);
    object->pool_ = this;
    const std::span<const TMethodRecord> methods = MethodsOf(type);
    const std::span<const TFieldRecord> fields = FieldsOf(type);
    const std::span<const TPropertyRecord> properties = PropertiesOf(type);
    object->methods_.Count = static_cast<std::uint32_t>(methods.size());
    object->fields_.Count = static_cast<std::uint32_t>(fields.size());
    object->properties_.Count = static_cast<std::uint32_t>(properties.size());
    methodCount_ += methods.size();
    fieldCount_ += fields.size();
    propertyCount_ += properties.size();
    if (cls == nullptr || cls->Parent == nullptr) {
      count(*object, nullptr);
    } else {
      const std::uint32_t parent = reach(cls->Parent->TypeInfo);
      object->base_ = reinterpret_cast<TRttiInstanceType*>(storage[parent]);
      const auto* const built = static_cast<const TRttiInstanceType*>(types_[parent]);
      if (built != nullptr && built->methods_.Names != kUncounted) {
        count(*object, built);
      } else {
        object->methods_.Names = kUncounted;
        uncounted.push_back(object);
      }
    }
    for (const TMethodRecord& method : methods) {
      paramCount_ += method.ParamCount;
      if (method.ResultType != nullptr) reach(method.ResultType);
      for (std::size_t p = 0; p < method.ParamCount; ++p) reach(method.ParamTypes[p]);
    }
    for (const TFieldRecord& field : fields) {
      reach(field.FieldType);
    }
    for (const TPropertyRecord& property : properties) {
      reach(property.PropertyType);
    }
  };
  for (const TModuleInfo* module : modules) {
    if (module == nullptr) continue;
    const std::span<const PTypeInfo> types = module->Types;
    for (std::size_t i = 0; i < types.size(); ++i) {
      if (i + kAhead < types.size()) seen.Prefetch(types[i + kAhead]);
      if (types[i] != nullptr) reach(types[i]);
      while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        build(index);
      }
    }
  }
  RUNTIME_CHECK(methodCount_ < detail::kNoMember && fieldCount_ < detail::kNoMember &&
                    propertyCount_ < detail::kNoMember,
                "too many members of one kind on record");
  typeCount_ = found.size();
  types_.push_back(nullptr);
  byHandle_ = std::move(seen.slots);

  // the table of qualified names
  byName_.assign(SlotsFor(typeCount_), kEmptyTypeSlot);
  nameMask_ = byName_.size() - 1;
  const TOpenTable<TTypesByName> byName{byName_.data(), nameMask_, {types_.data()}};
  for (std::uint32_t i = 0; i < typeCount_; ++i) {
    if (i + kAhead < typeCount_) PrefetchAddress(&byName_[nameTags[i + kAhead] & nameMask_]);
    const auto probe = byName.Probe(nameTags[i], TTypesByName::TTypeAt{i});
    RUNTIME_CHECK(!probe.Found, "two type records share a qualified name");
    byName_[probe.Slot] = TSlot{nameTags[i], i};
  }

  // the classes built before their parents, each counted after its ancestors
  std::vector<TRttiStructuredType*> chain;
  for (TRttiStructuredType* type : uncounted) {
    for (; type != nullptr && type->methods_.Names == kUncounted;
         type = const_cast<TRttiStructuredType*>(type->base_)) {
      chain.push_back(type);
    }
    for (; !chain.empty(); chain.pop_back()) {
      TRttiStructuredType& next = *chain.back();
      count(next, next.base_);
    }
  }

  // Each table's room: for the names that its type and its ancestors record, at most, and for no
  // more than the program has (a chain of classes that override the same names answers to those
  // alone, however deep, where its room as counted grows with the square of its depth). Counting
  // the program's names reads every member's name, which the first use otherwise leaves to the
  // first look at each type (12 ns of about 140 a type at 100,000 types), so it is done
  // only where the room as counted is many times that of tables of the types' own names.
  if (slotCount > kLooseRoom * ownSlotCount) {
    TNameCounter methodNames;
    TNameCounter fieldNames;
    TNameCounter propertyNames;
    for (const TRttiStructuredType* type : structured) {
      for (const TMethodRecord& method : MethodsOf(type->Handle())) methodNames.Add(method.Name);
      for (const TFieldRecord& field : FieldsOf(type->Handle())) fieldNames.Add(field.Name);
      for (const TPropertyRecord& property : PropertiesOf(type->Handle()))
        propertyNames.Add(property.Name);
    }
    slotCount = 0;
    for (TRttiStructuredType* type : structured) {
      const auto room = [&slotCount](detail::TMemberTable& table, std::size_t distinct) {
        table.Names = static_cast<std::uint32_t>(std::min<std::size_t>(table.Names, distinct));
        if (table.Count != 0) slotCount += SlotsFor(table.Names);
      };
      room(type->methods_, methodNames.Count());
      room(type->fields_, fieldNames.Count());
      room(type->properties_, propertyNames.Count());
    }
  }

  // room for every type's members and tables of names, to be filled a type at a time
  const auto room = [](std::size_t bytes) {
    return detail::TBlock(bytes, Platform::TPageFill::OnTouch);
  };
  methodBlock_ = room(methodCount_ * sizeof(TRttiMethod));
  fieldBlock_ = room(fieldCount_ * sizeof(TRttiField));
  propertyBlock_ = room(propertyCount_ * sizeof(TRttiProperty));
  paramBlock_ = room(paramCount_ * sizeof(TRttiParameter));
  tagBlock_ = room((methodCount_ + fieldCount_ + propertyCount_) * sizeof(std::uint32_t));
  slotBlock_ = room(slotCount * sizeof(detail::TMemberSlot));
}

const detail::TMemberSlot* TRttiPool::BuildMembers(const TRttiStructuredType& type) const noexcept {
  const std::lock_guard lock(buildLock_);
  // each time, the root-most class of the chain that is not built yet
  while (type.methodSlots_.load(std::memory_order_relaxed) == nullptr) {
    const TRttiStructuredType* next = &type;
    while (next->base_ != nullptr &&
           next->base_->methodSlots_.load(std::memory_order_relaxed) == nullptr)
      next = next->base_;
    // the pool built the object, which is not const
    BuildOwnMembers(const_cast<TRttiStructuredType&>(*next));
  }
  return type.methodSlots_.load(std::memory_order_relaxed);
}

// A type answers, for each kind of member, to the names of its own members and its ancestors':
// each table holds, for each name, the first member of the type's search order (own records in
// recorded order, then the parent's table, which holds the same for the parent's). Its parent's
// tables are built already. The methods' table is published last.
void TRttiPool::BuildOwnMembers(TRttiStructuredType& type) const noexcept {
  const PTypeInfo handle = type.Handle();
  auto* const tags = reinterpret_cast<std::uint32_t*>(tagBlock_.Data());
  std::uint32_t* const methodTags = tags;
  std::uint32_t* const fieldTags = tags + methodCount_;
  std::uint32_t* const propertyTags = tags + methodCount_ + fieldCount_;

  // the method objects and their parameters
  auto* const methods = reinterpret_cast<TRttiMethod*>(methodBlock_.Data());
  auto* const params = reinterpret_cast<TRttiParameter*>(paramBlock_.Data());
  const std::span<const TMethodRecord> methodRecords = MethodsOf(handle);
  const auto firstMethod = static_cast<std::uint32_t>(builtMethods_);
  RUNTIME_CHECK(builtMethods_ + methodRecords.size() <= methodCount_,
                "a class has more methods than were counted");
  builtMethods_ += methodRecords.size();
  type.allMethods_ = methods;
  type.methods_.First = firstMethod;
  for (std::uint32_t i = 0; i < methodRecords.size(); ++i) {
    const TMethodRecord& record = methodRecords[i];
    RUNTIME_CHECK(builtParams_ + record.ParamCount <= paramCount_,
                  "a method has more parameters than were counted");
    TRttiParameter* const first = params + builtParams_;
    std::string_view names = record.ParamNames;
    for (std::size_t p = 0; p < record.ParamCount; ++p) {
      const TParamFlags flags =
          record.ParamFlags != nullptr ? record.ParamFlags[p] : TParamFlags::pfNone;
      new (params + builtParams_++) TRttiParameter(TRttiKey(), detail::TakeParamName(names),
                                                   Get(record.ParamTypes[p]), flags);
    }
    const TRttiType* result = record.ResultType != nullptr ? Get(record.ResultType) : nullptr;
    methodTags[firstMethod + i] = detail::FoldedNameTag(record.Name);
    // only a class has methods
    auto* const method = new (methods + firstMethod + i)
        TRttiMethod(TRttiKey(), record, static_cast<const TRttiInstanceType&>(type), result, first);
    if (record.Member != nullptr && detail::IsVirtualMember(record.Member)) {
      method->dispatch_ = TypInfo::TDispatchKind::dkVirtual;
    }
  }

  // the fields and properties
  const auto buildAll = [&]<class TMember>(detail::TMemberTable& table, TMember* all,
                                           std::size_t& built, std::size_t total,
                                           std::uint32_t* kindTags, const auto& records,
                                           const auto& typeOf) {
    RUNTIME_CHECK(built + records.size() <= total, "a type has more members than were counted");
    table.First = static_cast<std::uint32_t>(built);
    for (const auto& record : records) {
      kindTags[built] = detail::FoldedNameTag(record.Name);
      new (all + built++) TMember(TRttiKey(), record, type, Get(typeOf(record)));
    }
  };
  buildAll(type.fields_, reinterpret_cast<TRttiField*>(fieldBlock_.Data()), builtFields_,
           fieldCount_, fieldTags, FieldsOf(handle),
           [](const TFieldRecord& field) { return field.FieldType; });
  buildAll(type.properties_, reinterpret_cast<TRttiProperty*>(propertyBlock_.Data()),
           builtProperties_, propertyCount_, propertyTags, PropertiesOf(handle),
           [](const TPropertyRecord& property) { return property.PropertyType; });

  // the tables: for methods, each own method is told the next of its name
  const TRttiStructuredType* const base = type.base_;
  BuildTable<TRttiMethod>(type.methods_, base != nullptr ? &base->methods_ : nullptr, methodTags,
                          [methods](std::uint32_t method, std::uint32_t next) {
                            methods[method].nextOverload_ =
                                next != detail::kNoMember ? &methods[next] : nullptr;
                          });
  const auto noChain = [](std::uint32_t /*member*/, std::uint32_t /*next*/) {};
  BuildTable<TRttiField>(type.fields_, base != nullptr ? &base->fields_ : nullptr, fieldTags,
                         noChain);
  BuildTable<TRttiProperty>(type.properties_, base != nullptr ? &base->properties_ : nullptr,
                            propertyTags, noChain);
  type.methodSlots_.store(type.methods_.Slots, std::memory_order_release);
}

template <class TMember, class TChain>
void TRttiPool::BuildTable(detail::TMemberTable& table, const detail::TMemberTable* inherited,
                           const std::uint32_t* tags, TChain chain) const noexcept {
  if (table.Count == 0) {
    // the parent's table, or none
    table.Slots = inherited != nullptr ? inherited->Slots : kNoSlots;
    table.Mask = inherited != nullptr ? inherited->Mask : 0;
    table.Names = inherited != nullptr ? inherited->Names : 0;
    return;
  }
  auto* const slots = reinterpret_cast<detail::TMemberSlot*>(slotBlock_.Data()) + builtSlots_;
  const std::size_t room = SlotsFor(table.Names);
  RUNTIME_CHECK((builtSlots_ + room) * sizeof(detail::TMemberSlot) <= slotBlock_.Size(),
                "a type's table of names is larger than was counted");
  const std::uint32_t own = table.First;
  const std::uint32_t ownEnd = own + table.Count;
  const TMember* const all = AllOf<TMember>();
  // the slot of a member's name in `on`: the one that answers to it, or the empty one where it
  // goes; a slot keeps only the high byte of the tag, so a member is placed by its whole tag
  const auto slotOf = [all, tags](const detail::TOpenTable<detail::TMemberNames<TMember>>& on,
                                  std::uint32_t member) -> std::size_t {
    return on.Probe(tags[member], all[member].Name()).Slot;
  };

  // The names the table answers to, exactly: the parent's, and the own names new to them, each
  // once, counted in a table of the own names alone, in the front of the room (which the table
  // then takes over): an own member of a name inherited, or of a name of an own member before it,
  // adds no name.
  std::size_t names = inherited != nullptr ? inherited->Names : 0;
  {
    // the own names are no more than the table answers to at most
    const std::size_t ownSlots = std::min(SlotsFor(table.Count), room);
    std::fill_n(slots, ownSlots, detail::kEmptySlot);
    const detail::TOpenTable<detail::TMemberNames<TMember>> owned{slots, ownSlots - 1, {all}};
    for (std::uint32_t member = own; member < ownEnd; ++member) {
      const auto probe = owned.Probe(tags[member], all[member].Name());
      if (probe.Found) continue;
      slots[probe.Slot] = detail::TMemberSlot::Of(tags[member], member);
      const bool answered = inherited != nullptr &&
                            detail::TOpenTable<detail::TMemberNames<TMember>>{
                                inherited->Slots, inherited->Mask, {all}}
                                .Probe(tags[member], all[member].Name())
                                .Found;
      if (!answered) ++names;
    }
  }
  const std::size_t count = SlotsFor(names);
  RUNTIME_CHECK(count <= room, "a type answers to more names than were counted");
  builtSlots_ += count;
  table.Slots = slots;
  table.Mask = static_cast<std::uint32_t>(count - 1);
  table.Names = static_cast<std::uint32_t>(names);
  const detail::TOpenTable<detail::TMemberNames<TMember>> built{slots, count - 1, {all}};
  if (inherited != nullptr && inherited->Mask == count - 1) {
    std::copy_n(inherited->Slots, count, slots);  // the parent's table as it is
  } else {
    std::fill_n(slots, count, detail::kEmptySlot);
    for (std::size_t s = 0; inherited != nullptr && s <= inherited->Mask; ++s) {
      const std::uint32_t member = inherited->Slots[s].Member();
      if (member != detail::kNoMember) slots[slotOf(built, member)] = inherited->Slots[s];
    }
  }
  // each own member in its place, the last recorded first, so that the first of a name ends up
  // in its slot, and each is told the member that followed it there
  for (std::uint32_t member = ownEnd; member-- > own;) {
    detail::TMemberSlot& slot = slots[slotOf(built, member)];
    chain(member, slot.Member());
    slot = detail::TMemberSlot::Of(tags[member], member);
  }
}

TRttiPool::~TRttiPool() {
  static_assert(std::is_trivially_destructible_v<TRttiMethod> &&
                std::is_trivially_destructible_v<TRttiParameter>);
  for (std::size_t i = 0; i < typeCount_; ++i) std::destroy_at(types_[i]);
}

TRttiPool::TFound TRttiPool::FindSlot(std::string_view qualifiedName) const noexcept {
  const TOpenTable<TTypesByName> table{byName_.data(), nameMask_, {types_.data()}};
  const auto probe = table.Probe(NameTag(qualifiedName), qualifiedName);
  return {probe.Found ? byName_[probe.Slot].index : typeCount_, probe.Probes};
}

const TRttiType* TRttiPool::Get(PTypeInfo handle) const noexcept {
  const TOpenTable<TTypesByHandle> table{byHandle_.data(), byHandle_.size() - 1, {types_.data()}};
  const auto probe = table.Probe(AddressTag(handle), handle);
  return probe.Found ? types_[byHandle_[probe.Slot].index] : nullptr;
}

const std::vector<const TRttiType*>& TRttiPool::Types() const {
  std::call_once(sortOnce_, [this] {
    sorted_.assign(types_.begin(), types_.begin() + static_cast<std::ptrdiff_t>(typeCount_));
    std::sort(sorted_.begin(), sorted_.end(), [](const TRttiType* a, const TRttiType* b) {
      return a->QualifiedName() < b->QualifiedName();
    });
    sortedBytes_.store(
        sorted_.capacity() * sizeof(sorted_[0]),  // NOLINT(bugprone-sizeof-expression)
        std::memory_order_relaxed);
  });
  return sorted_;
}

std::size_t TRttiPool::HeapBytes() const noexcept { return HeapBytesLocked(); }

std::size_t TRttiPool::HeapBytesLocked() const noexcept {
  return sizeof(TRttiPool) + objects_.Bytes() + names_.Bytes() +
         types_.capacity() * sizeof(types_[0]) +  // NOLINT(bugprone-sizeof-expression)
         (byName_.capacity() + byHandle_.capacity()) * sizeof(TSlot) + methodBlock_.Size() +
         fieldBlock_.Size() + propertyBlock_.Size() + paramBlock_.Size() + tagBlock_.Size() +
         slotBlock_.Size() + sortedBytes_.load(std::memory_order_relaxed);
}

std::size_t TRttiPool::FilledBytes() const noexcept {
  const std::lock_guard lock(buildLock_);
  return HeapBytesLocked() -
         (methodCount_ - builtMethods_) * (sizeof(TRttiMethod) + sizeof(std::uint32_t)) -
         (fieldCount_ - builtFields_) * (sizeof(TRttiField) + sizeof(std::uint32_t)) -
         (propertyCount_ - builtProperties_) * (sizeof(TRttiProperty) + sizeof(std::uint32_t)) -
         (paramCount_ - builtParams_) * sizeof(TRttiParameter) -
         (slotBlock_.Size() - builtSlots_ * sizeof(detail::TMemberSlot));
}

// --- the objects that the index builds ---

TRttiStructuredType::~TRttiStructuredType() = default;
TRttiInstanceType::~TRttiInstanceType() = default;
TRttiRecordType::~TRttiRecordType() = default;

TRttiMethod::TRttiMethod(TRttiKey /*key*/, const TMethodRecord& record,
                         const TRttiInstanceType& parent, const TRttiType* returnType,
                         const TRttiParameter* parameters) noexcept
    : site_{}, parent_(&parent), returnType_(returnType), parameters_(parameters) {
  detail::BuildCallSite(site_, record, parent.MetaclassType());
}

TRttiMember::TRttiMember(TRttiKey /*key*/, std::string_view name, const TRttiStructuredType& parent,
                         const TRttiType* type, const void* reader, const void* writer,
                         std::span<const TMetaRecord> meta, bool classMember,
                         bool constRead) noexcept
    : name_(name),
      parent_(&parent),
      type_(type),
      reader_(reader),
      writer_(writer),
      meta_(meta),
      classMember_(classMember),
      constRead_(constRead) {}

TRttiField::TRttiField(TRttiKey key, const TFieldRecord& record, const TRttiStructuredType& parent,
                       const TRttiType* type) noexcept
    : TRttiMember(key, record.Name, parent, type, record.Reader, record.Writer, record.Meta,
                  record.ClassField, true),
      record_(&record) {}

TRttiProperty::TRttiProperty(TRttiKey key, const TPropertyRecord& record,
                             const TRttiStructuredType& parent, const TRttiType* type) noexcept
    : TRttiMember(key, record.Name, parent, type, record.Reader, record.Writer, record.Meta, false,
                  record.ConstRead),
      record_(&record) {}

}  // namespace System::Rtti
