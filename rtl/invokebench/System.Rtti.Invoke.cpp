/*
 * Prepares reflected calls and raises the errors of those that cannot be made. BuildCallSite
 * condenses a method record and its owner class into a call site with one invoker for instances
 * and one for class references. A kind of receiver that the method cannot take gets RejectReceiver
 * there, so the mismatch is raised by the invoker itself. CheckReceiver and ConvertArguments test
 * the receiver's class and the arguments against the site, and BoxObjectResult types a returned
 * object.
 */
#include "invokebench/System.Rtti.Invoke.hpp"

#include <bit>
#include <cstring>
#include <string>

#include "invokebench/System.TypInfo.hpp"
#include "invokebench/detail/SysConst.hpp"

namespace System::Rtti::detail {

namespace {

// `cls` is `ancestor` or one of its descendants; a nil class fits nothing.
bool Fits(TClass cls, TClass ancestor) noexcept {
  return cls == ancestor || (cls != nullptr && cls->InheritsFrom(ancestor));
}

// The invoker for a receiver of the wrong kind (a class reference for an instance method, an
// instance for a constructor): raises EInvalidCast. The count has been checked by the caller, as
// for every call.
[[noreturn]] RTL_REGISTER std::uint64_t RejectReceiver(TInvokeSelf self, const TValue* /*args*/,
                                                       const TCallSite& site) {
  // An instance method got a class reference, so the error names the owner as the expected type
  // and the class-reference type as the actual one. For a constructor the roles are reversed, and
  // a nil instance leaves the actual type null.
  if (site.Record->Kind != TMethodKind::mkConstructor) {
    RaiseInvalidReceiver(site, &TypInfo::TClassType);
  }
  throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), &TypInfo::TClassType,
                     self.Instance != nullptr ? self.Instance->ClassInfo() : nullptr,
                     site.Record->Name);
}

// "Unit.Name", the qualified name of a class that an error names.
std::string QualifiedNameOf(TClass cls) {
  if (cls == nullptr) return "nil";
  const PTypeInfo type = cls->TypeInfo;
  // DefineClass leaves this empty for a class written with its namespaces: "MyUnit.N::TQ" has the
  // name TQ, and the parts are joined here as "MyUnit.TQ".
  if (!type->QualifiedName.empty()) return std::string(type->QualifiedName);
  std::string name(type->UnitName);
  return name.append(".").append(type->Name);
}

}  // namespace

// `member` must point to a pointer to member function, whose two words are copied out and tested
// for the ABI's virtual flag.
bool IsVirtualMember(const void* member) noexcept {
  struct TRepresentation {
    std::uintptr_t Pointer;
    std::ptrdiff_t Adjustment;
  };
  struct TProbe {
    virtual ~TProbe() = default;
    virtual void Virtual() {}
    void Plain() {}
  };
  static_assert(sizeof(&TProbe::Plain) == sizeof(TRepresentation),
                "a member pointer of the Itanium C++ ABI");
  TRepresentation representation;
  std::memcpy(&representation, member, sizeof representation);
#if defined(__arm__) || defined(__aarch64__)
  // The flag sits in the adjustment word here, because bit 0 of a code address can have a meaning
  // of its own on ARM.
  return (representation.Adjustment & 1) != 0;
#else
  // A virtual member is stored as its vtable offset plus one: offset 8 becomes 9, which is odd,
  // while a plain function's address is even.
  return (representation.Pointer & 1) != 0;
#endif
}

