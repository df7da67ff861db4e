#include "invokebench/System.Rtti.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/detail/Check.hpp"
#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/detail/SysConst.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System::Rtti {

namespace detail {
[[gnu::noinline]] void RaiseNotFound(bool method, std::string_view name, std::string_view scope) {
  if (name.empty() && scope.empty()) {
    throw ENotFound(method ? SysConst::SMethodNotFound : SysConst::STypeNotFound, name);
  }
  // the format's "%s" filled in turn with the name and the class
  const std::string_view format =
      method ? SysConst::SMethodNamedNotFound : SysConst::STypeNamedNotFound;
  const std::string_view fills[] = {name, scope};
  std::string message;
  std::size_t fill = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0 && fill < std::size(fills)) {
      message.append(fills[fill++]);
      ++i;
    } else {
      message.push_back(format[i]);
    }
  }
  throw ENotFound(message, name);
}

namespace {
// KeepName of a name longer than `out`: its head and its tail, each cut where a character begins
// (a UTF-8 sequence stays whole), around "...".
[[gnu::noinline]] std::size_t KeepNameCut(std::string_view name, std::span<char> out) noexcept {
  constexpr std::string_view kEllipsis = "...";
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; };
  const std::size_t room = out.size() - kEllipsis.size();
  std::size_t head = room - room / 2;
  std::size_t tail = name.size() - room / 2;
  while (head > 0 && continues(name[head])) --head;
  while (tail < name.size() && continues(name[tail])) ++tail;
  auto next = std::copy_n(name.begin(), head, out.begin());
  next = std::copy(kEllipsis.begin(), kEllipsis.end(), next);
  next = std::copy(name.begin() + static_cast<std::ptrdiff_t>(tail), name.end(), next);
  return static_cast<std::size_t>(next - out.begin());
}
}  // namespace

// Small enough to be inlined into the lookups of this file, which keep the name of every miss.
std::size_t KeepName(std::string_view name, std::span<char> out) noexcept {
  if (name.size() > out.size()) [[unlikely]]
    return KeepNameCut(name, out);
  // copied in words, the last overlapping those before, not through a call of memmove: a lookup
  // that finds nothing is to cost no more than one that finds something
  const std::size_t n = name.size();
  const char* const from = name.data();
  char* const to = out.data();
  const auto move = [from, to]<std::size_t Bytes>(std::size_t at) {
    char word[Bytes];
    std::memcpy(word, from + at, Bytes);
    std::memcpy(to + at, word, Bytes);
  };
  if (n >= 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16) move.operator()<16>(at);
    move.operator()<16>(n - 16);
  } else if (n >= 8) {
    move.operator()<8>(0);
    move.operator()<8>(n - 8);
  } else if (n >= 4) {
    move.operator()<4>(0);
    move.operator()<4>(n - 4);
  } else {
    for (std::size_t at = 0; at < n; ++at) to[at] = from[at];
  }
  return n;
}
}  // namespace detail

namespace {

// `cls` is `ancestor` or one of its descendants; a nil class fits nothing.
inline bool Fits(TClass cls, TClass ancestor) noexcept {
  return cls == ancestor || (cls != nullptr && cls->InheritsFrom(ancestor));
}

}  // namespace

// --- TValue ---

