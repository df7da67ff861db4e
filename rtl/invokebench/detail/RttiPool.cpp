// The index of recorded types.
//
// WHAT IT HOLDS. One object for every type that the recorded modules list and every type those
// reach (a class's parent, its methods' parameter and result types), in an array `types_`; two
// tables into that array, by qualified name (FindType) and by the address of the type record
// (GetType, and the building itself); and for each class a table of the method names it answers
// to, own and inherited, with the method objects it points at. All of it is built from constant
// records, never changed once built, and never given back before the index is destroyed (the
// program's index lives to the end of the process).
//
// TABLES. Every table is open addressing with linear probing (detail/OpenTable.hpp), at most half
// full, a power of two in size. A key's hash is a 64-bit hash of every byte of it
// (detail/Names.hpp); its high half is the key's tag, and the tag's low bits are its home slot,
// so that an entry can be placed again from its tag alone. A slot keeps some of the tag beside
// its entry, which rules out most slots without a look at the entry's name:
//   - types by name and by handle: 8 bytes a slot, the whole tag and the index into `types_`;
//     a hit compares the name once, a miss stops at the first empty slot, mostly the home one.
//   - a class's method names: 4 bytes a slot (TMethodSlot), the tag's high byte and a 24-bit index
//     into the methods' array; the name is compared without regard to the case of A to Z.
// One test of each table's tags would pass if a probe trusted a tag and skipped the comparison,
// so the tests find names that share a tag and check that one does not answer for the other.
//
// SEARCH ORDER. GetMethod returns the first method of the class's search order that answers to
// the name: the class's own records in recorded order, then each ancestor's, nearest first. A
// class's table holds, for each name, exactly that method: its parent's table (which holds the
// same for the parent) with each own method placed over an inherited one of its name, but never
// over an own one recorded before it. A lookup then reads one table, whatever the depth at which
// the method is declared: at 100,000 classes in chains of 16, a method of the root-most class
// costs what an own one does (FIGURE? ns). A class without methods of its own shares its parent's.
//
// FIRST USE. The index of the program is built on the first call that needs it, once, by
// whichever thread asks first (a function-local static). The build reads each record once, in
// the order of the modules' lists, each listed type and then depth first what it reaches. A
// type's object is placed (in the arena `objects_`) when the type is first seen, so that an
// object can point at a parent that is built after it, and built in its turn. Most of the time of
// a build goes into waiting for records that are not in the caches: the build asks for the
// records that the types a few places ahead will want, each step for what the step before
// brought in (PrefetchRecords), which takes the first use at 100,000 types from FIGURE? to FIGURE?
// ns a type.
//
// LAZY BUILD OF METHODS. The first use builds no method: it counts each class's methods, their
// parameters and the slots of its table (own names and its parent's at most), and sets aside room
// for all of them at once, in pages that come at their first touch (Platform::TPageFill::OnTouch)
// and cost nothing untouched. The first GetMethod, GetMethods or GetDeclaredMethods of a class
// builds its methods and table into that room, and its ancestors' not built yet, root-most
// first, under `buildLock_`. The class's pointer to its table (`methodSlots_`) is set last, with
// release order; a lookup reads it with acquire order (a plain load on x86 and a load-acquire on
// AArch64), so that a class already built is read with no lock, and its objects are seen whole.
// Nothing is allocated after the first use.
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

// How many types ahead of the one being read its records are asked for.
constexpr std::size_t kAhead = 16;

// Asks for the records that reading types[i] a few steps on will want, each step the records
// reached from the one asked for at the step before, which is at hand by then: the type record
// (and the class record beside it), the class's list of method records and the bytes of the
// type's qualified name, the method records and the first one's parameter types.
inline void PrefetchRecords(std::span<const PTypeInfo> types, std::size_t i) noexcept {
  const auto at = [&types, i](std::size_t ahead) {
    return i + ahead < types.size() ? types[i + ahead] : nullptr;
  };
  if (const PTypeInfo type = at(kAhead)) PrefetchAddress(type);
  if (const PTypeInfo type = at(kAhead / 2)) {
    if (type->ClassType != nullptr) PrefetchAddress(&type->ClassType->Methods);
    PrefetchAddress(type->QualifiedName.data());
  }
  if (const PTypeInfo type = at(kAhead / 4); type != nullptr && type->ClassType != nullptr) {
    const std::span<const TMethodRecord> methods = type->ClassType->Methods;
    if (!methods.empty()) {
      PrefetchAddress(methods.data());
      PrefetchAddress(&methods.front().ResultType);
      PrefetchAddress(methods.front().ParamTypes);
    }
  }
}