// The site keeps a pointer to `record`, which must outlive it. `site` is reset first, so nothing
// from an earlier use remains.
void BuildCallSite(TCallSite& site, const TMethodRecord& record, TClass owner) noexcept {
  const bool constructor = record.Kind == TMethodKind::mkConstructor;
  const bool classMethod = TakesClass(record.Kind) && !constructor;
  const TInvoker invoker = *static_cast<const TInvoker*>(record.Invoker);
  site = TCallSite{};
  // WordCount tells which instance path is set: an instance method of two parameters with a word
  // invoker gets 2 and no InstanceInvoker, any other method gets kNoWordCall and an
  // InstanceInvoker.
  if (!TakesClass(record.Kind) && record.WordInvoker != nullptr) {
    site.WordCount = record.ParamCount;
    site.WordInvoker = *static_cast<const TWordInvoker*>(record.WordInvoker);
  } else {
    site.WordCount = kNoWordCall;
    // a class method is invoked on an instance's class, which Invoke takes before it calls
    site.InstanceInvoker = constructor ? &RejectReceiver : invoker;
  }
  site.ClassInvoker = TakesClass(record.Kind) ? invoker : &RejectReceiver;
  site.ParamCount = record.ParamCount;
  site.Owner = owner;
  site.Entry = record.EraseCode(record.Code);
  site.ResultType = record.ResultType != nullptr ? TValueAccess::TypeWord(record.ResultType) : 0;
  site.ResultIsObject =
      record.ResultType != nullptr && record.ResultType->Kind == TTypeKind::tkClass;
  site.HasVarParams = false;
  for (std::size_t i = 0; record.ParamFlags != nullptr && i < record.ParamCount; ++i) {
    site.HasVarParams = site.HasVarParams || record.ParamFlags[i] == TParamFlags::pfVar;
  }
  site.ClassMethod = classMethod;
  // A class method has no instance to change, so it counts as const.
  site.ConstSelf = record.ConstSelf || classMethod;
  site.OwnClassOnly = constructor && record.OwnClassOnly;
  site.Record = &record;
}

TValue BoxObjectResult(const TCallSite& site, std::uint64_t bits) noexcept {
  auto* const object = reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(bits));
  // The box takes the object's own class, which may be a descendant of the declared result type.
  // Nil, or an object without a class record, keeps the declared type.
  if (object != nullptr && object->ClassType() != nullptr) {
    return TValueAccess::Make(object->ClassInfo(), bits);
  }
  return TValueAccess::Make(site.ResultType, bits);
}

[[gnu::noinline]] void RaiseParameterCountMismatch(const TCallSite& site, std::size_t given) {
  throw EInvocationError(SysConst::Text(SysConst::SParameterCountMismatch), site.Record->Name,
                         site.ParamCount, given);
}

[[gnu::noinline]] void RaiseArgumentsNotWritable(const TCallSite& site) {
  // Expected and given counts are equal because the number of arguments is not what failed.
  throw EInvocationError(SysConst::Text(SysConst::SArgumentsNotWritable), site.Record->Name,
                         site.ParamCount, site.ParamCount);
}

[[gnu::noinline]] void RaiseInvalidReceiver(const TCallSite& site, PTypeInfo actual) {
  throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), site.Owner->TypeInfo, actual,
                     site.Record->Name);
}

[[gnu::noinline]] void RaiseConstInstance(const TCallSite& site) {
  throw EInvocationError(
      SysConst::Format(SysConst::SConstInstance, {site.Record->Name, QualifiedNameOf(site.Owner)}),
      site.Record->Name, site.ParamCount, site.ParamCount);
}

[[gnu::noinline]] void RaiseNoDefaultConstructor(TClass cls) {
  throw EInvocationError(SysConst::Format(SysConst::SNoDefaultConstructor, {QualifiedNameOf(cls)}),
                         "Create", 0, 0);
}

[[gnu::noinline]] void RaiseNoOwnConstructor(TClass cls, std::string_view name) {
  throw EInvocationError(
      SysConst::Format(SysConst::SNoOwnConstructor, {QualifiedNameOf(cls), name}), name, 0, 0);
}

void CheckReceiver(TClass cls, const TCallSite& site) {
  if (!Fits(cls, site.Owner)) RaiseInvalidReceiver(site, cls != nullptr ? cls->TypeInfo : nullptr);
}

// The caller has already matched the count, and `out` needs room for ParamCount values. Conversion
// stops at the first misfit: if the second of three fails, out[0] is filled, out[2] is untouched
// and the error carries index 1.
void ConvertArguments(const TCallSite& site, std::span<const TValue> args, TValue* out) {
  const PTypeInfo* const types = site.Record->ParamTypes;
  for (std::size_t i = 0; i < site.ParamCount; ++i) {
    if (!args[i].TryCast(types[i], out[i])) [[unlikely]] {
      throw EInvalidCast(SysConst::Text(SysConst::SInvalidCast), types[i], args[i].TypeInfo(),
                         site.Record->Name, static_cast<int>(i));
    }
  }
}

}  // namespace System::Rtti::detail
