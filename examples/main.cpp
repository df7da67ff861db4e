// shapes: finds the classes of the module Shapes by name, builds instances through their
// recorded constructor, calls their methods through Invoke, and shows what the errors carry.

#include <iostream>
#include <string>

#include <invokebench/SysInit.hpp>
#include <invokebench/System.Rtti.hpp>
#include "Shapes.hpp"

namespace {

using System::Integer;
using System::Rtti::EInvalidCast;
using System::Rtti::EInvocationError;
using System::Rtti::ENotFound;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

void Run() {
  const TRttiContext context = TRttiContext::Create();
  const auto* square = context.FindType("Shapes.TSquare")->AsInstance();

  // Create(Width, Height) is TRectangle's; called through TSquare, it builds a TSquare
  const auto& create = *square->GetMethod("Create");
  const TValue made =
      create.Invoke(square->MetaclassType(), {TValue::From<Integer>(3), TValue::From<Integer>(3)});
  System::TObject* shape = made.AsObject();
  std::cout << "built a " << shape->ClassName() << " with parameters";
  for (const auto& parameter : create.GetParameters()) std::cout << ' ' << parameter.Name();
  std::cout << '\n';

  std::cout << "Area = " << square->GetMethod("Area")->Invoke(shape, {}).AsInteger() << '\n';
  std::cout << "Scale(2) = "
            << square->GetMethod("Scale")->Invoke(shape, {TValue::From<Integer>(2)}).AsInteger()
            << '\n';
  std::cout << "Side = " << square->GetMethod("Side")->Invoke(shape, {}).AsInteger() << '\n';
  std::cout << "SameArea(itself) = " << std::boolalpha
            << square->GetMethod("SameArea")->Invoke(shape, {made}).AsBoolean() << '\n';

  // what the errors carry
  try {
    square->GetMethod("Resize")->Invoke(shape, {TValue::From<Integer>(1)});
  } catch (const EInvocationError& e) {
    std::cout << e.Message() << ": " << e.MethodName() << " takes " << e.ExpectedCount()
              << ", given " << e.GivenCount() << '\n';
  }
  try {
    square->GetMethod("Scale")->Invoke(shape, {TValue::From(2.5)});
  } catch (const EInvalidCast& e) {
    std::cout << e.Message() << ": " << e.MethodName() << " argument " << e.ArgumentIndex()
              << " wants " << e.ExpectedTypeName() << ", given " << e.ActualTypeName() << '\n';
  }
  try {
    square->GetMethod("Perimeter")->Invoke(shape, {});
  } catch (const ENotFound& e) {
    std::cout << e.Message() << '\n';
  }
  shape->Free();
}

// The program's record: its own module and the units it uses, the platform's first.
constinit const System::TModuleInfo ProgramModule{"shapes", nullptr, nullptr, {}};
constexpr auto kUnits = SysInit::UnitTable(&Shapes::Module);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

}  // namespace

int main() {
  System::IsConsole = true;
  return SysInit::StartExe(Program, &Run);
}
