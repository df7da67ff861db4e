/*
 * Records the test classes' members under the names that lookups use, then gathers the types into
 * one module record. A class's entry pairs member pointers with name strings, and parameter names
 * follow the order of the C++ parameters. Enumerations and records get their entries in the
 * header, so here they appear only in the module's list. Tests build their type pools from that
 * record's address.
 */
#include "TestUnit.hpp"

#include "invokebench/System.Rtti.Define.hpp"

namespace TestUnit {

using System::Rtti::Method;

// Speak stands under five names, so whichever of them a lookup finds, the call returns 1. In the
// last name the literal must break before the final e: a hex escape takes every hex digit that
// follows, so \xE9e would be read as one character.
RTL_DEFINE_CLASS(
    TAnimal, System::TObject, "TestUnit", Method<&TAnimal::Speak>("Speak"),
    Method<&TAnimal::Legs>("Legs"), Method<&TAnimal::EchoInt64>("EchoInt64", "Value"),
    Method<&TAnimal::EchoDouble>("EchoDouble", "Value"),
    Method<&TAnimal::EchoBoolean>("EchoBoolean", "Value"),
    Method<&TAnimal::EchoAnimal>("EchoAnimal", "Value"),
    Method<&TAnimal::EchoClass>("EchoClass", "Value"), Method<&TAnimal::Noop>("Noop"),
    Method<&TAnimal::Sum9>("Sum9", "A, B, C, D, E, F, G, H, I"),
    Method<&TAnimal::Speak>("Caf\xC3\xA9"),
    Method<&TAnimal::Speak>("Caf\xE9"),  // the same word in Latin-1, one byte for the e
    Method<&TAnimal::Speak>("Tag_1"),    // '_' and DEL differ in the bit that case flips
    Method<&TAnimal::Speak>("Cr\xE8"
                            "meBr\xFB"
                            "l\xE9"
                            "e"));  // Latin-1, longer than a word
// The order of the case twins matters, since the first recorded is found first: speak returns 2,
// while SPEAK with Times 4 returns 12.
RTL_DEFINE_CLASS(TDog, TAnimal, "TestUnit", Method<&TDog::SpeakLower>("speak"),
                 Method<&TDog::SpeakUpper>("SPEAK", "Times"),
                 Method<&TDog::Fetch>("Fetch", "Times"));
RTL_DEFINE_CLASS(TPuppy, TDog, "TestUnit");
RTL_DEFINE_CLASS(TStone, System::TObject, "TestUnit");

// The sign is tested before the cast, because -1 would turn into a huge size. A start equal to the
// length is allowed and gives an empty view; beyond it substr would throw, so the result is empty
// instead. With "abc", 1 gives "bc" and 4 gives nothing. The result points into the caller's text
// and must not outlive it.
std::string_view TKinds::Tail(std::string_view text, Integer from) {
  return from >= 0 && static_cast<std::size_t>(from) <= text.size()
             ? text.substr(static_cast<std::size_t>(from))
             : std::string_view();
}

// Results show arguments that were swapped: Mix of 1, 2, 3, 4 is 1 + 20 + 300 + 4000 = 4321.
RTL_DEFINE_CLASS(
    TKinds, System::TObject, "TestUnit", Method<&TKinds::Int8>("Int8", "A, B"),
    Method<&TKinds::Int16>("Int16", "A, B"), Method<&TKinds::Int64Sub>("Int64Sub", "A, B"),
    Method<&TKinds::UInt8>("UInt8", "A, B"), Method<&TKinds::UInt16>("UInt16", "A, B"),
    Method<&TKinds::UInt32>("UInt32", "A, B"), Method<&TKinds::UInt64>("UInt64", "A, B"),
    Method<&TKinds::Long>("Long", "A, B, C"), Method<&TKinds::Single>("Single", "A, B"),
    Method<&TKinds::DoubleSub>("DoubleSub", "A, B"),
    Method<&TKinds::NextChar>("NextChar", "C, Back"),
    Method<&TKinds::NextUnit>("NextUnit", "C, Back"), Method<&TKinds::Less>("Less", "A, B"),
    Method<&TKinds::Join>("Join", "A, B, C"), Method<&TKinds::Tail>("Tail", "Text, From"),
    Method<&TKinds::NextColor>("NextColor", "C"), Method<&TKinds::Grow>("Grow", "S, By"),
    Method<&TKinds::Mix>("Mix", "A, B, C, D"), Method<&TKinds::Swap>("Swap", "A, B"),
    Method<&TKinds::Append>("Append", "Text, Tail, Length"), Method<&TKinds::Keep>("Keep", "Text"));

using System::Rtti::Constructor;
using System::Rtti::Field;
using System::Rtti::Meta;
using System::Rtti::Overload;
using System::Rtti::Property;

// Overload picks one Scale by its signature, as the bare name would be ambiguous: 2 gives 102, 2
// and 3 give 223, 2.0 gives 302. A property with one accessor can only be read, and with nullptr
// first only written. Wide and Width share a setter, so a write to Wide shows in Width.
RTL_DEFINE_CLASS(TShape, System::TObject, "TestUnit", Meta("Category", "Geometry"),
                 Meta("Corners", 4),
                 Constructor<Integer, Integer>("Create", "Width, Height").Meta("Preferred", true),
                 Constructor<const std::string&>("Create", "Name"),
                 Method<&TShape::Area>("Area").Meta("Unit", "cm2").Meta("Color", TColor::Blue),
                 Method<&TShape::Kind>("Kind"), Method<&TShape::GetWidth>("GetWidth"),
                 Method<Overload<Integer(Integer)>(&TShape::Scale)>("Scale", "By"),
                 Method<Overload<Integer(Integer, Integer)>(&TShape::Scale)>("Scale", "By, Plus"),
                 Method<Overload<Double(Double)>(&TShape::Scale)>("Scale", "By"),
                 Method<&TShape::Moved>("Moved", "Point, By"),
                 Method<&TShape::Labelled>("Labelled", "Label, Size"),
                 Method<&TShape::Grow>("Grow", "Point"), Method<&TShape::Bigger>("Bigger", "Other"),
                 Method<&TShape::Self>("Self"), Method<&TShape::Sides>("Sides", "Corners"),
                 Method<&TShape::Reset>("Reset"), Field<&TShape::Made>("Made"),
                 Field<&TShape::Version>("Version"),
                 Field<&TShape::Name>("Name").Meta("Searchable", true),
                 Field<&TShape::Origin>("Origin"), Field<&TShape::Label>("Label"),
                 Property<&TShape::GetWidth, &TShape::SetWidth>("Width").Meta("Min", 0),
                 Property<&TShape::GetHeight>("Height"), Property<&TShape::Area>("AreaOf"),
                 Property<&TShape::Name, &TShape::SetName>("Title"),
                 Property<nullptr, &TShape::SetWidth>("Wide"));
// Scale needs no Overload here, since the class declares just one. A square made with 3 and 2 has
// height 3 + 2 - 2 = 3, so its Area is 1000 + 9.
RTL_DEFINE_CLASS(TSquare, TShape, "TestUnit",
                 Constructor<Integer, Integer>("Create", "Width, Height"),
                 Method<&TSquare::Area>("Area"), Method<&TSquare::Scale>("Scale", "By"),
                 Field<&TSquare::squared>("Squared"));
RTL_DEFINE_CLASS(TCircle, TShape, "TestUnit", Constructor<Integer>("Create", "Radius"),
                 Method<&TCircle::Kind>("Kind"));
RTL_DEFINE_CLASS(Inner::TNested, System::TObject, "TestUnit",
                 Method<&Inner::TNested::Depth>("Depth"));

// constinit makes the compiler reject any start-up initialization, so the record is ready before
// other static objects are built.
constinit const System::TModuleInfo Module{
    "TestUnit", nullptr, nullptr,
    System::Rtti::TypesOf<TAnimal, TDog, TPuppy, TStone, TKinds, TColor, TSize, TShape, TSquare,
                          TCircle, Inner::TNested, TPoint, TLabel>};

}  // namespace TestUnit
