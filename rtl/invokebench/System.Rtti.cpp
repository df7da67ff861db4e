// System.Rtti: the facade of the reflection facility. The context's lookups, the objects'
// lookups of methods (on the tables of the index, detail/RttiPool.hpp), and the errors of a
// lookup that found nothing.
#include "invokebench/System.Rtti.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/detail/SysConst.hpp"

namespace System::Rtti {

namespace detail {
[[gnu::noinline]] void RaiseNotFound(TLookupKind kind, std::string_view name,
                                     std::string_view scope) {
  // A type is looked up by its name alone, so the scope plays no part here, and a lookup without a
  // name gets the fixed text. Every path ends in a throw.
  if (kind == TLookupKind::kType) {
    if (name.empty()) throw ENotFound(SysConst::Text(SysConst::STypeNotFound), name);
    throw ENotFound(SysConst::Format(SysConst::STypeNamedNotFound, {name}), name);
  }
  // Only a method with neither name nor scope gets the fixed text. With just one of them empty,
  // the formatted message below is used and shows the empty part as it is.
  if (kind == TLookupKind::kMethod && name.empty() && scope.empty()) {
    throw ENotFound(SysConst::Text(SysConst::SMethodNotFound), name);
  }
  const SysConst::TText format = kind == TLookupKind::kMethod  ? SysConst::SMethodNamedNotFound
                                 : kind == TLookupKind::kField ? SysConst::SFieldNamedNotFound
                                                               : SysConst::SPropertyNamedNotFound;
  throw ENotFound(SysConst::Format(format, {name, scope}), name);
}

namespace {
// KeepName of a name longer than `out`: its head and its tail, each cut where a character begins
// (a UTF-8 sequence stays whole), around "...". A cut moves over three continuation bytes at the
// most, the most a UTF-8 sequence has: a name that is not UTF-8 (Latin-1, or bytes of any value)
// keeps its head and tail all the same.
[[gnu::noinline]] std::size_t KeepNameCut(std::string_view name, std::span<char> out) noexcept {
  constexpr std::string_view kEllipsis = "...";
  constexpr std::size_t kLongestContinuation = 3;
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; };
  const std::size_t room = out.size() - kEllipsis.size();
  // An odd room gives its extra byte to the head. With an `out` of 16, room is 13, the head gets 7
  // bytes and the tail 6, and with the dots all 16 are filled.
  std::size_t head = room - room / 2;
  std::size_t tail = name.size() - room / 2;
  // If the first byte left out continues a character, that character would be split, so the head
  // backs up to where it begins. The index is in range because the name is longer than `out`.
  for (std::size_t step = 0; step < kLongestContinuation && head > 0 && continues(name[head]);
       ++step) {
    --head;
  }
  // The tail moves the other way, forward past the rest of a character whose start was cut off.
  // Both moves only shorten the result, so it never outgrows `out`, but it may be less than full.
  for (std::size_t step = 0;
       step < kLongestContinuation && tail < name.size() && continues(name[tail]); ++step) {
    ++tail;
  }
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
  // The size is a template argument, so each memcpy has a constant length that a compiler can turn
  // into a plain load and store.
  const auto move = [from, to]<std::size_t Bytes>(std::size_t at) {
    char word[Bytes];
    std::memcpy(word, from + at, Bytes);
    std::memcpy(to + at, word, Bytes);
  };
  if (n >= 16) {
    // The strict comparison leaves the last 1 to 16 bytes to the move after the loop. For n = 16
    // the loop does not run; for n = 20 it copies bytes 0 to 15 and the last move copies 4 to 19.
    for (std::size_t at = 0; at + 16 < n; at += 16) move.operator()<16>(at);
    move.operator()<16>(n - 16);
  } else if (n >= 8) {
    // Two moves cover 8 to 15 bytes without a loop: for n = 11 they copy bytes 0 to 7 and 3 to 10.
    // The branch for 4 to 7 bytes works the same way.
    move.operator()<8>(0);
    move.operator()<8>(n - 8);
  } else if (n >= 4) {
    move.operator()<4>(0);
    move.operator()<4>(n - 4);
  } else {
    // At most three bytes are left. An empty name touches neither pointer, and no terminator is
    // written for any length, so the caller needs the returned count.
    for (std::size_t at = 0; at < n; ++at) to[at] = from[at];
  }
  return n;
}
}  // namespace detail

// --- types ---

const detail::TMemberSlot* TRttiStructuredType::Built() const noexcept {
  // The member tables are built on first use; a null pointer means not yet. The acquire order
  // keeps the reads that follow from being moved ahead of this load, so the pointer has to be seen
  // before the ranges are used.
  const detail::TMemberSlot* slots = methodSlots_.load(std::memory_order_acquire);
  return slots != nullptr ? slots : pool_->BuildMembers(*this);
}

std::span<const TRttiMethod> TRttiInstanceType::GetDeclaredMethods() const noexcept {
  // Called for its effect only. The range is read after it, since before the build it need not
  // describe the members yet; the two getters below keep the same order.
  Built();
  return {allMethods_ + methods_.First, methods_.Count};
}
std::span<const TRttiField> TRttiStructuredType::GetDeclaredFields() const noexcept {
  Built();
  return {pool_->AllOf<TRttiField>() + fields_.First, fields_.Count};
}
std::span<const TRttiProperty> TRttiStructuredType::GetDeclaredProperties() const noexcept {
  Built();
  return {pool_->AllOf<TRttiProperty>() + properties_.First, properties_.Count};
}

const TRttiInstanceType* TRttiType::AsInstance() const {
  if (!IsInstance()) SysUtils::RaiseInvalidCast(TObject::ClassDefinition.Class.TypeInfo, Handle());
  return static_cast<const TRttiInstanceType*>(this);
}

const TRttiRecordType* TRttiType::AsRecord() const {
  // Records share no base type that could be passed as the expected one, so null goes where
  // AsInstance passes TObject's type.
  if (!IsRecord()) SysUtils::RaiseInvalidCast(nullptr, Handle());
  return static_cast<const TRttiRecordType*>(this);
}

namespace {
// The first member of kind TMember named `name` of `type`'s search order, or none.
template <class TMember>
TLookup<const TMember> LookUpMember(const TRttiType& type, std::string_view name) noexcept {
  // Stays null for a type that is neither class nor record, so such a type yields an ordinary miss
  // instead of a bad downcast. Nothing is thrown here: the miss carries the name and the type's
  // name for a later error.
  const TMember* member = nullptr;
  if (type.IsInstance() || type.IsRecord()) {
    // LookUp needs a counter to write to; its value is not used here.
    std::size_t probes = 0;
    member =
        TRttiPool::LookUp<TMember>(static_cast<const TRttiStructuredType&>(type), name, probes);
  }
  return member != nullptr ? member : TLookup<const TMember>::NotFound(name, type.QualifiedName());
}

// Every member of kind TMember of `type`, in the search order: its own, then each ancestor's.
template <class TMember>
std::vector<const TMember*> AllMembers(const TRttiType& type) {
  std::vector<const TMember*> all;
  if (!type.IsInstance() && !type.IsRecord()) return all;
  // A record has no ancestors, so the walk ends after one round. Names are not compared: one
  // declared in both a class and its ancestor appears twice, the descendant's first. The pointers
  // refer to the pool's own entries, not to copies.
  for (auto* next = static_cast<const TRttiStructuredType*>(&type); next != nullptr;
       next = next->IsInstance() ? static_cast<const TRttiInstanceType*>(next)->BaseType()
                                 : nullptr) {
    if constexpr (std::is_same_v<TMember, TRttiMethod>) {
      for (const TMember& member :
           static_cast<const TRttiInstanceType*>(next)->GetDeclaredMethods())
        all.push_back(&member);
    } else if constexpr (std::is_same_v<TMember, TRttiField>) {
      for (const TMember& member : next->GetDeclaredFields()) all.push_back(&member);
    } else {
      for (const TMember& member : next->GetDeclaredProperties()) all.push_back(&member);
    }
  }
  return all;
}

// Whether `method` takes `args`: each of exactly its parameter's type, or (`convert`) each
// converted to it.
bool Takes(const TRttiMethod& method, TInvokeArgs args, bool convert) noexcept {
  const TMethodRecord& record = *method.Handle();
  // The count is compared first, which keeps the index into ParamTypes in range below.
  if (args.Size() != record.ParamCount) return false;
  for (std::size_t i = 0; i < args.Size(); ++i) {
    const TValue& arg = args.Data()[i];
    if (arg.TypeInfo() == record.ParamTypes[i]) continue;
    // The converted value is thrown away; only whether the cast succeeds matters for the choice of
    // an overload.
    TValue converted;
    if (!convert || !arg.TryCast(record.ParamTypes[i], converted)) return false;
  }
  return true;
}
}  // namespace

TLookup<const TRttiMethod> TRttiType::GetMethod(std::string_view name) const noexcept {
  return LookUpMember<TRttiMethod>(*this, name);
}

TLookup<const TRttiMethod> TRttiType::GetMethod(std::string_view name, TInvokeArgs args) const {
  const TLookup<const TRttiMethod> first = GetMethod(name);
  // Two passes over the whole overload chain, so that an exact match wins over a convertible one
  // wherever it stands. If the chain holds a Double and then an Integer overload, an Integer
  // argument picks the second, even if it could be converted for the first.
  for (const bool convert : {false, true}) {
    for (const TRttiMethod* method = first.Get(); method != nullptr;
         method = method->NextOverload()) {
      if (Takes(*method, args, convert)) return method;
    }
  }
  if (!first) static_cast<void>(*first);  // raises ENotFound for the name
  // Reached only when the name exists but none of its overloads takes the arguments, hence a
  // message of its own.
  throw ENotFound(SysConst::Format(SysConst::SNoOverloadFits, {name, QualifiedName()}), name);
}

std::vector<const TRttiMethod*> TRttiType::GetMethods(std::string_view name) const {
  std::vector<const TRttiMethod*> methods;
  // An unknown name gives a null first method and so an empty vector, not an exception.
  for (const TRttiMethod* method = GetMethod(name).Get(); method != nullptr;
       method = method->NextOverload()) {
    methods.push_back(method);
  }
  return methods;
}

std::vector<const TRttiMethod*> TRttiType::GetMethods() const {
  return AllMembers<TRttiMethod>(*this);
}

TLookup<const TRttiField> TRttiType::GetField(std::string_view name) const noexcept {
  return LookUpMember<TRttiField>(*this, name);
}

std::vector<const TRttiField*> TRttiType::GetFields() const {
  return AllMembers<TRttiField>(*this);
}

TLookup<const TRttiProperty> TRttiType::GetProperty(std::string_view name) const noexcept {
  return LookUpMember<TRttiProperty>(*this, name);
}

std::vector<const TRttiProperty*> TRttiType::GetProperties() const {
  return AllMembers<TRttiProperty>(*this);
}

std::span<const TMetaRecord> TRttiType::Metadata() const noexcept {
  // Classes keep their metadata in the class record, records in their type data, which may be
  // absent. Any other type has none. The result is a view, not a copy.
  if (IsInstance()) return handle_->ClassType->Meta;
  if (IsRecord() && handle_->TypeData != nullptr) return handle_->TypeData->Meta;
  return {};
}

TValue TRttiType::GetMetadata(std::string_view key) const {
  return detail::MetadataValue(Metadata(), key);
}

std::vector<std::string_view> TRttiType::GetMetadataKeys() const {
  return detail::MetadataKeys(Metadata());
}

namespace detail {
TValue MetadataValue(std::span<const TMetaRecord> meta, std::string_view key) {
  // The first entry with the key wins, so later duplicates are not seen. A key that is not found
  // gives an empty TValue.
  for (const TMetaRecord& entry : meta) {
    if (entry.Key != key) continue;
    // Strings and class references are stored in fields of their own; a value of another type is
    // rebuilt from its bits and its type.
    if (entry.ValueType == &TypInfo::StringType) return TValue::From(entry.Text);
    if (entry.ValueType == &TypInfo::TClassType) return TValue::From(entry.Class);
    return TValueAccess::Make(entry.ValueType, entry.Bits);
  }
  return {};
}

std::vector<std::string_view> MetadataKeys(std::span<const TMetaRecord> meta) {
  std::vector<std::string_view> keys;
  keys.reserve(meta.size());
  for (const TMetaRecord& entry : meta) keys.push_back(entry.Key);
  return keys;
}
}  // namespace detail

// --- fields and properties ---

const void* TRttiMember::Target(TInvokeTarget instance, bool write) const {
  const PTypeInfo owner = parent_->Handle();
  const auto raise = [this, owner](PTypeInfo actual) {
    throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), owner, actual, name_);
  };
  if (instance.IsInstance()) {
    TObject* const object = instance.Self().Instance;
    // The check uses the object's class at run time, so a descendant of the owner passes. A nil
    // object has no class and ends in the cast error with a null actual type.
    const TClass cls = object != nullptr ? object->ClassType() : nullptr;
    if (!parent_->IsInstance() || cls == nullptr || !cls->InheritsFrom(owner->ClassType)) {
      raise(cls != nullptr ? cls->TypeInfo : nullptr);
    }
    // Writing through a const instance is always refused; reading is allowed only for a member
    // marked constRead_.
    if (instance.IsConst() && (write || !constRead_)) RaiseNotAllowed(write, true);
    return object;
  }
  if (instance.IsClass()) {
    const TClass cls = instance.Self().Class;
    if (!classMember_) raise(&TypInfo::TClassType);
    if (cls == nullptr || !cls->InheritsFrom(owner->ClassType)) {
      raise(cls != nullptr ? cls->TypeInfo : nullptr);
    }
    return nullptr;  // a class field's accessors take no instance
  }
  // Records must match exactly, as there is no inheritance to follow. This also turns away empty
  // receivers and values of other kinds.
  if (!parent_->IsRecord() || instance.ActualType() != owner) raise(instance.ActualType());
  if (write) RaiseNotAllowed(write, true);  // a record in a const TValue
  return instance.Self().Record;
}

