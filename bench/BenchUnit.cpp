/*
 * Gives the reflective benchmarks methods whose results are easy to predict, and publishes them by
 * name. RTL_DEFINE_CLASS ties each method to its name and parameter names, and Module carries the
 * class's type information into the unit table that main.cpp builds.
 */
#include "BenchUnit.hpp"

#include "invokebench/System.Rtti.Define.hpp"

namespace BenchUnit {

// Returns 1 so that the sum counts the calls: BM_InvokeArity<0> expects 1 for each pass.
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
std::string TBenchClass::Greet(const std::string& name) { return "Hello, " + name; }

using System::Rtti::Method;

// BenchMethod looks methods up by these strings and dereferences the result, so a name changed
// here must change there too.
RTL_DEFINE_CLASS(TBenchClass, System::TObject, "BenchUnit", Method<&TBenchClass::Zero>("Zero"),
                 Method<&TBenchClass::One>("One", "A"), Method<&TBenchClass::Two>("Two", "A, B"),
                 Method<&TBenchClass::Four>("Four", "A, B, C, D"),
                 Method<&TBenchClass::Eight>("Eight", "A, B, C, D, E, F, G, H"),
                 Method<&TBenchClass::Wide>("Wide", "A, B"),
                 Method<&TBenchClass::Same>("Same", "Other"),
                 Method<&TBenchClass::Greet>("Greet", "Name"));

constinit const System::TModuleInfo Module{"BenchUnit", nullptr, nullptr,
                                           System::Rtti::TypesOf<TBenchClass>};

}  // namespace BenchUnit
