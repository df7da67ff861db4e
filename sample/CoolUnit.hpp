// CoolUnit: the sample class whose method the benchmark times.
#pragma once

#include "System.hpp"

namespace CoolUnit {

class TCoolClass : public System::TObject {
 public:
  // A + B in 32-bit two's complement: wraps on overflow, never fails.
  System::Integer Foo(System::Integer A, System::Integer B);
};

// The type record and class record of TCoolClass.
extern const System::TClassDefinition TCoolClassDefinition;

// The module record of CoolUnit.
extern const System::TModuleInfo Module;

}  // namespace CoolUnit

template <>
struct System::TClassTraits<CoolUnit::TCoolClass> {
  static constexpr const TClassDefinition& Definition = CoolUnit::TCoolClassDefinition;
};
