#include "System.Rtti.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "System.Rtti.Define.hpp"
#include "detail/Check.hpp"
#include "detail/RttiPool.hpp"
#include "detail/SysConst.hpp"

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

// A hash of every byte of the name, a word at a time; with `Folded`, of the name with 'a' to 'z'
// read as 'A' to 'Z'. Names that differ anywhere, in the middle as much as at the ends, get
// unrelated hashes.
template <bool Folded>
std::uint64_t HashName(std::string_view name) noexcept {
  const auto word = [](std::uint64_t w) { return Folded ? FoldWord(w) : w; };
  const auto step = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * kGolden;
    return h ^ (h >> 32);
  };
  const char* p = name.data();
  std::size_t left = name.size();
  std::uint64_t h = (name.size() + 1) * kGolden;
  for (; left > 8; p += 8, left -= 8) h = step(h, word(Load64(p)));
  // the last 1 to 8 bytes (an empty view may have no data at all)
  std::uint64_t last = 0;
  if (name.size() >= 8) {
    last = Load64(name.data() + name.size() - 8);  // may overlap the words before
  } else if (left >= 4) {
    last = Load32(p) | Load32(p + left - 4) << 32;
  } else if (left > 0) {
    const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
    last = byte(p[0]) | byte(p[left / 2]) << 8 | byte(p[left - 1]) << 16;
  }
  h = step(h, word(last));
  // the finaliser of MurmurHash3: every bit of h reaches every bit of the result
  h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
  h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// A table slot's tag: the high half of the hash. The home slot is the tag's low bits, so that a
// tag is enough to place an entry again without hashing its name.
inline std::uint32_t TagOf(std::uint64_t hash) noexcept {
  return static_cast<std::uint32_t>(hash >> 32);
}

inline std::size_t HashHandle(PTypeInfo handle) noexcept {
  const std::uint64_t h = reinterpret_cast<std::uintptr_t>(handle) * kGolden;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Equal but for the case of the letters A to Z.
bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (FoldWord(Load64(a.data() + i)) != FoldWord(Load64(b.data() + i))) return false;
    }
    return FoldWord(Load64(a.data() + n - 8)) == FoldWord(Load64(b.data() + n - 8));
  }
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The slots of an open-addressing table that holds `entries` at most half full.
std::size_t SlotsFor(std::size_t entries) noexcept {
  std::size_t slots = 2;
  while (slots < 2 * entries) slots *= 2;
  return slots;
}

// The table of a class that answers to no name at all.
constinit const detail::TMethodSlot kNoSlots[1] = {{0, detail::kNoMethod}};

// Places objects of several kinds in one block: first every Reserve, to size the block, then
// Place with the offsets that Reserve gave.
class TBlockLayout {
 public:
  template <class T>
  std::size_t Reserve(std::size_t count) noexcept {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    size_ = (size_ + alignof(T) - 1) / alignof(T) * alignof(T);
    const std::size_t offset = size_;
    size_ += count * sizeof(T);  // NOLINT(bugprone-sizeof-expression): T may be a pointer
    return offset;
  }
  std::size_t Size() const noexcept { return size_; }

 private:
  std::size_t size_ = 0;
};

// The types found so far, by handle: indexes into `found`, in an open-addressing table at most
// half full that grows as types are added.
class THandleSet {
 public:
  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(16, 0xFFFFFFFFU);

  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;

  // Adds `handle` to `found` unless it is there already; true when added.
  bool Add(PTypeInfo handle, std::vector<PTypeInfo>& found) {
    if (2 * (found.size() + 1) > slots.size()) Grow(found);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = HashHandle(handle) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == kEmpty) {
        RUNTIME_CHECK(found.size() < kEmpty, "too many types on record");
        slots[slot] = static_cast<std::uint32_t>(found.size());
        found.push_back(handle);
        return true;
      }
      if (found[slots[slot]] == handle) return false;
    }
  }

 private:
  void Grow(const std::vector<PTypeInfo>& found) {
    std::vector<std::uint32_t> grown(2 * slots.size(), kEmpty);
    const std::size_t mask = grown.size() - 1;
    for (const std::uint32_t index : slots) {
      if (index == kEmpty) continue;
      std::size_t slot = HashHandle(found[index]) & mask;
      while (grown[slot] != kEmpty) slot = (slot + 1) & mask;
      grown[slot] = index;
    }
    slots.swap(grown);
  }
};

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