bool TValue::TryCast(PTypeInfo target, TValue& out) const noexcept {
  if (type_ == nullptr || target == nullptr) return false;
  if (type_ == target) {
    out = *this;
    return true;
  }
  detail::TValueData data{};
  switch (target->Kind) {
    case TTypeKind::tkInteger:
      if (type_->Kind != TTypeKind::tkInt64) return false;
      if (data_.Int64Value < std::numeric_limits<Integer>::min() ||
          data_.Int64Value > std::numeric_limits<Integer>::max()) {
        return false;
      }
      data.Int32 = static_cast<Integer>(data_.Int64Value);
      break;
    case TTypeKind::tkInt64:
      if (type_->Kind != TTypeKind::tkInteger) return false;
      data.Int64Value = data_.Int32;
      break;
    case TTypeKind::tkFloat:
      if (type_->Kind == TTypeKind::tkInteger) {
        data.Float = data_.Int32;
      } else if (type_->Kind == TTypeKind::tkInt64) {
        // exact only: a Double holds 53 significant bits. Counted on the integer, since on
        // 32-bit x86 the x87 unit may keep a converted value at 64 bits, where any Int64 fits.
        const Int64 value = data_.Int64Value;
        std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        if (magnitude != 0) magnitude >>= std::countr_zero(magnitude);
        if (magnitude >= std::uint64_t{1} << 53) return false;
        data.Float = static_cast<Double>(value);
      } else {
        return false;
      }
      break;
    case TTypeKind::tkClass:
      if (type_->Kind != TTypeKind::tkClass) return false;
      if (data_.Object == nullptr) {
        out = TValue(target, data_);
        return true;
      }
      if (!data_.Object->InheritsFrom(target->ClassType)) return false;
      out = *this;  // an instance keeps its own class's record
      return true;
    case TTypeKind::tkClassRef:
      if (type_->Kind != TTypeKind::tkClassRef) return false;
      if (data_.Class != nullptr && !data_.Class->InheritsFrom(target->ClassType)) return false;
      data.Class = data_.Class;
      break;
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkUnknown:
      return false;
  }
  out = TValue(target, data);
  return true;
}

void TValue::RaiseUnboxed(PTypeInfo expected) const { SysUtils::RaiseInvalidCast(expected, type_); }

TValue TValue::Cast(PTypeInfo target) const {
  TValue out;
  if (!TryCast(target, out)) SysUtils::RaiseInvalidCast(target, type_);
  return out;
}

// --- the index of recorded types ---

