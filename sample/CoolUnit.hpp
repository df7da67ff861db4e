// CoolUnit: the sample class whose method the benchmark times.
#pragma once

#include "invokebench/System.hpp"

namespace CoolUnit {

class TCoolClass : public System::TObject {
  RTL_CLASS(TCoolClass);

 public:
  // A + B in 32-bit two's complement: wraps on overflow, never fails.
  System::Integer Foo(System::Integer A, System::Integer B);
};

// The module record of CoolUnit.
extern const System::TModuleInfo Module;

}  // namespace CoolUnit
