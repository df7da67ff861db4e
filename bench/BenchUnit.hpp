// BenchUnit: a class of the benchmark suite's own, registered the way a user registers theirs,
// with methods of growing parameter lists.
#pragma once

#include <string>

#include "invokebench/System.hpp"

namespace BenchUnit {

using System::Int64;
using System::Integer;

class TBenchClass : public System::TObject {
  RTL_CLASS(TBenchClass);

 public:
  Integer Zero();
  Integer One(Integer a);
  Integer Two(Integer a, Integer b);
  Integer Four(Integer a, Integer b, Integer c, Integer d);
  Integer Eight(Integer a, Integer b, Integer c, Integer d, Integer e, Integer f, Integer g,
                Integer h);
  Int64 Wide(Int64 a, Int64 b);
  // 1 when `other` is this instance, else 0
  Integer Same(TBenchClass* other);
  // "Hello, " and the name
  std::string Greet(const std::string& name);
};

extern const System::TModuleInfo Module;

}  // namespace BenchUnit
