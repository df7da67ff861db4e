#include "System.Rtti.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "System.Rtti.Define.hpp"
#include "detail/Check.hpp"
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

// Equal but for the case of the letters A to Z.
bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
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
        // exact only: the double must convert back to the same integer
        const auto d = static_cast<Double>(data_.Int64Value);
        if (!(d < 0x1p63) || static_cast<Int64>(d) != data_.Int64Value) return false;
        data.Float = d;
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

// Every type of the recorded program, and every type that those reach (parents, parameter and
// result types), built once and never changed.
class TRttiPool {
 public:
  // Never destroyed: records stay valid to the end of the process, whatever other static
  // objects do in their destructors.
  static const TRttiPool& Instance() {
    static const TRttiPool* const pool = new TRttiPool();
    return *pool;
  }

  const TRttiType* Find(std::string_view qualifiedName) const noexcept {
    for (std::size_t slot = Hash(qualifiedName) & mask_;; slot = (slot + 1) & mask_) {
      const TRttiType* type = byHash_[slot];
      if (type == nullptr || type->QualifiedName() == qualifiedName) return type;
    }
  }

  const TRttiType* Get(PTypeInfo handle) const noexcept {
    const auto it = byHandle_.find(handle);
    return it != byHandle_.end() ? it->second : nullptr;
  }

  const std::vector<const TRttiType*>& Types() const noexcept { return byName_; }

 private:
  TRttiPool() {
    const TProgramInfo* program = RecordedProgram();
    RUNTIME_CHECK(program != nullptr, "reflection was used before the program started");
    std::vector<PTypeInfo> pending;
    const auto addModule = [&pending](const TModuleInfo* module) {
      if (module != nullptr)
        pending.insert(pending.end(), module->Types.begin(), module->Types.end());
    };
    for (const TModuleInfo* unit : program->Units) addModule(unit);
    addModule(program->Module);

    // every reachable type once, in the order found
    std::vector<PTypeInfo> order;
    while (!pending.empty()) {
      const PTypeInfo type = pending.back();
      pending.pop_back();
      if (type == nullptr || byHandle_.contains(type)) continue;
      byHandle_.emplace(type, nullptr);
      order.push_back(type);
      if (type->ClassType == nullptr) continue;
      const TClass cls = type->ClassType;
      if (type->Kind == TTypeKind::tkClassRef) {
        pending.push_back(cls->TypeInfo);
        continue;
      }
      if (cls->Parent != nullptr) pending.push_back(cls->Parent->TypeInfo);
      for (const TMethodRecord& method : *cls->Methods) {
        pending.push_back(method.ResultType);
        pending.insert(pending.end(), method.ParamTypes, method.ParamTypes + method.ParamCount);
      }
    }

    for (const PTypeInfo type : order) {
      std::string name;
      name.reserve(type->UnitName.size() + 1 + type->Name.size());
      name.append(type->UnitName).append(".").append(type->Name);
      std::unique_ptr<TRttiType> object =
          type->Kind == TTypeKind::tkClass
              ? std::make_unique<TRttiInstanceType>(TRttiKey(), type, std::move(name))
              : std::make_unique<TRttiType>(TRttiKey(), type, std::move(name));
      byHandle_[type] = object.get();
      owned_.push_back(std::move(object));
    }

    for (const auto& object : owned_) {
      if (!object->IsInstance()) continue;
      auto& instanceType = static_cast<TRttiInstanceType&>(*object);
      const TClass cls = instanceType.MetaclassType();
      if (cls->Parent != nullptr) {
        instanceType.base_ = static_cast<const TRttiInstanceType*>(Get(cls->Parent->TypeInfo));
      }
      instanceType.methods_.reserve(cls->Methods->size());
      for (const TMethodRecord& method : *cls->Methods) {
        std::vector<TRttiParameter> parameters;
        parameters.reserve(method.ParamCount);
        std::string_view names = method.ParamNames;
        for (std::size_t i = 0; i < method.ParamCount; ++i) {
          parameters.emplace_back(TRttiKey(), detail::TakeParamName(names),
                                  Get(method.ParamTypes[i]));
        }
        instanceType.methods_.emplace_back(TRttiKey(), method, instanceType,
                                           method.ResultType ? Get(method.ResultType) : nullptr,
                                           std::move(parameters));
      }
    }

    for (const auto& object : owned_) byName_.push_back(object.get());
    std::sort(byName_.begin(), byName_.end(), [](const TRttiType* a, const TRttiType* b) {
      return a->QualifiedName() < b->QualifiedName();
    });
    const auto duplicate = std::adjacent_find(byName_.begin(), byName_.end(),
                                              [](const TRttiType* a, const TRttiType* b) {
                                                return a->QualifiedName() == b->QualifiedName();
                                              });
    RUNTIME_CHECK(duplicate == byName_.end(), "two type records share a qualified name");

    // open addressing, at most half full, so that every probe ends at an empty slot
    std::size_t slots = 4;
    while (slots < 2 * byName_.size()) slots *= 2;
    mask_ = slots - 1;
    byHash_.assign(slots, nullptr);
    for (const TRttiType* type : byName_) {
      std::size_t slot = Hash(type->QualifiedName()) & mask_;
      while (byHash_[slot] != nullptr) slot = (slot + 1) & mask_;
      byHash_[slot] = type;
    }
  }

