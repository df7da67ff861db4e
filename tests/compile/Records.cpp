// Records that must not compile, one per RECORD_CASE, each with the diagnostic it must give (see
// tests/CMakeLists.txt); with no RECORD_CASE, the records are sound and compile.
#include "invokebench/System.Rtti.Define.hpp"

namespace Sample {

class TUnrecorded;

class TBase : public System::TObject {
  RTL_CLASS(TBase);

 public:
  System::Integer Two(System::Integer a, System::Integer b) { return a + b; }
  System::Integer Take(TUnrecorded* other) { return other != nullptr ? 1 : 0; }
};

class TOther : public System::TObject {
  RTL_CLASS(TOther);
};

// derives from a class on record, but does not put itself on record
class TUnrecorded : public TBase {
 public:
  System::Integer Self(TUnrecorded* self) { return self != nullptr ? 1 : 0; }
};

#if RECORD_CASE == 1  // a parameter-name count that does not match
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample", System::Rtti::Method<&TBase::Two>("Two", "A"));
#elif RECORD_CASE == 2  // a parameter name that is no name
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Two>("Two", "A, 2"));
#elif RECORD_CASE == 3  // a parent that is not a base
RTL_DEFINE_CLASS(TBase, TOther, "Sample", System::Rtti::Method<&TBase::Two>("Two", "A, B"));
#elif RECORD_CASE == 4  // a class not on record, as a parameter type
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Take>("Take", "Other"));
#elif RECORD_CASE == 5  // a class not on record, defined as if it were
RTL_DEFINE_CLASS(TUnrecorded, TBase, "Sample");
#elif RECORD_CASE == 6  // a method of a class not on record
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TUnrecorded::Self>("Self", "Other"));
#elif RECORD_CASE == 7  // the list after the definition, as earlier versions wrote it
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample") = {
    System::Rtti::Method<&TBase::Two>("Two", "A, B"),
};
#else
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Two>("Two", "A, B"));
#endif
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample");

}  // namespace Sample
