#include "CoolUnit.hpp"

#include <cstdint>

#include "System.Rtti.hpp"

namespace CoolUnit {

using System::Integer;

Integer TCoolClass::Foo(Integer A, Integer B) {
  // unsigned addition wraps; converting back is modular since C++20
  return static_cast<Integer>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

namespace {

constexpr std::string_view kFooParams[] = {"A", "B"};
constinit const System::TypInfo::TMethodRecord kTCoolClassMethods[] = {
    System::Rtti::Method<&TCoolClass::Foo>("Foo", kFooParams),
};

constexpr System::PTypeInfo kTypes[] = {&TCoolClassDefinition.Type};

void Initialize() {
  // the one direct reference to the class: its type record, read through ClassInfo
  [[maybe_unused]] volatile System::PTypeInfo info = System::ClassRef<TCoolClass>->ClassInfo();
}

}  // namespace

constinit const System::TClassDefinition TCoolClassDefinition =
    System::Rtti::DefineClass<TCoolClass, System::TObject>(TCoolClassDefinition, "CoolUnit",
                                                           "TCoolClass", kTCoolClassMethods);

constinit const System::TModuleInfo Module{"CoolUnit", &Initialize, nullptr, kTypes};

}  // namespace CoolUnit