void TRttiMember::RaiseNotAllowed(bool write, bool constInstance) const {
  // Constness takes precedence: when constInstance is set, `write` makes no difference to the
  // message.
  const SysConst::TText text = constInstance ? SysConst::SConstInstance
                               : write       ? SysConst::SMemberNotWritable
                                             : SysConst::SMemberNotReadable;
  throw EPropertyError(SysConst::Format(text, {name_, parent_->QualifiedName()}), name_);
}

TValue TRttiMember::GetValue(TInvokeTarget instance) const {
  const void* const object = Target(instance, false);
  // Tested after the receiver, so a wrong receiver is reported first, even for a member that
  // cannot be read.
  if (reader_ == nullptr) RaiseNotAllowed(false, false);
  return detail::TValueAccess::Make((*static_cast<const detail::TMemberReader*>(reader_))(object));
}

TValue TRttiMember::Converted(const TValue& value) const {
  // Both SetValue overloads come through here before they use writer_, which is why neither tests
  // it for null.
  if (writer_ == nullptr) RaiseNotAllowed(true, false);
  TValue converted;
  if (!value.TryCast(type_->Handle(), converted)) {
    throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), type_->Handle(), value.TypeInfo(),
                       name_, 0);
  }
  return converted;
}

void TRttiMember::SetValue(TInvokeTarget instance, const TValue& value) const {
  void* const object = const_cast<void*>(Target(instance, true));  // checked: it may be written
  // The conversion is finished before the writer runs, so a value that does not fit throws and
  // leaves the member unchanged.
  const TValue converted = Converted(value);
  (*static_cast<const detail::TMemberWriter*>(writer_))(object, converted);
}

