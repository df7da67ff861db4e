#include "BenchUnit.hpp"

#include "System.Rtti.hpp"

namespace BenchUnit {

Integer TBenchClass::Zero() { return 1; }
Integer TBenchClass::One(Integer a) { return a; }
Integer TBenchClass::Two(Integer a, Integer b) { return a + b; }
Integer TBenchClass::Four(Integer a, Integer b, Integer c, Integer d) { return a + b + c + d; }
Integer TBenchClass::Eight(Integer a, Integer b, Integer c, Integer d, Integer e, Integer f,
                           Integer g, Integer h) {
  return a + b + c + d + e + f + g + h;
}
Int64 TBenchClass::Wide(Int64 a, Int64 b) { return a + b; }
Integer TBenchClass::Same(TBenchClass* other) { return other == this ? 1 : 0; }

namespace {
using System::Rtti::Method;
constexpr std::string_view kA[] = {"A"};
constexpr std::string_view kAB[] = {"A", "B"};
constexpr std::string_view kAD[] = {"A", "B", "C", "D"};
constexpr std::string_view kAH[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
constexpr std::string_view kOther[] = {"Other"};

constinit const System::TypInfo::TMethodRecord kMethods[] = {
    Method<&TBenchClass::Zero>("Zero"),         Method<&TBenchClass::One>("One", kA),
    Method<&TBenchClass::Two>("Two", kAB),      Method<&TBenchClass::Four>("Four", kAD),
    Method<&TBenchClass::Eight>("Eight", kAH),  Method<&TBenchClass::Wide>("Wide", kAB),
    Method<&TBenchClass::Same>("Same", kOther),
};
constexpr System::PTypeInfo kTypes[] = {&TBenchClassDefinition.Type};
}  // namespace

constinit const System::TClassDefinition TBenchClassDefinition =
    System::Rtti::DefineClass<TBenchClass, System::TObject>(TBenchClassDefinition, "BenchUnit",
                                                            "TBenchClass", kMethods);
constinit const System::TModuleInfo Module{"BenchUnit", nullptr, nullptr, kTypes};

}  // namespace BenchUnit
