#include "CoolUnit.hpp"

#include <cstdint>

#include "invokebench/System.Rtti.Define.hpp"

namespace CoolUnit {

using System::Integer;

Integer TCoolClass::Foo(Integer A, Integer B) {
  // unsigned addition wraps; converting back is modular since C++20
  return static_cast<Integer>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

RTL_DEFINE_CLASS(TCoolClass, System::TObject, "CoolUnit",
                 System::Rtti::Method<&TCoolClass::Foo>("Foo", "A, B"));

namespace {
void Initialize() {
  // the one direct reference to the class: its type record, read through ClassInfo
  [[maybe_unused]] volatile System::PTypeInfo info = System::ClassRef<TCoolClass>->ClassInfo();
}
}  // namespace

constinit const System::TModuleInfo Module{"CoolUnit", &Initialize, nullptr,
                                           System::Rtti::TypesOf<TCoolClass>};

}  // namespace CoolUnit