void TRttiMember::SetValue(TValue& instance, const TValue& value) const {
  // A matching record held in a TValue that is not const is written in place, since Target refuses
  // every write to a record. All else, including a record of another type, goes to the other
  // overload, which checks it or raises.
  if (instance.Kind() != TTypeKind::tkRecord || instance.TypeInfo() != parent_->Handle()) {
    SetValue(TInvokeTarget(std::as_const(instance)), value);
    return;
  }
  const TValue converted = Converted(value);
  (*static_cast<const detail::TMemberWriter*>(writer_))(
      detail::TValueAccess::WritableRecordOf(instance), converted);
}

// --- calls ---

TInvokeTarget::TInvokeTarget(const TValue& receiver) noexcept : kind_(kEmpty) {
  // kind_ holds either one of the small kind constants or the address of a type record. Such an
  // address is a multiple of the alignment, so being nonzero it is larger than kEmpty and the two
  // cannot be confused.
  static_assert(alignof(TTypeInfo) > kEmpty, "a type record's address is never a kind");
  switch (receiver.Kind()) {
    case TTypeKind::tkClass:
      kind_ = kInstance;
      self_.Instance = receiver.AsObject();
      break;
    case TTypeKind::tkClassRef:
      kind_ = kClass;
      self_.Class = receiver.AsClass();
      break;
    case TTypeKind::tkRecord:
      kind_ = reinterpret_cast<std::uintptr_t>(receiver.TypeInfo());
      self_.Record = detail::TValueAccess::RecordOf(receiver);
      break;
    default:
      // A value that can't be a receiver still keeps its type, so that the error raised later can
      // name it. An empty value stays kEmpty.
      if (!receiver.IsEmpty()) kind_ = reinterpret_cast<std::uintptr_t>(receiver.TypeInfo());
      break;
  }
}