// The hash and the comparison are most of a lookup's work: inlined into it, they overlap with
// the loads around them.
#if defined(__GNUC__)
#define LOOKUP_INLINE [[gnu::always_inline]] inline
#else
#define LOOKUP_INLINE inline
#endif

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t Load64(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint64_t Load32(const char* p) noexcept {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The bytes 'a' to 'z' of a word turned into 'A' to 'Z', eight at once; every other byte (0x80
// and above included) unchanged.
inline std::uint64_t FoldWord(std::uint64_t word) noexcept {
  const std::uint64_t low7 = word & (0x7F * kOnes);
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit: past 'z'
  const std::uint64_t lower = (fromA ^ pastZ) & ~word & (0x80 * kOnes);
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

// The 128-bit product of a and b, its halves folded together: the mixing step of the hash.
inline std::uint64_t MultiplyFold(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using TWide = unsigned __int128;
  const TWide product = TWide{a} * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t aLow = a & 0xFFFFFFFFU;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFU;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t cross = (aLow * bLow >> 32) + (aHigh * bLow & 0xFFFFFFFFU) + aLow * bHigh;
  const std::uint64_t high = aHigh * bHigh + (aHigh * bLow >> 32) + (cross >> 32);
  return (a * b) ^ high;
#endif
}

// A hash of every byte of the name, sixteen bytes to one wide multiplication; with `Folded`, of
// the name with 'a' to 'z' read as 'A' to 'Z'. Names that differ anywhere, in the middle as much
// as at the ends, get unrelated hashes.
template <bool Folded>
LOOKUP_INLINE std::uint64_t HashName(std::string_view name) noexcept {
  constexpr std::uint64_t kSeed = 0xA0761D6478BD642FULL;
  constexpr std::uint64_t kOdd = 0xE7037ED1A0B428DBULL;
  const auto word = [](std::uint64_t w) { return Folded ? FoldWord(w) : w; };
  const char* p = name.data();
  std::size_t left = name.size();
  std::uint64_t seed = kSeed ^ (name.size() * kGolden);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (left <= 16) {
    if (left >= 8) {
      a = Load64(p);
      b = Load64(p + left - 8);  // overlaps a when shorter than 16
    } else if (left >= 4) {
      a = Load32(p);
      b = Load32(p + left - 4);
    } else if (left > 0) {  // an empty view may have no data at all
      const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
      a = byte(p[0]) | byte(p[left / 2]) << 8 | byte(p[left - 1]) << 16;
    }
  } else {
    for (; left > 16; p += 16, left -= 16)
      seed = MultiplyFold(word(Load64(p)) ^ kOdd, word(Load64(p + 8)) ^ seed);
    a = Load64(p + left - 16);  // the last sixteen bytes, which may overlap those before
    b = Load64(p + left - 8);
  }
  return MultiplyFold(kOdd ^ name.size(), MultiplyFold(word(a) ^ kOdd, word(b) ^ seed));
}

// A table slot's tag: the high half of the hash. The home slot is the tag's low bits, so that a
// tag is enough to place an entry again without hashing its name.
inline std::uint32_t TagOf(std::uint64_t hash) noexcept {
  return static_cast<std::uint32_t>(hash >> 32);
}

// The tag of a type record's address: the high half of its product with an odd constant, whose
// bits depend on every bit of the address.
inline std::uint32_t HandleTag(PTypeInfo handle) noexcept {
  return TagOf(std::uint64_t{reinterpret_cast<std::uintptr_t>(handle)} * kGolden);
}

// Equal, or with `Folded` equal but for the case of the letters A to Z. Compares words, not
// bytes: a name shorter than eight bytes is read as one word made of the loads that cover it.
template <bool Folded>
LOOKUP_INLINE bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // words that are equal as they are need no folding, as in most lookups
  const auto same = [](std::uint64_t x, std::uint64_t y) {
    return x == y || (Folded && FoldWord(x) == FoldWord(y));
  };
  const std::size_t n = a.size();
  const char* const x = a.data();
  const char* const y = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(Load64(x + i), Load64(y + i))) return false;
    }
    return same(Load64(x + n - 8), Load64(y + n - 8));
  }
  if (n >= 4) {
    return same(Load32(x) | Load32(x + n - 4) << 32, Load32(y) | Load32(y + n - 4) << 32);
  }
  if (n == 0) return true;  // an empty view may have no data at all
  // the first, middle and last bytes are every byte of a name of one to three
  const auto bytes = [n](const char* p) {
    const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
    return byte(p[0]) | byte(p[n / 2]) << 8 | byte(p[n - 1]) << 16;
  };
  return same(bytes(x), bytes(y));
}

LOOKUP_INLINE bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  return SameName<true>(a, b);
}

