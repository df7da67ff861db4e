// Records that must not compile, one per RECORD_CASE, each with the diagnostic it must give (see
// tests/CMakeLists.txt); with no RECORD_CASE, the records are sound and compile.
#include <string>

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

// a chain of three on record, and a class of every kind of member
class TMiddle : public TBase {
  RTL_CLASS(TMiddle);
};
class TLeaf : public TMiddle {
  RTL_CLASS(TLeaf);

 public:
  TLeaf() = default;
  TLeaf(System::Integer width, System::Integer height) : Width(width), Height(height) {}
  System::Integer Get() const { return Width; }
  System::Integer Get2() const { return Height; }
  void SetWidth(System::Integer width) { Width = width; }
  void SetText(const std::string& text) { Text = text; }
  static System::Integer Make() { return 7; }
  System::Integer Width = 0;
  System::Integer Height = 0;
  std::string Text;
  const System::Integer Fixed = 3;
};

struct TPoint {
  System::Integer X;
  System::Integer Y;
  System::Integer Sum() const { return X + Y; }
};
RTL_RECORD(TPoint, "Sample", System::Rtti::Field<&TPoint::X>("X"),
           System::Rtti::Field<&TPoint::Y>("Y"));
struct TOtherPoint {
  System::Integer Z;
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
#elif RECORD_CASE == 12  // a method of a class that is not a base
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TOther::Wide>("Wide", "C"));
#elif RECORD_CASE == 13  // a field of a descendant
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample", System::Rtti::Field<&TLeaf::Width>("Width"));
#elif RECORD_CASE == 14  // a property's reader of a descendant
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample", System::Rtti::Property<&TLeaf::Get>("Width"));
#elif RECORD_CASE == 15  // a parent one level too high
RTL_DEFINE_CLASS(TLeaf, TBase, "Sample");
#elif RECORD_CASE == 16  // an empty name
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", System::Rtti::Method<&TLeaf::Get>(""));
#elif RECORD_CASE == 17  // a name that is not an identifier
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", System::Rtti::Field<&TLeaf::Width>("Area of it"));
#elif RECORD_CASE == 18  // two methods whose names match as lookups do, of the same parameters
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", System::Rtti::Method<&TLeaf::Get>("Get"),
                 System::Rtti::Method<&TLeaf::Get2>("get"));
#elif RECORD_CASE == 19  // two fields of one name
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", System::Rtti::Field<&TLeaf::Width>("Width"),
                 System::Rtti::Field<&TLeaf::Height>("WIDTH"));
#elif RECORD_CASE == 20  // a constructor that the class does not have
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample",
                 System::Rtti::Constructor<std::string>("Create", "Name"));
#elif RECORD_CASE == 21  // a property whose reader and writer take different types
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample",
                 System::Rtti::Property<&TLeaf::Get, &TLeaf::SetText>("Width"));
#elif RECORD_CASE == 22  // one key twice on one member
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample",
                 System::Rtti::Method<&TLeaf::Get>("Get").Meta("Unit", "cm").Meta("Unit", "mm"));
#elif RECORD_CASE == 23  // metadata of a value that is not constant data
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample",
                 System::Rtti::Meta("Owner", static_cast<TLeaf*>(nullptr)));
#elif RECORD_CASE == 24  // a record with a method
RTL_RECORD(TOtherPoint, "Sample", System::Rtti::Method<&TPoint::Sum>("Sum"));
#elif RECORD_CASE == 25  // a record's field of another struct
RTL_RECORD(TOtherPoint, "Sample", System::Rtti::Field<&TPoint::X>("X"));
#elif RECORD_CASE == 26  // a property written through a const field
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample",
                 System::Rtti::Property<&TLeaf::Get, &TLeaf::Fixed>("Fixed"));
#elif RECORD_CASE == 27  // a value that a definition lists where a member goes
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", 42);
#else
RTL_DEFINE_CLASS(TBase, System::TObject, "Sample",
                 System::Rtti::Method<&TBase::Two>("Two", "A, B"));
RTL_DEFINE_CLASS(TMiddle, TBase, "Sample");
// every kind of member, each with metadata
RTL_DEFINE_CLASS(TLeaf, TMiddle, "Sample", System::Rtti::Meta("Category", "Shapes"),
                 System::Rtti::Constructor<System::Integer, System::Integer>("Create", "W, H"),
                 System::Rtti::Constructor<>("Create").Meta("Default", true),
                 System::Rtti::Method<&TLeaf::Get>("Get").Meta("Unit", "cm").Meta("Scale", 2),
                 System::Rtti::Method<&TLeaf::Make>("Make"),
                 System::Rtti::Field<&TLeaf::Width>("Width"),
                 System::Rtti::Field<&TLeaf::Fixed>("Fixed"),
                 System::Rtti::Property<&TLeaf::Get, &TLeaf::SetWidth>("Size"),
                 System::Rtti::Property<&TLeaf::Text, &TLeaf::SetText>("Text"));
RTL_RECORD(TOtherPoint, "Sample", System::Rtti::Field<&TOtherPoint::Z>("Z"));
#endif
#if RECORD_CASE < 9 || RECORD_CASE > 11
RTL_DEFINE_CLASS(TOther, System::TObject, "Sample");
#endif

}  // namespace Sample
