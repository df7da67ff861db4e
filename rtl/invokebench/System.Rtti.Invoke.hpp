// System.Rtti.Invoke: what a reflective call is made of. The call site (what every call of a
// method reads), the invokers' types (the generic calls that the records hold), the checks that a
// call makes in its documented order and the errors it raises. Below the records that hold the
// invokers (System.Rtti.Define) and the facility that calls them (System.Rtti).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "invokebench/System.Rtti.Value.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.hpp"

namespace System::Rtti {

// An Invoke whose arguments do not fit the method's parameter list. Raised by the library, the
// error names the method and the counts; its message is the platform's "Parameter count
// mismatch".
class EInvocationError : public SysUtils::Exception {
 public:
  using Exception::Exception;
  EInvocationError(std::string_view message, std::string_view methodName, std::size_t expectedCount,
                   std::size_t givenCount)
      : Exception(message),
        methodName_(methodName),
        expectedCount_(expectedCount),
        givenCount_(givenCount) {}

  // The method called.
  std::string_view MethodName() const noexcept { return methodName_; }
  // The number of its parameters, and the number of arguments given.
  std::size_t ExpectedCount() const noexcept { return expectedCount_; }
  std::size_t GivenCount() const noexcept { return givenCount_; }

 private:
  std::string_view methodName_;
  std::size_t expectedCount_ = 0;
  std::size_t givenCount_ = 0;
};

namespace detail {

struct TCallSite;

// The receiver of a call: the instance for a method, the class reference for a constructor or a
// class method; for a field of a record, the record.
union TInvokeSelf {
  TObject* Instance;
  TClass Class;
  const void* Record;
};

// The generic call of a method through its call site: checks the receiver and the arguments
// against the records, converts, calls the code entry and returns the result's value part as 64
// bits (0 for a procedure), which the caller boxes with the result type that the site records.
// 64 bits come back in registers on every target (EDX:EAX on 32-bit x86, where a TValue of 12 or
// 16 bytes would come back through memory). One per signature and kind of receiver. The caller
// has checked the argument count, so `args` holds one value per parameter. In the register
// convention, with the receiver first, where the code entry wants it.
using TInvoker = std::uint64_t(RTL_REGISTER*)(TInvokeSelf self, const TValue* args,
                                              const TCallSite& site);

// The call of a method whose result is an Integer, a Boolean or nothing, on an instance: as
// TInvoker, but returning the result's value as an Integer (a Boolean as 0 or 1; 0 for a
// procedure), the register that the code entry itself returns it in, so that where the receiver
// and the arguments fit its signature exactly, the invoker's last step is a jump to the entry,
// which returns straight to Invoke (see TInvokerOf in System.Rtti.Define.hpp).
using TWordInvoker = Integer(RTL_REGISTER*)(TInvokeSelf self, const TValue* args,
                                            const TCallSite& site);

// What every call of a method reads, together: built once from its record. Invoke on an instance
// calls WordInvoker when the arguments are WordCount; otherwise it checks the count against
// ParamCount and calls InstanceInvoker. A method has one of the two invokers: the word invoker when
// its record has one (an instance method with an Integer, a Boolean or no result), so WordCount
// is its ParamCount; else the general one, and WordCount is kNoWordCall, which no count equals.
struct TCallSite {
  std::size_t WordCount;
  union {
    TWordInvoker WordInvoker;  // when WordCount == ParamCount
    TInvoker InstanceInvoker;  // otherwise; called with an instance
  };
  TClass Owner;       // the class whose records hold the method
  CodePointer Entry;  // the code entry, as CodeAddress yields it
  // The recorded result type as a TValue holds it (TValueAccess::TypeWord); 0 for a procedure.
  std::uintptr_t ResultType;
  TInvoker ClassInvoker;        // called with a class reference
  std::uint16_t ParamCount;     // at most kMaxParams
  bool ResultIsObject;          // an object result is boxed with its own class's record
  bool HasVarParams;            // the call sets arguments: its list must be writable
  bool ClassMethod;             // takes a class reference; an instance stands for its class
  bool ConstSelf;               // may be invoked on a const instance
  bool OwnClassOnly;            // a constructor that builds exactly its own class (TMethodRecord)
  const TMethodRecord* Record;  // the parameter types and what an error names
};
inline constexpr std::size_t kNoWordCall = ~std::size_t{0};
static_assert(sizeof(TCallSite) <= 64, "a call reads one cache line of its site");

// Fills `site` from `record`, a method of `owner`: which invokers it calls with an instance and
// with a class reference (the record's, or one that raises for a receiver of the wrong kind).
void BuildCallSite(TCallSite& site, const TMethodRecord& record, TClass owner) noexcept;
// Whether the member function of the member pointer at `member` is virtual. The member pointer is
// read as the Itanium C++ ABI (the ABI of GCC and Clang on every target here, MinGW's included)
// lays it out: a pointer and an adjustment, the pointer odd for a virtual function (one more than
// its offset in the virtual table), except on ARM, where function addresses may be odd and the
// adjustment's low bit says so instead. No constant expression can look inside a member pointer,
// so the facility asks at run time, once a method.
bool IsVirtualMember(const void* member) noexcept;

// Whether a method of kind `kind` takes a class reference: a constructor, a class method.
constexpr bool TakesClass(TMethodKind kind) noexcept {
  return kind == TMethodKind::mkConstructor || kind == TMethodKind::mkClassProcedure ||
         kind == TMethodKind::mkClassFunction;
}

// An object result: boxed with the object's own class's record (the result type's for nil).
TValue BoxObjectResult(const TCallSite& site, std::uint64_t bits) noexcept;
// The boxed result of a call, from the 64 bits that the invoker returned.
inline TValue BoxResult(const TCallSite& site, std::uint64_t bits) noexcept {
  if (site.ResultIsObject) [[unlikely]]
    return BoxObjectResult(site, bits);
  return TValueAccess::Make(site.ResultType, bits);
}
// The boxed result of a word invoker's call: its value boxed with the site's result type. The
// bytes beyond the word are zero, as every boxing leaves them.
inline TValue BoxWord(const TCallSite& site, Integer word) noexcept {
  return TValueAccess::Make(site.ResultType, std::uint64_t{static_cast<std::uint32_t>(word)});
}

// Raises EInvocationError: `given` arguments for the method of `site`.
[[noreturn]] void RaiseParameterCountMismatch(const TCallSite& site, std::size_t given);
// Raises EInvocationError: the method of `site` has a var parameter, and the arguments were
// given in a list that the call cannot write to (a braced list, a span of const TValue).
[[noreturn]] void RaiseArgumentsNotWritable(const TCallSite& site);
// Raises EInvalidCast unless `cls` is the owner of `site` or descends from it; a nil class never
// fits.
void CheckReceiver(TClass cls, const TCallSite& site);
// Converts each argument to its parameter's type into `out`; raises EInvalidCast at the first
// that does not fit. REQUIRES: args.size() == site.ParamCount.
void ConvertArguments(const TCallSite& site, std::span<const TValue> args, TValue* out);
// Raises EInvalidCast: a receiver of type `actual` (nullptr: nil or none) for the method of
// `site`.
[[noreturn]] void RaiseInvalidReceiver(const TCallSite& site, PTypeInfo actual);
// Raises EInvocationError: the method of `site` changes its instance, and was invoked on a const
// one.
[[noreturn]] void RaiseConstInstance(const TCallSite& site);
// Raises EInvocationError: `cls` cannot be built without arguments (it has no default
// constructor).
[[noreturn]] void RaiseNoDefaultConstructor(TClass cls);
// Raises EInvocationError: the constructor `name`, which builds exactly its own class, was asked
// to build `cls`, a descendant that records no such constructor of its own.
[[noreturn]] void RaiseNoOwnConstructor(TClass cls, std::string_view name);

}  // namespace detail

}  // namespace System::Rtti
