// TestUnit: classes put on record for the tests, the way a user registers their own.
//   TAnimal            Speak, Name, Legs, Echo* (one per parameter type), Noop, Count, names
//                      with bytes that must not fold (Caf\xE9, Tag[1], ...)
//   └ TDog             speak, SPEAK (case twins: the first recorded wins), Fetch
//     └ TPuppy         (no methods of its own)
//   TStone             (another branch, for instances of the wrong class)
#pragma once

#include <cstdint>

#include "invokebench/System.hpp"

namespace TestUnit {

using System::Boolean;
using System::Double;
using System::Int64;
using System::Integer;

// Any argument may reach these methods (the fuzzer's among them): their arithmetic wraps.
inline Int64 Wide(Integer v) { return v; }
inline Integer Wrap(Int64 v) { return static_cast<Integer>(static_cast<std::uint32_t>(v)); }

class TAnimal : public System::TObject {
  RTL_CLASS(TAnimal);

 public:
  Integer Speak() { return 1; }
  Integer Legs() const noexcept { return 4; }
  Int64 EchoInt64(Int64 value) { return value; }
  Double EchoDouble(Double value) { return value; }
  Boolean EchoBoolean(Boolean value) { return value; }
  TAnimal* EchoAnimal(TAnimal* value) { return value; }
  System::TClass EchoClass(System::TClass value) { return value; }
  void Noop() { ++calls; }
  Integer Sum9(Integer a, Integer b, Integer c, Integer d, Integer e, Integer f, Integer g,
               Integer h, Integer i) {
    return Wrap(Wide(a) + Wide(b) + Wide(c) + Wide(d) + Wide(e) + Wide(f) + Wide(g) + Wide(h) +
                Wide(i));
  }
  Integer calls = 0;
};

class TDog : public TAnimal {
  RTL_CLASS(TDog);

 public:
  Integer SpeakLower() { return 2; }
  Integer SpeakUpper() { return 3; }
  Integer Fetch(Integer times) { return Wrap(Wide(times) * 10); }
};

class TPuppy : public TDog {
  RTL_CLASS(TPuppy);
};

class TStone : public System::TObject {
  RTL_CLASS(TStone);
};

extern const System::TModuleInfo Module;

}  // namespace TestUnit
