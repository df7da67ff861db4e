// CoolUnit as it is, but for its record of Foo, whose code entry also notes each call in
// ScriptedClock::FooCalls before it returns Foo's own result.
#include "CoolUnit.hpp"
#include "ScriptedClock.hpp"
#include "invokebench/System.Rtti.Define.hpp"

namespace System::Rtti::detail {

template <>
RTL_REGISTER Integer MethodEntry<&CoolUnit::TCoolClass::Foo, CoolUnit::TCoolClass, Integer, Integer,
                                 Integer>(TObject* self, Integer A, Integer B) {
  const Integer result = static_cast<CoolUnit::TCoolClass*>(self)->Foo(A, B);
  auto& calls = ScriptedClock::FooCalls;
  if (calls.Count++ == 0) {
    calls.FirstA = A;
    calls.FirstB = B;
  }
  calls.LastA = A;
  calls.LastB = B;
  calls.LastResult = result;
  return result;
}

}  // namespace System::Rtti::detail

// the module itself, unchanged: its records now take the entry above
#include "CoolUnit.cpp"  // NOLINT(bugprone-suspicious-include)