detail::TRawValue TRttiMethod::InvokeInstance(TObject* instance, TInvokeArgs args) const {
  return InvokeGeneral(TInvokeTarget(instance), args);
}

detail::TRawValue TRttiMethod::InvokeGeneral(TInvokeTarget self, TInvokeArgs args) const {
  // The count is checked before any invoker runs, because the invokers get only the pointer to the
  // arguments and no size.
  if (args.Size() != site_.ParamCount) [[unlikely]]
    detail::RaiseParameterCountMismatch(site_, args.Size());
  if (site_.HasVarParams && !args.Writable()) detail::RaiseArgumentsNotWritable(site_);
  if (self.IsInstance()) {
    TObject* const instance = self.Self().Instance;
    // A class method called on an object goes on with the object's class as its receiver, so the
    // steps below treat it like a call on a class reference.
    if (site_.ClassMethod) {
      // the instance's class; nil stands for no class, which the invoker rejects
      self = TInvokeTarget(instance != nullptr ? instance->ClassType() : nullptr);
    } else if (self.IsConst() && !site_.ConstSelf) {
      // CheckReceiver comes first, so an object of the wrong class is reported as such and not as
      // a const instance.
      detail::CheckReceiver(instance != nullptr ? instance->ClassType() : nullptr, site_);
      detail::RaiseConstInstance(site_);
    }
  } else if (!self.IsClass()) {
    detail::RaiseInvalidReceiver(site_, self.ActualType());
  }
  if (site_.OwnClassOnly && self.IsClass() && self.Self().Class != site_.Owner) {
    // a descendant is built by its own constructor of this name and these parameters
    detail::CheckReceiver(self.Self().Class, site_);
    // The call starts over on the method found, so the checks run again with that method's own
    // call site and its own invokers.
    return OwnConstructorOf(self.Self().Class).InvokeGeneral(self, args);
  }
  TValue result;
  // Only a class receiver gets here besides an instance, as the other kinds have been rejected
  // above.
  if (!self.IsInstance()) {
    result = detail::BoxResult(site_, site_.ClassInvoker(self.Self(), args.Data(), site_));
  } else if (site_.WordCount == site_.ParamCount) {
    // a method of a word result holds its word invoker in place of the general one
    result = detail::BoxWord(site_, site_.WordInvoker(self.Self(), args.Data(), site_));
  } else {
    result = detail::BoxResult(site_, site_.InstanceInvoker(self.Self(), args.Data(), site_));
  }
  return detail::TValueAccess::Take(result);
}