TRttiPool::TRttiPool(std::span<const TModuleInfo* const> modules) {
  // every reachable type once, in the order found, and what the block must hold for them
  std::vector<PTypeInfo> found;
  THandleSet seen;
  std::vector<PTypeInfo> pending;
  for (const TModuleInfo* module : modules) {
    if (module != nullptr)
      pending.insert(pending.end(), module->Types.rbegin(), module->Types.rend());
  }
  std::size_t classCount = 0;
  std::size_t paramCount = 0;
  std::size_t nameBytes = 0;
  while (!pending.empty()) {
    const PTypeInfo type = pending.back();
    pending.pop_back();
    if (type == nullptr || !seen.Add(type, found)) continue;
    nameBytes += type->UnitName.size() + 1 + type->Name.size();
    const TClass cls = type->ClassType;
    if (cls == nullptr) continue;
    if (type->Kind == TTypeKind::tkClassRef) {
      pending.push_back(cls->TypeInfo);
      continue;
    }
    if (type->Kind == TTypeKind::tkClass) {
      ++classCount;
      methodCount_ += TypInfo::MethodsOf(*cls).size();
      for (const TMethodRecord& method : TypInfo::MethodsOf(*cls)) paramCount += method.ParamCount;
    }
    if (cls->Parent != nullptr) pending.push_back(cls->Parent->TypeInfo);
    for (const TMethodRecord& method : TypInfo::MethodsOf(*cls)) {
      pending.push_back(method.ResultType);
      pending.insert(pending.end(), method.ParamTypes, method.ParamTypes + method.ParamCount);
    }
  }
  RUNTIME_CHECK(methodCount_ < detail::kNoMethod, "too many methods on record");
  typeCount_ = found.size();
  byHandle_ = std::move(seen.slots);

  TBlockLayout layout;
  const std::size_t classesAt = layout.Reserve<TRttiInstanceType>(classCount);
  const std::size_t othersAt = layout.Reserve<TRttiType>(typeCount_ - classCount);
  const std::size_t methodsAt = layout.Reserve<TRttiMethod>(methodCount_);
  const std::size_t paramsAt = layout.Reserve<TRttiParameter>(paramCount);
  const std::size_t typesAt = layout.Reserve<const TRttiType*>(typeCount_ + 1);
  const std::size_t nameSlotCount = SlotsFor(typeCount_);
  const std::size_t byNameAt = layout.Reserve<TTypeSlot>(nameSlotCount);
  const std::size_t charsAt = layout.Reserve<char>(nameBytes);
  blockSize_ = layout.Size();
  block_ = std::make_unique_for_overwrite<std::byte[]>(blockSize_);
  std::byte* const block = block_.get();
  const auto place = [block]<class T>(std::size_t offset, T* /*kind*/) {
    return reinterpret_cast<T*>(block + offset);
  };

  // the types, each under its qualified name
  TRttiInstanceType* const classes = place(classesAt, static_cast<TRttiInstanceType*>(nullptr));
  TRttiInstanceType* nextClass = classes;
  TRttiType* nextOther = place(othersAt, static_cast<TRttiType*>(nullptr));
  char* nextChar = place(charsAt, static_cast<char*>(nullptr));
  types_ = place(typesAt, static_cast<const TRttiType**>(nullptr));
  for (std::size_t i = 0; i < typeCount_; ++i) {
    const PTypeInfo type = found[i];
    char* const name = nextChar;
    nextChar = std::copy(type->UnitName.begin(), type->UnitName.end(), nextChar);
    *nextChar++ = '.';
    nextChar = std::copy(type->Name.begin(), type->Name.end(), nextChar);
    const std::string_view qualifiedName(name, static_cast<std::size_t>(nextChar - name));
    if (type->Kind == TTypeKind::tkClass) {
      types_[i] = new (nextClass++) TRttiInstanceType(TRttiKey(), type, qualifiedName);
    } else {
      types_[i] = new (nextOther++) TRttiType(TRttiKey(), type, qualifiedName);
    }
  }
  types_[typeCount_] = nullptr;

  // the table of qualified names
  nameMask_ = nameSlotCount - 1;
  byName_ = place(byNameAt, static_cast<TTypeSlot*>(nullptr));
  std::fill_n(byName_, nameSlotCount, TTypeSlot{0, kEmpty});
  for (std::uint32_t i = 0; i < typeCount_; ++i) {
    const std::string_view name = types_[i]->QualifiedName();
    const std::uint32_t tag = TagOf(HashName<false>(name));
    std::size_t slot = tag & nameMask_;
    for (; byName_[slot].index != kEmpty; slot = (slot + 1) & nameMask_) {
      RUNTIME_CHECK(
          byName_[slot].tag != tag || types_[byName_[slot].index]->QualifiedName() != name,
          "two type records share a qualified name");
    }
    byName_[slot] = TTypeSlot{tag, i};
  }

  // each class's methods and their parameters
  TRttiMethod* const allMethods = place(methodsAt, static_cast<TRttiMethod*>(nullptr));
  TRttiMethod* nextMethod = allMethods;
  TRttiParameter* nextParam = place(paramsAt, static_cast<TRttiParameter*>(nullptr));
  const std::span<TRttiInstanceType> classList(classes, classCount);
  for (TRttiInstanceType& type : classList) {
    const TClass cls = type.MetaclassType();
    if (cls->Parent != nullptr)
      type.base_ = static_cast<const TRttiInstanceType*>(Get(cls->Parent->TypeInfo));
    type.methods_ = std::span<const TRttiMethod>(nextMethod, TypInfo::MethodsOf(*cls).size());
    type.allMethods_ = allMethods;
    for (const TMethodRecord& method : TypInfo::MethodsOf(*cls)) {
      TRttiParameter* const params = nextParam;
      std::string_view names = method.ParamNames;
      for (std::size_t p = 0; p < method.ParamCount; ++p) {
        new (nextParam++)
            TRttiParameter(TRttiKey(), detail::TakeParamName(names), Get(method.ParamTypes[p]));
      }
      const TRttiType* result = method.ResultType != nullptr ? Get(method.ResultType) : nullptr;
      new (nextMethod++) TRttiMethod(TRttiKey(), method, type, result, params);
    }
  }
  BuildMethodTables(classList);
}