  // Constant time: the length and the first and last eight bytes, mixed by one multiplication.
  // Names that share them only probe further; Find compares whole names.
  static std::size_t Hash(std::string_view name) noexcept {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    if (n > 0) {  // an empty view may have no data at all
      std::memcpy(&head, name.data(), n);
      std::memcpy(&tail, name.data() + name.size() - n, n);
    }
    const std::uint64_t mixed =
        (head ^ (tail << 29 | tail >> 35) ^ name.size()) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32);
  }

  std::vector<std::unique_ptr<TRttiType>> owned_;
  std::unordered_map<PTypeInfo, const TRttiType*> byHandle_;
  std::vector<const TRttiType*> byName_;  // sorted by qualified name
  std::vector<const TRttiType*> byHash_;  // by the hash of the qualified name; nullptr: empty
  std::size_t mask_ = 0;
};

// --- types ---

TRttiInstanceType::~TRttiInstanceType() = default;

const TRttiInstanceType* TRttiType::AsInstance() const {
  if (!IsInstance()) SysUtils::RaiseInvalidCast(TObject::ClassDefinition.Class.TypeInfo, Handle());
  return static_cast<const TRttiInstanceType*>(this);
}

TLookup<const TRttiMethod> TRttiType::GetMethod(std::string_view name) const noexcept {
  if (!IsInstance()) return TLookup<const TRttiMethod>::NotFound(name, QualifiedName());
  for (auto* type = static_cast<const TRttiInstanceType*>(this); type != nullptr;
       type = type->BaseType()) {
    for (const TRttiMethod& method : type->GetDeclaredMethods()) {
      if (SameTextAscii(method.Name(), name)) return &method;
    }
  }
  return TLookup<const TRttiMethod>::NotFound(name, QualifiedName());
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
                         std::vector<TRttiParameter> parameters) noexcept
    : site_{},
      record_(&record),
      parent_(&parent),
      returnType_(returnType),
      parameters_(std::move(parameters)) {
  const bool constructor = record.Kind == TypInfo::TMethodKind::mkConstructor;
  site_.InstanceInvoker = constructor ? &detail::RejectReceiver : record.Invoker;
  site_.ClassInvoker = constructor ? record.Invoker : &detail::RejectReceiver;
  site_.ParamCount = record.ParamCount;
  site_.ParamTypes = record.ParamTypes;
  site_.Owner = parent.MetaclassType();
  site_.Entry = record.EraseCode(record.Code);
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

TValue RejectReceiver(TypInfo::TInvokeSelf self, std::span<const TValue> args,
                      const TCallSite& site) {
  if (args.size() != site.ParamCount) RaiseParameterCountMismatch(site, args.size());
  // a constructor is given an instance where it wants a class reference; a method the reverse
  if (site.Record->Kind != TypInfo::TMethodKind::mkConstructor) {
    RaiseInvalidReceiver(site, &TypInfo::TClassType);
  }
  throw EInvalidCast(SysConst::SInvalidCast, &TypInfo::TClassType,
                     self.Instance != nullptr ? self.Instance->ClassInfo() : nullptr,
                     site.Record->Name);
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

// The code of TObject's methods on record.
namespace TObjectCode {
TObject* Create(TClass classRef) { return classRef->Create(); }
TClass ClassType(TObject* self) { return self->ClassType(); }
Boolean InheritsFrom(TObject* self, TClass ancestor) { return self->InheritsFrom(ancestor); }
}  // namespace TObjectCode

RTL_DEFINE_CLASS(TObject, void, "System") = {
    Rtti::Constructor<&TObjectCode::Create>("Create"),
    Rtti::MethodFunction<&TObjectCode::ClassType>("ClassType"),
    Rtti::MethodFunction<&TObjectCode::InheritsFrom>("InheritsFrom", "AClass"),
};

}  // namespace System
