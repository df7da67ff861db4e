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

 public:
  void Wide(wchar_t c) { static_cast<void>(c); }
  void Text(const char* text) { static_cast<void>(text); }
  enum class TMode { On, Off };
  void Mode(TMode mode) { static_cast<void>(mode); }
};

// derives from a class on record, but does not put itself on record
class TUnrecorded : public TBase {
 public:
  System::Integer Self(TUnrecorded* self) { return self != nullptr ? 1 : 0; }
};

#if RECORD_CASE == 1  // a parameter-name count that does not match
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample", System::Rtti::Method<&TBase::Two>("Two", "A"));
#elif RECORD_CASE == 2   // a parameter name that is no name
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Two>("Two", "A, 2"));
#elif RECORD_CASE == 3   // a parent that is not a base
RTL_DEFINE_CLASS(TBase, TOther, "Sample", System::Rtti::Method<&TBase::Two>("Two", "A, B"));
#elif RECORD_CASE == 4   // a class not on record, as a parameter type
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Take>("Take", "Other"));
#elif RECORD_CASE == 5   // a class not on record, defined as if it were
RTL_DEFINE_CLASS(TUnrecorded, TBase, "Sample");
#elif RECORD_CASE == 6   // a method of a class not on record
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TUnrecorded::Self>("Self", "Other"));
#elif RECORD_CASE == 7   // the list after the definition, as earlier versions wrote it
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample") = {
    System::Rtti::Method<&TBase::Two>("Two", "A, B"),
};
#elif RECORD_CASE == 8   // a value of a type that cannot be boxed
inline const System::Rtti::TValue kWide = System::Rtti::TValue::From(2.5L);
#elif RECORD_CASE == 9   // a parameter of a type that cannot be put on record
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample");
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample",
                 System::Rtti::Method<&TOther::Wide>("Wide", "C"));
#elif RECORD_CASE == 10  // a parameter of text that points into what the call does not keep
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample");
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample",
                 System::Rtti::Method<&TOther::Text>("Text", "Text"));
#elif RECORD_CASE == 11  // a parameter of an enumeration not on record
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample");
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample",
                 System::Rtti::Method<&TOther::Mode>("Mode", "Mode"));
#else
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Two>("Two", "A, B"));
#endif
#if RECORD_CASE < 9 || RECORD_CASE > 11
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample");
#endif

}  // namespace Sample