// Each class answers to the names of its own methods and of its ancestors': its table holds, for
// each name, the first method of its search order (own records in recorded order, then the
// parent's table, which holds the same for the parent's). A class with no methods of its own
// shares its parent's table.
void TRttiPool::BuildMethodTables(std::span<TRttiInstanceType> classes) {
  const auto indexOf = [&classes](const TRttiInstanceType* type) {
    return static_cast<std::size_t>(type - classes.data());
  };
  // the names each class answers to at most, and the slots of its own table; parents first
  constexpr std::size_t kUncounted = ~std::size_t{0};
  std::vector<std::size_t> names(classes.size(), kUncounted);
  std::vector<TRttiInstanceType*> chain;
  const auto parentsFirst = [&chain](TRttiInstanceType& type, auto done, auto visit) {
    for (TRttiInstanceType* t = &type; t != nullptr && !done(*t);
         t = const_cast<TRttiInstanceType*>(t->base_)) {
      chain.push_back(t);
    }
    for (; !chain.empty(); chain.pop_back()) visit(*chain.back());
  };
  std::size_t slotCount = 0;
  for (TRttiInstanceType& type : classes) {
    parentsFirst(
        type, [&](const TRttiInstanceType& t) { return names[indexOf(&t)] != kUncounted; },
        [&](const TRttiInstanceType& t) {
          const std::size_t inherited = t.base_ != nullptr ? names[indexOf(t.base_)] : 0;
          names[indexOf(&t)] = t.methods_.size() + inherited;
          if (!t.methods_.empty()) slotCount += SlotsFor(names[indexOf(&t)]);
        });
  }
  methodSlotCount_ = slotCount;
  methodSlots_ = std::make_unique_for_overwrite<detail::TMethodSlot[]>(slotCount);
  std::fill_n(methodSlots_.get(), slotCount, detail::TMethodSlot{0, detail::kNoMethod});

  detail::TMethodSlot* next = methodSlots_.get();
  const TRttiMethod* const all = classes.empty() ? nullptr : classes.front().allMethods_;
  for (TRttiInstanceType& type : classes) {
    parentsFirst(
        type, [](const TRttiInstanceType& t) { return t.methodSlots_ != nullptr; },
        [&](TRttiInstanceType& t) {
          const TRttiInstanceType* base = t.base_;
          if (t.methods_.empty()) {
            t.methodSlots_ = base != nullptr ? base->methodSlots_ : kNoSlots;
            t.methodMask_ = base != nullptr ? base->methodMask_ : 0;
            return;
          }
          detail::TMethodSlot* const slots = next;
          const std::size_t count = SlotsFor(names[indexOf(&t)]);
          next += count;
          t.methodSlots_ = slots;
          t.methodMask_ = count - 1;
          // adds the method unless the table answers to its name already
          const auto add = [&](std::uint32_t tag, std::uint32_t method) {
            std::size_t slot = tag & t.methodMask_;
            for (; slots[slot].Method != detail::kNoMethod; slot = (slot + 1) & t.methodMask_) {
              if (slots[slot].Tag == tag &&
                  SameTextAscii(all[slots[slot].Method].Name(), all[method].Name()))
                return;
            }
            slots[slot] = detail::TMethodSlot{tag, method};
          };
          for (const TRttiMethod& method : t.methods_) {
            add(TagOf(HashName<true>(method.Name())), static_cast<std::uint32_t>(&method - all));
          }
          if (base == nullptr) return;
          for (std::size_t s = 0; s <= base->methodMask_; ++s) {
            const detail::TMethodSlot inherited = base->methodSlots_[s];
            if (inherited.Method != detail::kNoMethod) add(inherited.Tag, inherited.Method);
          }
        });
  }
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
    const TTypeSlot entry = byName_[slot];
    if (entry.index == kEmpty) return {typeCount_, probes};
    if (entry.tag == tag && types_[entry.index]->QualifiedName() == qualifiedName)
      return {entry.index, probes};
  }
}

