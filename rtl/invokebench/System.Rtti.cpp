// System.Rtti: the facade of the reflection facility. The context's lookups, the objects'
// lookups of methods (on the tables of the index, detail/RttiPool.hpp), and the errors of a
// lookup that found nothing.
#include "invokebench/System.Rtti.hpp"

#include <algorithm>
#include <cstring>

#include "invokebench/detail/RttiPool.hpp"
#include "invokebench/detail/SysConst.hpp"

namespace System::Rtti {

namespace detail {
[[gnu::noinline]] void RaiseNotFound(bool method, std::string_view name, std::string_view scope) {
  if (name.empty() && scope.empty()) {
    throw ENotFound(SysConst::Text(method ? SysConst::SMethodNotFound : SysConst::STypeNotFound),
                    name);
  }
  // the format's "%s" filled in turn with the name and the class
  const std::string_view format =
      SysConst::Text(method ? SysConst::SMethodNamedNotFound : SysConst::STypeNamedNotFound);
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

// --- types ---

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

// --- calls ---

TInvokeTarget::TInvokeTarget(const TValue& receiver) noexcept : kind_(kEmpty) {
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
    default:
      if (!receiver.IsEmpty()) kind_ = reinterpret_cast<std::uintptr_t>(receiver.TypeInfo());
      break;
  }
}

detail::TRawValue TRttiMethod::InvokeInstance(TObject* instance, TInvokeArgs args) const {
  return InvokeGeneral(TInvokeTarget(instance), args);
}

detail::TRawValue TRttiMethod::InvokeGeneral(TInvokeTarget self, TInvokeArgs args) const {
  if (args.Size() != site_.ParamCount) [[unlikely]]
    detail::RaiseParameterCountMismatch(site_, args.Size());
  if (site_.HasVarParams && !args.Writable()) detail::RaiseArgumentsNotWritable(site_);
  if (!self.IsInstance() && !self.IsClass()) detail::RaiseInvalidReceiver(site_, self.ActualType());
  // a method with a word invoker has no general one for instances (they share the site's slot):
  // its word invoker returns 32 bits, boxed as the word call boxes them
  if (self.IsInstance() && site_.WordCount == site_.ParamCount) {
    TValue result = detail::BoxWord(site_, site_.WordInvoker(self.Self(), args.Data(), site_));
    return detail::TValueAccess::Take(result);
  }
  const detail::TInvoker invoker = self.IsInstance() ? site_.InstanceInvoker : site_.ClassInvoker;
  TValue result = detail::BoxResult(site_, invoker(self.Self(), args.Data(), site_));
  return detail::TValueAccess::Take(result);
}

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