// The slots of an open-addressing table that holds `entries` at most half full.
std::size_t SlotsFor(std::size_t entries) noexcept {
  std::size_t slots = 2;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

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
// type's qualified name, the method records and the first one's parameter types. Most of the time
// of building an index goes into waiting for the records.
inline void PrefetchRecords(std::span<const PTypeInfo> types, std::size_t i) noexcept {
  const auto at = [&types, i](std::size_t ahead) {
    return i + ahead < types.size() ? types[i + ahead] : nullptr;
  };
  if (const PTypeInfo type = at(kAhead)) PrefetchAddress(type);
  if (const PTypeInfo type = at(kAhead / 2)) {
    if (type->ClassType != nullptr) PrefetchAddress(&type->ClassType->MethodList);
    PrefetchAddress(type->QualifiedName.data());
  }
  if (const PTypeInfo type = at(kAhead / 4); type != nullptr && type->ClassType != nullptr) {
    const TClassRecord& cls = *type->ClassType;
    PrefetchAddress(cls.MethodList != nullptr ? static_cast<const void*>(cls.MethodList)
                                              : cls.Methods);
  }
  if (const PTypeInfo type = at(kAhead / 8); type != nullptr && type->ClassType != nullptr) {
    const std::span<const TMethodRecord> methods = TypInfo::MethodsOf(*type->ClassType);
    if (!methods.empty()) {
      PrefetchAddress(methods.data());
      PrefetchAddress(&methods.front().ResultType);
      PrefetchAddress(methods.front().ParamTypes);
    }
  }
}

// The table of a class that answers to no name at all.
constinit const detail::TMethodSlot kNoSlots[1] = {detail::kEmptySlot};

// The types found so far, by handle: indexes into `found`, in an open-addressing table at most
// half full that grows as types are added. A slot's tag spares most probes a look at `found`.
class THandleSet {
 public:
  using TSlot = TRttiPool::TSlot;
  static constexpr std::uint32_t kEmpty = TRttiPool::kEmpty;

  // Room for `expected` types before it grows.
  explicit THandleSet(std::size_t expected) : slots(SlotsFor(expected), TSlot{0, kEmpty}) {}

  detail::TBlockVector<TSlot> slots;

  // Asks the processor to fetch the slot where a search for `handle` begins.
  void Prefetch(PTypeInfo handle) const noexcept {
    PrefetchAddress(&slots[HandleTag(handle) & (slots.size() - 1)]);
  }

  struct TInserted {
    std::uint32_t index;  // of the handle in `found`
    bool added;
  };
  // Adds `handle` to `found` unless it is there already.
  TInserted Insert(PTypeInfo handle, detail::TBlockVector<PTypeInfo>& found) {
    if (2 * (found.size() + 1) > slots.size()) Grow();
    const std::size_t mask = slots.size() - 1;
    const std::uint32_t tag = HandleTag(handle);
    for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
      if (slots[slot].index == kEmpty) {
        RUNTIME_CHECK(found.size() < kEmpty, "too many types on record");
        const auto index = static_cast<std::uint32_t>(found.size());
        slots[slot] = TSlot{tag, index};
        found.push_back(handle);
        return {index, true};
      }
      if (slots[slot].tag == tag && found[slots[slot].index] == handle)
        return {slots[slot].index, false};
    }
  }

 private:
  void Grow() {
    detail::TBlockVector<TSlot> grown(2 * slots.size(), TSlot{0, kEmpty});
    const std::size_t mask = grown.size() - 1;
    for (const TSlot entry : slots) {
      if (entry.index == kEmpty) continue;
      std::size_t slot = entry.tag & mask;
      while (grown[slot].index != kEmpty) slot = (slot + 1) & mask;
      grown[slot] = entry;
    }
    slots.swap(grown);
  }
};

}  // namespace

