// Turns its input into calls on the reflection facility's public surface: lookups by any name,
// argument lists of every kind, receivers of the wrong kind or class, unboxing as every type.
// Allowed outcomes are a result or one of the library's documented errors (EInvocationError,
// EInvalidCast, ENotFound); anything else is a finding, and so is a sanitizer report or a leak.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Diagnostics.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"

namespace {

using System::Int64;
using System::Integer;
using System::TClass;
using System::TObject;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiMethod;
using System::Rtti::TRttiType;
using System::Rtti::TValue;

constinit const System::TModuleInfo ProgramModule{"invoke_fuzzer", nullptr, nullptr, {}};
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module, &TestUnit::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

const char* const kTypeNames[] = {
    "CoolUnit.TCoolClass", "System.TObject",  "TestUnit.TAnimal", "TestUnit.TDog",
    "TestUnit.TPuppy",     "TestUnit.TStone", "System.Integer",   "System.TClass",
};
const char* const kMethodNames[] = {
    "Foo",       "Create",     "ClassType",   "InheritsFrom", "Speak",     "Legs",
    "EchoInt64", "EchoDouble", "EchoBoolean", "EchoAnimal",   "EchoClass", "Noop",
    "Sum9",      "Fetch",      "speak",       "Caf\xC3\xA9",
};
const TClass kClasses[] = {
    System::ClassRef<TObject>,           System::ClassRef<CoolUnit::TCoolClass>,
    System::ClassRef<TestUnit::TAnimal>, System::ClassRef<TestUnit::TDog>,
    System::ClassRef<TestUnit::TPuppy>,  System::ClassRef<TestUnit::TStone>,
};

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// A name: one on record, bent (case flipped, cut, lengthened) or not; or any bytes.
std::string PickName(FuzzedDataProvider& in, const auto& known) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.ConsumeRandomLengthString(64);
    case 1: {
      std::string name = in.PickValueInArray(known);
      for (char& c : name) {
        if (in.ConsumeBool()) c = static_cast<char>(c ^ 0x20);  // flips the case of letters
      }
      return name;
    }
    case 2: {
      std::string name = in.PickValueInArray(known);
      name.resize(in.ConsumeIntegralInRange<std::size_t>(0, name.size() + 2), '\0');
      return name;
    }
    default:
      return in.PickValueInArray(known);
  }
}

// The objects an input may use, built through their class references and freed at the end.
struct TWorld {
  std::vector<TObject*> objects;
  TWorld() {
    for (const TClass cls : kClasses) objects.push_back(cls->Create());
  }
  TObject* Pick(FuzzedDataProvider& in) const {
    return objects[in.ConsumeIntegralInRange<std::size_t>(0, objects.size() - 1)];
  }
  ~TWorld() {
    for (TObject* o : objects) o->Free();
  }
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;
};

TValue PickValue(FuzzedDataProvider& in, TWorld& world) {
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
      return TValue();
    case 1:
      return TValue::From<Integer>(in.ConsumeIntegral<Integer>());
    case 2:
      return TValue::From<Int64>(in.ConsumeIntegral<Int64>());
    case 3:
      return TValue::From<bool>(in.ConsumeBool());
    case 4:
      return TValue::From<double>(in.ConsumeFloatingPoint<double>());
    case 5:
      return TValue::From<TObject*>(world.Pick(in));
    case 6:
      return TValue::From<TObject*>(nullptr);
    case 7:
      return TValue::From<TClass>(in.PickValueInArray(kClasses));
    default:
      return TValue::From<TClass>(nullptr);
  }
}

// Unboxes as every type: a value or EInvalidCast, nothing else.
void UnboxEveryWay(const TValue& v) {
  const auto attempt = [](auto&& unbox) {
    try {
      unbox();
    } catch (const System::SysUtils::EInvalidCast&) {
    }
  };
  attempt([&] { return v.AsInteger(); });
  attempt([&] { return v.AsInt64(); });
  attempt([&] { return v.AsBoolean(); });
  attempt([&] { return v.AsDouble(); });
  attempt([&] { return v.AsObject(); });
  attempt([&] { return v.AsClass(); });
  attempt([&] { return v.AsType<TestUnit::TAnimal*>(); });
  attempt([&] { return v.AsType<CoolUnit::TCoolClass*>(); });
  for (const TRttiType* type : TRttiContext::Create().GetTypes()) {
    TValue out;
    const bool fits = v.TryCast(type->Handle(), out);
    if (fits && out.TypeInfo() == nullptr) Finding("TryCast succeeded with an empty result");
  }
}

void RunOne(FuzzedDataProvider& in) {
  TWorld world;
  const TRttiContext context = TRttiContext::Create();
  const auto type = context.FindType(PickName(in, kTypeNames));
  const auto method = type ? type->GetMethod(PickName(in, kMethodNames))
                           : System::Rtti::TLookup<const TRttiMethod>();

  std::vector<TValue> args(in.ConsumeIntegralInRange<std::size_t>(0, 9));
  for (TValue& arg : args) arg = PickValue(in, world);

  TValue result;
  try {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0:
        result = method->Invoke(world.Pick(in), args);
        break;
      case 1:
        result = method->Invoke(in.PickValueInArray(kClasses), args);
        break;
      case 2:
        result = method->Invoke(PickValue(in, world), args);
        break;
      default:
        result = method->Invoke(static_cast<TObject*>(nullptr), args);
        break;
    }
  } catch (const System::Rtti::EInvocationError&) {
  } catch (const System::SysUtils::EInvalidCast&) {
  } catch (const System::Rtti::ENotFound&) {
  } catch (const std::exception& e) {
    Finding(e.what());
  } catch (...) {
    Finding("an exception of another kind");
  }
  UnboxEveryWay(result);
  // a constructor's result is a new instance, which the caller owns
  if (method && method->IsConstructor() && !result.IsEmpty()) result.AsObject()->Free();
  for (const TValue& arg : args) UnboxEveryWay(arg);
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
