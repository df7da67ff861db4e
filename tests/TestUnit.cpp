#include "TestUnit.hpp"

#include "System.Rtti.hpp"

namespace TestUnit {

namespace {
using System::Rtti::Method;

constexpr std::string_view kValue[] = {"Value"};
constexpr std::string_view kTimes[] = {"Times"};
constexpr std::string_view kNine[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};

constinit const System::TypInfo::TMethodRecord kAnimalMethods[] = {
    Method<&TAnimal::Speak>("Speak"),
    Method<&TAnimal::Legs>("Legs"),
    Method<&TAnimal::EchoInt64>("EchoInt64", kValue),
    Method<&TAnimal::EchoDouble>("EchoDouble", kValue),
    Method<&TAnimal::EchoBoolean>("EchoBoolean", kValue),
    Method<&TAnimal::EchoAnimal>("EchoAnimal", kValue),
    Method<&TAnimal::EchoClass>("EchoClass", kValue),
    Method<&TAnimal::Noop>("Noop"),
    Method<&TAnimal::Sum9>("Sum9", kNine),
    Method<&TAnimal::Speak>("Caf\xC3\xA9"),
    Method<&TAnimal::Speak>("Caf\xE9"),  // the same word in Latin-1, one byte for the e
    Method<&TAnimal::Speak>("Tag[1]"),   // '[' and '{' differ in the bit that case flips
    Method<&TAnimal::Speak>("Cr\xE8"
                            "meBr\xFB"
                            "l\xE9"
                            "e"),  // Latin-1, longer than a word
};
constinit const System::TypInfo::TMethodRecord kDogMethods[] = {
    Method<&TDog::SpeakLower>("speak"),
    Method<&TDog::SpeakUpper>("SPEAK"),
    Method<&TDog::Fetch>("Fetch", kTimes),
};

constexpr System::PTypeInfo kTypes[] = {&TAnimalDefinition.Type, &TDogDefinition.Type,
                                        &TPuppyDefinition.Type, &TStoneDefinition.Type};
}  // namespace

constinit const System::TClassDefinition TAnimalDefinition =
    System::Rtti::DefineClass<TAnimal, System::TObject>(TAnimalDefinition, "TestUnit", "TAnimal",
                                                        kAnimalMethods);
constinit const System::TClassDefinition TDogDefinition =
    System::Rtti::DefineClass<TDog, TAnimal>(TDogDefinition, "TestUnit", "TDog", kDogMethods);
constinit const System::TClassDefinition TPuppyDefinition =
    System::Rtti::DefineClass<TPuppy, TDog>(TPuppyDefinition, "TestUnit", "TPuppy", {});
constinit const System::TClassDefinition TStoneDefinition =
    System::Rtti::DefineClass<TStone, System::TObject>(TStoneDefinition, "TestUnit", "TStone", {});

constinit const System::TModuleInfo Module{"TestUnit", nullptr, nullptr, kTypes};

}  // namespace TestUnit