namespace detail {

void* AllocateBlock(std::size_t bytes, Platform::TPageFill fill) {
  if (bytes < kPagesFrom) return ::operator new(bytes);
  // as operator new does: the new handler is called until it has made room or raised
  for (;;) {
    if (void* block = Platform::AllocatePages(bytes, fill)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kPagesFrom) {
    ::operator delete(block);
  } else {
    Platform::FreePages(block, bytes);
  }
}

}  // namespace detail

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

namespace {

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
    nameTags[index] = TagOf(HashName<false>(name));
    const TClass cls = type->ClassType;
    if (type->Kind != TTypeKind::tkClass) {
      types_[index] = new (storage[index]) TRttiType(TRttiKey(), type, name);
      if (cls != nullptr) reach(cls->TypeInfo);
      return;
    }
    auto* const object = new (storage[index]) TRttiInstanceType(TRttiKey(), type, name);
    types_[index] = object;
    object->pool_ = this;
    const std::span<const TMethodRecord> methods = TypInfo::MethodsOf(*cls);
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
  byName_.assign(SlotsFor(typeCount_), TSlot{0, kEmpty});
  nameMask_ = byName_.size() - 1;
  for (std::uint32_t i = 0; i < typeCount_; ++i) {
    if (i + kAhead < typeCount_) PrefetchAddress(&byName_[nameTags[i + kAhead] & nameMask_]);
    const std::uint32_t tag = nameTags[i];
    std::size_t slot = tag & nameMask_;
    for (; byName_[slot].index != kEmpty; slot = (slot + 1) & nameMask_) {
      RUNTIME_CHECK(byName_[slot].tag != tag ||
                        types_[byName_[slot].index]->QualifiedName() != types_[i]->QualifiedName(),
                    "two type records share a qualified name");
    }
    byName_[slot] = TSlot{tag, i};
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
  const std::span<const TMethodRecord> records = TypInfo::MethodsOf(*type.MetaclassType());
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
      new (params + builtParams_++)
          TRttiParameter(TRttiKey(), detail::TakeParamName(names), Get(record.ParamTypes[p]));
    }
    const TRttiType* result = record.ResultType != nullptr ? Get(record.ResultType) : nullptr;
    methodTags[method] = TagOf(HashName<true>(record.Name));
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
  // the slot of the method's name: the one that answers to it, or the empty one where it goes; a
  // slot keeps only the high byte of the tag, so the place of a method comes from its whole tag
  const auto slotOf = [&](std::uint32_t method) -> detail::TMethodSlot& {
    const std::uint32_t tag = methodTags[method];
    std::size_t slot = tag & mask;
    for (; slots[slot].Method() != detail::kNoMethod; slot = (slot + 1) & mask) {
      if (slots[slot].MayBe(tag) &&
          SameTextAscii(all[slots[slot].Method()].Name(), all[method].Name()))
        break;
    }
    return slots[slot];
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
  const std::uint32_t tag = TagOf(HashName<false>(qualifiedName));
  std::size_t probes = 1;
  for (std::size_t slot = tag & nameMask_;; slot = (slot + 1) & nameMask_, ++probes) {
    const TSlot entry = byName_[slot];
    if (entry.index == kEmpty) return {typeCount_, probes};
    if (entry.tag == tag && SameName<false>(types_[entry.index]->QualifiedName(), qualifiedName))
      return {entry.index, probes};
  }
}

const TRttiType* TRttiPool::Get(PTypeInfo handle) const noexcept {
  const std::size_t mask = byHandle_.size() - 1;
  const std::uint32_t tag = HandleTag(handle);
  for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
    const TSlot entry = byHandle_[slot];
    if (entry.index == kEmpty) return nullptr;
    if (entry.tag == tag && types_[entry.index]->Handle() == handle) return types_[entry.index];
  }
}

const std::vector<const TRttiType*>& TRttiPool::Types() const {
  std::call_once(sortOnce_, [this] {
    sorted_.assign(types_.begin(), types_.begin() + static_cast<std::ptrdiff_t>(typeCount_));
    std::sort(sorted_.begin(), sorted_.end(), [](const TRttiType* a, const TRttiType* b) {
      return a->QualifiedName() < b->QualifiedName();
    });
  });
  return sorted_;
}

std::size_t TRttiPool::HeapBytes() const noexcept {
  return sizeof(TRttiPool) + objects_.Bytes() + names_.Bytes() +
         types_.capacity() * sizeof(types_[0]) +  // NOLINT(bugprone-sizeof-expression)
         (byName_.capacity() + byHandle_.capacity()) * sizeof(TSlot) + methodBlock_.Size() +
         paramBlock_.Size() + tagBlock_.Size() + slotBlock_.Size() +
         sorted_.capacity() * sizeof(sorted_[0]);  // NOLINT(bugprone-sizeof-expression)
}

std::size_t TRttiPool::FilledBytes() const noexcept {
  const std::lock_guard lock(buildLock_);
  return HeapBytes() -
         (methodCount_ - builtMethods_) * (sizeof(TRttiMethod) + sizeof(std::uint32_t)) -
         (paramCount_ - builtParams_) * sizeof(TRttiParameter) -
         (slotBlock_.Size() - builtSlots_ * sizeof(detail::TMethodSlot));
}

// inline: GetMethod, below, is its one caller outside this file's counting of probes
LOOKUP_INLINE const TRttiMethod* TRttiPool::LookUpMethod(const TRttiInstanceType& type,
                                                         std::string_view name,
                                                         std::size_t& probes) noexcept {
  const detail::TMethodSlot* slots = type.methodSlots_.load(std::memory_order_acquire);
  if (slots == nullptr) [[unlikely]]
    slots = type.pool_->BuildMethods(type);
  const std::uint32_t tag = TagOf(HashName<true>(name));
  const std::size_t mask = type.methodMask_;
  for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
    ++probes;
    const detail::TMethodSlot entry = slots[slot];
    if (entry.Method() == detail::kNoMethod) return nullptr;
    const TRttiMethod& method = type.allMethods_[entry.Method()];
    if (entry.MayBe(tag) && SameTextAscii(method.Name(), name)) return &method;
  }
}