const TRttiType* TRttiPool::Get(PTypeInfo handle) const noexcept {
  const std::size_t mask = byHandle_.size() - 1;
  for (std::size_t slot = HashHandle(handle) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t index = byHandle_[slot];
    if (index == kEmpty) return nullptr;
    if (types_[index]->Handle() == handle) return types_[index];
  }
}

const std::vector<const TRttiType*>& TRttiPool::Types() const {
  std::call_once(sortOnce_, [this] {
    sorted_.assign(types_, types_ + typeCount_);
    std::sort(sorted_.begin(), sorted_.end(), [](const TRttiType* a, const TRttiType* b) {
      return a->QualifiedName() < b->QualifiedName();
    });
  });
  return sorted_;
}

std::size_t TRttiPool::HeapBytes() const noexcept {
  return sizeof(TRttiPool) + blockSize_ + methodSlotCount_ * sizeof(detail::TMethodSlot) +
         byHandle_.capacity() * sizeof(std::uint32_t) +
         sorted_.capacity() *
             sizeof(const TRttiType*);  // NOLINT(bugprone-sizeof-expression): the pointers
}

const TRttiMethod* TRttiPool::LookUpMethod(const TRttiInstanceType& type, std::string_view name,
                                           std::size_t& probes) noexcept {
  const std::uint32_t tag = TagOf(HashName<true>(name));
  const detail::TMethodSlot* const slots = type.methodSlots_;
  for (std::size_t slot = tag & type.methodMask_;; slot = (slot + 1) & type.methodMask_) {
    ++probes;
    const detail::TMethodSlot entry = slots[slot];
    if (entry.Method == detail::kNoMethod) return nullptr;
    const TRttiMethod& method = type.allMethods_[entry.Method];
    if (entry.Tag == tag && SameTextAscii(method.Name(), name)) return &method;
  }
}

std::size_t TRttiPool::MethodProbes(const TRttiType& type, std::string_view name) noexcept {
  std::size_t probes = 0;
  if (type.IsInstance()) LookUpMethod(static_cast<const TRttiInstanceType&>(type), name, probes);
  return probes;
}

// --- types ---

TRttiInstanceType::~TRttiInstanceType() = default;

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
    : site_{},
      record_(&record),
      parent_(&parent),
      returnType_(returnType),
      parameters_(parameters) {
  const bool constructor = record.Kind == TypInfo::TMethodKind::mkConstructor;
  site_.InstanceInvoker = constructor ? &detail::RejectReceiver : record.Invoker;
  site_.ClassInvoker = constructor ? record.Invoker : &detail::RejectReceiver;
  site_.ParamCount = record.ParamCount;
  site_.ParamTypes = record.ParamTypes;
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
  for (std::size_t i = 0; i < site.ParamCount; ++i) {
    if (!args[i].TryCast(site.ParamTypes[i], out[i])) [[unlikely]] {
      throw EInvalidCast(SysConst::SInvalidCast, site.ParamTypes[i], args[i].TypeInfo(),
                         site.Record->Name, static_cast<int>(i));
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