const TRttiMethod& TRttiMethod::OwnConstructorOf(TClass cls) const {
  // a class that the receiver's check let through: never nil
  const TRttiType* const type = cls != nullptr ? parent_->pool_->Get(cls->TypeInfo) : nullptr;
  const TMethodRecord& self = *site_.Record;
  if (type != nullptr && type->IsInstance()) {
    // Only the constructors the class declares itself are searched; an inherited one does not
    // count.
    for (const TRttiMethod& method :
         static_cast<const TRttiInstanceType*>(type)->GetDeclaredMethods()) {
      const TMethodRecord& other = *method.Handle();
      // Names match without regard to ASCII case. The equal parameter count also keeps the loop
      // below within both type arrays.
      if (!method.IsConstructor() || !detail::SameTextAscii(other.Name, self.Name) ||
          other.ParamCount != self.ParamCount)
        continue;
      bool same = true;
      for (std::size_t p = 0; p < self.ParamCount; ++p) {
        const auto flags = [](const TMethodRecord& record, std::size_t at) {
          // A record without a flag table counts as having pfNone for each parameter, so it
          // matches one that spells out pfNone everywhere.
          return record.ParamFlags != nullptr ? record.ParamFlags[at] : TParamFlags::pfNone;
        };
        same =
            same && other.ParamTypes[p] == self.ParamTypes[p] && flags(other, p) == flags(self, p);
      }
      if (same) return method;
    }
  }
  // Reached when the pool gives no class type for `cls` or no declared constructor has the same
  // signature. It must not return, as there is no method to give back.
  detail::RaiseNoOwnConstructor(cls, self.Name);
}

// --- the context ---

TLookup<const TRttiType> TRttiContext::FindType(std::string_view qualifiedName) const {
  const TRttiType* type = TRttiPool::Instance().Find(qualifiedName);
  return type != nullptr ? type : TLookup<const TRttiType>::NotFound(qualifiedName);
}

TLookup<const TRttiType> TRttiContext::GetType(PTypeInfo handle) const {
  const TRttiType* type = TRttiPool::Instance().Get(handle);
  // A null handle has no name to report, so it gives a plain empty lookup. An unknown handle goes
  // on to a miss that carries its name.
  if (type != nullptr || handle == nullptr) return type;
  std::string name;
  // Unit and type name are joined by a dot, as in System.TObject.
  name.append(handle->UnitName).append(".").append(handle->Name);
  return TLookup<const TRttiType>::NotFound(name);
}

std::vector<const TRttiType*> TRttiContext::GetTypes() const {
  return TRttiPool::Instance().Types();
}

// constinit guarantees that the record is set up at compile time, so other static initializers can
// use it whatever their order.
constinit const TModuleInfo Module{"System.Rtti", nullptr, nullptr, {}};

}  // namespace System::Rtti