// The table of a class that answers to no name at all.
constinit const detail::TMethodSlot kNoSlots[1] = {detail::kEmptySlot};

// The own method records of a class: TObject's are the facility's own (see RootMethods).
std::span<const TMethodRecord> MethodsOf(TClass cls) noexcept {
  return cls == ClassRef<TObject> ? RootMethods() : cls->Methods;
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

// The room of a type's object.
constexpr std::size_t kObjectAlign = alignof(TRttiInstanceType);
static_assert(alignof(TRttiType) <= kObjectAlign);
static_assert(kObjectAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
std::size_t ObjectSize(PTypeInfo type) noexcept {
  return type->Kind == TTypeKind::tkClass ? sizeof(TRttiInstanceType) : sizeof(TRttiType);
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
  // A class answers to its own methods' names and its parent's at most, counted for the room of
  // its table when its parent's are: as it is built, or once all are, for a class built before
  // its parent. One with no methods of its own shares its parent's table.
  constexpr std::uint32_t kUncounted = detail::kNoMethod;
  std::size_t slotCount = 0;
  std::vector<TRttiInstanceType*> uncounted;
  const auto count = [&slotCount](TRttiInstanceType& type, std::size_t inherited) {
    type.nameCount_ = static_cast<std::uint32_t>(type.methodCount_ + inherited);
    if (type.methodCount_ != 0) slotCount += SlotsFor(type.nameCount_);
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
    if (type->Kind != TTypeKind::tkClass) {
      types_[index] = new (storage[index]) TRttiType(TRttiKey(), type, name);
      if (cls != nullptr) reach(cls->TypeInfo);
      return;
    }
    auto* const object = new (storage[index]) TRttiInstanceType(TRttiKey(), type, name);
    types_[index] = object;
    object->pool_ = this;
    const std::span<const TMethodRecord> methods = MethodsOf(cls);
    object->methodCount_ = static_cast<std::uint32_t>(methods.size());
    methodCount_ += methods.size();
    if (cls->Parent == nullptr) {
      count(*object, 0);
    } else {
      const std::uint32_t parent = reach(cls->Parent->TypeInfo);
      object->base_ = reinterpret_cast<TRttiInstanceType*>(storage[parent]);
      const auto* const built = static_cast<const TRttiInstanceType*>(types_[parent]);
      if (built != nullptr && built->nameCount_ != kUncounted) {
        count(*object, built->nameCount_);
      } else {
        object->nameCount_ = kUncounted;
        uncounted.push_back(object);
      }
    }
    for (const TMethodRecord& method : methods) {
      paramCount_ += method.ParamCount;
      if (method.ResultType != nullptr) reach(method.ResultType);
      for (std::size_t p = 0; p < method.ParamCount; ++p) reach(method.ParamTypes[p]);
    }
  };
  for (const TModuleInfo* module : modules) {
    if (module == nullptr) continue;
    const std::span<const PTypeInfo> types = module->Types;
    for (std::size_t i = 0; i < types.size(); ++i) {
      PrefetchRecords(types, i);
      if (i + kAhead < types.size()) seen.Prefetch(types[i + kAhead]);
      if (types[i] != nullptr) reach(types[i]);
      while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        build(index);
      }
    }
  }
  RUNTIME_CHECK(methodCount_ < detail::kNoMethod, "too many methods on record");
  typeCount_ = found.size();
  types_.push_back(nullptr);
  byHandle_ = std::move(seen.slots);

  // the table of qualified names
  byName_.assign(SlotsFor(typeCount_), kEmptyTypeSlot);
  nameMask_ = byName_.size() - 1;
  const TOpenTable<TTypesByName> byName{byName_.data(), nameMask_, {types_.data()}};
  for (std::uint32_t i = 0; i < typeCount_; ++i) {
    if (i + kAhead < typeCount_) PrefetchAddress(&byName_[nameTags[i + kAhead] & nameMask_]);
    const auto probe = byName.Probe(nameTags[i], types_[i]->QualifiedName());
    RUNTIME_CHECK(!probe.Found, "two type records share a qualified name");
    byName_[probe.Slot] = TSlot{nameTags[i], i};
  }

  // the classes built before their parents, each counted after its ancestors
  std::vector<TRttiInstanceType*> chain;
  for (TRttiInstanceType* type : uncounted) {
    for (; type != nullptr && type->nameCount_ == kUncounted;
         type = const_cast<TRttiInstanceType*>(type->base_)) {
      chain.push_back(type);
    }
    for (; !chain.empty(); chain.pop_back()) {
      TRttiInstanceType& next = *chain.back();
      count(next, next.base_ != nullptr ? next.base_->nameCount_ : 0);
    }
  }

  // room for every class's methods and table of names, to be filled a class at a time
  methodBlock_ = detail::TBlock(methodCount_ * sizeof(TRttiMethod), Platform::TPageFill::OnTouch);
  paramBlock_ = detail::TBlock(paramCount_ * sizeof(TRttiParameter), Platform::TPageFill::OnTouch);
  tagBlock_ = detail::TBlock(methodCount_ * sizeof(std::uint32_t), Platform::TPageFill::OnTouch);
  slotBlock_ =
      detail::TBlock(slotCount * sizeof(detail::TMethodSlot), Platform::TPageFill::OnTouch);
}

const detail::TMethodSlot* TRttiPool::BuildMethods(const TRttiInstanceType& type) const noexcept {
  const std::lock_guard lock(buildLock_);
  // each time, the root-most class of the chain that is not built yet
  while (type.methodSlots_.load(std::memory_order_relaxed) == nullptr) {
    const TRttiInstanceType* next = &type;
    while (next->base_ != nullptr &&
           next->base_->methodSlots_.load(std::memory_order_relaxed) == nullptr)
      next = next->base_;
    // the pool built the object, which is not const
    BuildOwnMethods(const_cast<TRttiInstanceType&>(*next));
  }
  return type.methodSlots_.load(std::memory_order_relaxed);
}

// Each class answers to the names of its own methods and of its ancestors': its table holds, for
// each name, the first method of its search order (own records in recorded order, then the
// parent's table, which holds the same for the parent's). Its parent's is built already.
void TRttiPool::BuildOwnMethods(TRttiInstanceType& type) const noexcept {
  const std::span<const TMethodRecord> records = MethodsOf(type.MetaclassType());
  auto* const all = reinterpret_cast<TRttiMethod*>(methodBlock_.Data());
  auto* const methodTags = reinterpret_cast<std::uint32_t*>(tagBlock_.Data());
  auto* const params = reinterpret_cast<TRttiParameter*>(paramBlock_.Data());
  const auto own = static_cast<std::uint32_t>(builtMethods_);
  const auto ownEnd = static_cast<std::uint32_t>(own + records.size());
  RUNTIME_CHECK(ownEnd <= methodCount_, "a class has more methods than were counted");
  builtMethods_ = ownEnd;
  type.allMethods_ = all;
  type.firstMethod_ = own;
  for (std::uint32_t method = own; method < ownEnd; ++method) {
    const TMethodRecord& record = records[method - own];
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
    methodTags[method] = detail::FoldedNameTag(record.Name);
    new (all + method) TRttiMethod(TRttiKey(), record, type, result, first);
  }

  const TRttiInstanceType* const base = type.base_;
  if (records.empty()) {
    type.methodMask_ = base != nullptr ? base->methodMask_ : 0;
    type.methodSlots_.store(
        base != nullptr ? base->methodSlots_.load(std::memory_order_relaxed) : kNoSlots,
        std::memory_order_release);
    return;
  }
  auto* const slots = reinterpret_cast<detail::TMethodSlot*>(slotBlock_.Data()) + builtSlots_;
  const std::size_t count = SlotsFor(type.nameCount_);
  RUNTIME_CHECK((builtSlots_ + count) * sizeof(detail::TMethodSlot) <= slotBlock_.Size(),
                "a class's table of names is larger than was counted");
  builtSlots_ += count;
  const std::size_t mask = count - 1;
  type.methodMask_ = static_cast<std::uint32_t>(mask);
  const TOpenTable<detail::TMethodNames> table{slots, mask, {all}};
  // the slot of the method's name: the one that answers to it, or the empty one where it goes; a
  // slot keeps only the high byte of the tag, so the place of a method comes from its whole tag
  const auto slotOf = [&](std::uint32_t method) -> detail::TMethodSlot& {
    return slots[table.Probe(methodTags[method], all[method].Name()).Slot];
  };
  if (base != nullptr && base->methodMask_ == mask) {
    // the parent's table, then each own method in its place: over a name inherited, not over an
    // own method's (the first recorded of those wins)
    std::copy_n(base->methodSlots_.load(std::memory_order_relaxed), count, slots);
    for (std::uint32_t method = own; method < ownEnd; ++method) {
      detail::TMethodSlot& slot = slotOf(method);
      const std::uint32_t there = slot.Method();
      if (there == detail::kNoMethod || there < own || there >= ownEnd)
        slot = detail::TMethodSlot::Of(methodTags[method], method);
    }
  } else {
    // adds the method unless the table answers to its name already
    const auto add = [&](std::uint32_t method) {
      detail::TMethodSlot& slot = slotOf(method);
      if (slot.Method() == detail::kNoMethod)
        slot = detail::TMethodSlot::Of(methodTags[method], method);
    };
    std::fill_n(slots, count, detail::kEmptySlot);
    for (std::uint32_t method = own; method < ownEnd; ++method) add(method);
    if (base != nullptr) {
      const detail::TMethodSlot* const inherited =
          base->methodSlots_.load(std::memory_order_relaxed);
      for (std::size_t s = 0; s <= base->methodMask_; ++s) {
        if (inherited[s].Method() != detail::kNoMethod) add(inherited[s].Method());
      }
    }
  }
  type.methodSlots_.store(slots, std::memory_order_release);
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

std::size_t TRttiPool::HeapBytes() const noexcept {
  return sizeof(TRttiPool) + objects_.Bytes() + names_.Bytes() +
         types_.capacity() * sizeof(types_[0]) +  // NOLINT(bugprone-sizeof-expression)
         (byName_.capacity() + byHandle_.capacity()) * sizeof(TSlot) + methodBlock_.Size() +
         paramBlock_.Size() + tagBlock_.Size() + slotBlock_.Size() +
         sortedBytes_.load(std::memory_order_relaxed);
}

std::size_t TRttiPool::FilledBytes() const noexcept {
  const std::lock_guard lock(buildLock_);
  return HeapBytes() -
         (methodCount_ - builtMethods_) * (sizeof(TRttiMethod) + sizeof(std::uint32_t)) -
         (paramCount_ - builtParams_) * sizeof(TRttiParameter) -
         (slotBlock_.Size() - builtSlots_ * sizeof(detail::TMethodSlot));
}

std::size_t TRttiPool::MethodProbes(const TRttiType& type, std::string_view name) noexcept {
  std::size_t probes = 0;
  if (type.IsInstance()) LookUpMethod(static_cast<const TRttiInstanceType&>(type), name, probes);
  return probes;
}

// --- the objects that the index builds ---

TRttiInstanceType::~TRttiInstanceType() = default;

TRttiMethod::TRttiMethod(TRttiKey /*key*/, const TMethodRecord& record,
                         const TRttiInstanceType& parent, const TRttiType* returnType,
                         const TRttiParameter* parameters) noexcept
    : site_{}, parent_(&parent), returnType_(returnType), parameters_(parameters) {
  detail::BuildCallSite(site_, record, parent.MetaclassType());
}

}  // namespace System::Rtti