std::size_t TRttiPool::MethodProbes(const TRttiType& type, std::string_view name) noexcept {
  std::size_t probes = 0;
  if (type.IsInstance()) LookUpMethod(static_cast<const TRttiInstanceType&>(type), name, probes);
  return probes;
}

// --- types ---

TRttiInstanceType::~TRttiInstanceType() = default;

std::span<const TRttiMethod> TRttiInstanceType::GetDeclaredMethods() const noexcept {
  if (methodSlots_.load(std::memory_order_acquire) == nullptr) pool_->BuildMethods(*this);
  return {allMethods_ + firstMethod_, methodCount_};
}

const TRttiInstanceType* TRttiType::AsInstance() const {
  if (!IsInstance()) SysUtils::RaiseInvalidCast(TObject::ClassDefinition.Class.TypeInfo, Handle());
  return static_cast<const TRttiInstanceType*>(this);
}

TLookup<const TRttiMethod> TRttiType::GetMethod(std::string_view name) const noexcept {
  if (!IsInstance()) return TLookup<const TRttiMethod>::NotFound(name, QualifiedName());
  std::size_t probes = 0;
  const TRttiMethod* method =
      TRttiPool::LookUpMethod(static_cast<const TRttiInstanceType&>(*this), name, probes);
  return method != nullptr ? method : TLookup<const TRttiMethod>::NotFound(name, QualifiedName());
}

std::vector<const TRttiMethod*> TRttiType::GetMethods() const {
  std::vector<const TRttiMethod*> methods;
  if (!IsInstance()) return methods;
  for (auto* type = static_cast<const TRttiInstanceType*>(this); type != nullptr;
       type = type->BaseType()) {
    for (const TRttiMethod& method : type->GetDeclaredMethods()) methods.push_back(&method);
  }
  return methods;
}

// --- methods ---

TRttiMethod::TRttiMethod(TRttiKey /*key*/, const TMethodRecord& record,
                         const TRttiInstanceType& parent, const TRttiType* returnType,
                         const TRttiParameter* parameters) noexcept
    : site_{}, parent_(&parent), returnType_(returnType), parameters_(parameters) {
  const bool constructor = record.Kind == TypInfo::TMethodKind::mkConstructor;
  if (!constructor && record.WordInvoker != nullptr) {
    site_.WordCount = record.ParamCount;
    site_.WordInvoker = record.WordInvoker;
  } else {
    site_.WordCount = detail::kNoWordCall;
    site_.InstanceInvoker = constructor ? &detail::RejectReceiver : record.Invoker;
  }
  site_.ClassInvoker = constructor ? record.Invoker : &detail::RejectReceiver;
  site_.ParamCount = record.ParamCount;
  site_.Owner = parent.MetaclassType();
  site_.Entry = record.EraseCode(record.Code);
  site_.ResultType = record.ResultType;
  site_.ResultIsObject =
      record.ResultType != nullptr && record.ResultType->Kind == TTypeKind::tkClass;
  site_.Record = &record;
}

TValue TRttiMethod::Invoke(const TValue& receiver, std::span<const TValue> args) const {
  switch (receiver.Kind()) {
    case TTypeKind::tkClass:
      return Invoke(receiver.AsObject(), args);
    case TTypeKind::tkClassRef:
      return Invoke(receiver.AsClass(), args);
    default:
      if (args.size() != site_.ParamCount) detail::RaiseParameterCountMismatch(site_, args.size());
      detail::RaiseInvalidReceiver(site_, receiver.TypeInfo());
  }
}

