#include "TestUnit.hpp"

#include "invokebench/System.Rtti.Define.hpp"

namespace TestUnit {

using System::Rtti::Method;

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
    Method<&TAnimal::Speak>("Tag[1]"),   // '[' and '{' differ in the bit that case flips
    Method<&TAnimal::Speak>("Cr\xE8"
                            "meBr\xFB"
                            "l\xE9"
                            "e"));  // Latin-1, longer than a word
RTL_DEFINE_CLASS(TDog, TAnimal, "TestUnit", Method<&TDog::SpeakLower>("speak"),
                 Method<&TDog::SpeakUpper>("SPEAK"), Method<&TDog::Fetch>("Fetch", "Times"));
RTL_DEFINE_CLASS(TPuppy, TDog, "TestUnit");
RTL_DEFINE_CLASS(TStone, System::TObject, "TestUnit");

constinit const System::TModuleInfo Module{"TestUnit", nullptr, nullptr,
                                           System::Rtti::TypesOf<TAnimal, TDog, TPuppy, TStone>};

}  // namespace TestUnit