namespace detail {

[[gnu::noinline]] void RaiseParameterCountMismatch(const TCallSite& site, std::size_t given) {
  throw EInvocationError(SysConst::SParameterCountMismatch, site.Record->Name, site.ParamCount,
                         given);
}

[[gnu::noinline]] void RaiseInvalidReceiver(const TCallSite& site, PTypeInfo actual) {
  throw EInvalidCast(SysConst::SInvalidCast, site.Owner->TypeInfo, actual, site.Record->Name);
}

void CheckReceiver(TClass cls, const TCallSite& site) {
  if (!Fits(cls, site.Owner)) RaiseInvalidReceiver(site, cls != nullptr ? cls->TypeInfo : nullptr);
}

void ConvertArguments(const TCallSite& site, std::span<const TValue> args, TValue* out) {
  const PTypeInfo* const types = site.Record->ParamTypes;
  for (std::size_t i = 0; i < site.ParamCount; ++i) {
    if (!args[i].TryCast(types[i], out[i])) [[unlikely]] {
      throw EInvalidCast(SysConst::SInvalidCast, types[i], args[i].TypeInfo(), site.Record->Name,
                         static_cast<int>(i));
    }
  }
}

RTL_REGISTER TypInfo::TInvokeResult RejectReceiver(TypInfo::TInvokeSelf self,
                                                   const TValue* /*args*/, const TCallSite& site) {
  // the count has been checked by the caller, as for every call; a constructor is given an instance
  // where it wants a class reference; a method the reverse
  if (site.Record->Kind != TypInfo::TMethodKind::mkConstructor) {
    RaiseInvalidReceiver(site, &TypInfo::TClassType);
  }
  throw EInvalidCast(SysConst::SInvalidCast, &TypInfo::TClassType,
                     self.Instance != nullptr ? self.Instance->ClassInfo() : nullptr,
                     site.Record->Name);
}

TValue BoxObjectResult(const TCallSite& site, std::uint64_t bits) noexcept {
  const auto data = std::bit_cast<TValueData>(bits);
  TObject* const object = data.Object;
  const PTypeInfo type =
      object != nullptr && object->ClassType() != nullptr ? object->ClassInfo() : site.ResultType;
  return TValue(type, data);
}

}  // namespace detail

// --- the context ---

TLookup<const TRttiType> TRttiContext::FindType(std::string_view qualifiedName) const {
  const TRttiType* type = TRttiPool::Instance().Find(qualifiedName);
  return type != nullptr ? type : TLookup<const TRttiType>::NotFound(qualifiedName);
}

TLookup<const TRttiType> TRttiContext::GetType(PTypeInfo handle) const {
  const TRttiType* type = TRttiPool::Instance().Get(handle);
  if (type != nullptr || handle == nullptr) return type;
  std::string name;
  name.append(handle->UnitName).append(".").append(handle->Name);
  return TLookup<const TRttiType>::NotFound(name);
}

std::vector<const TRttiType*> TRttiContext::GetTypes() const {
  return TRttiPool::Instance().Types();
}

constinit const TModuleInfo Module{"System.Rtti", nullptr, nullptr, {}};

}  // namespace System::Rtti

// --- the records of TObject ---

namespace System {

// The code of TObject's methods on record, in the register convention of code entries.
namespace TObjectCode {
RTL_REGISTER TObject* Create(TClass classRef) { return classRef->Create(); }
RTL_REGISTER TClass ClassType(TObject* self) { return self->ClassType(); }
RTL_REGISTER Boolean InheritsFrom(TObject* self, TClass ancestor) {
  return self->InheritsFrom(ancestor);
}
}  // namespace TObjectCode

RTL_DEFINE_CLASS(TObject, void, "System") = {
    Rtti::Constructor<&TObjectCode::Create>("Create"),
    Rtti::MethodFunction<&TObjectCode::ClassType>("ClassType"),
    Rtti::MethodFunction<&TObjectCode::InheritsFrom>("InheritsFrom", "AClass"),
};

}  // namespace System
