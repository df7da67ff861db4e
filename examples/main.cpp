// shapes: finds the classes of the module Shapes by name, builds instances through their
// recorded constructors, reads and writes a property and a field, calls methods through Invoke,
// and shows what the errors carry.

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
using System::Rtti::EPropertyError;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

void Run() {
  const TRttiContext context = TRttiContext::Create();
  const auto* rectangle = context.FindType("Shapes.TRectangle")->AsInstance();
  const auto* square = context.FindType("Shapes.TSquare")->AsInstance();

  // each class's constructor, chosen by its arguments
  const auto& create = *rectangle->GetMethod("Create", {TValue::From(3), TValue::From(4)});
  // A constructor is invoked on the metaclass, since there is no instance yet; the result boxes
  // the new object, here 3 by 4.
  System::TObject* wide =
      create.Invoke(rectangle->MetaclassType(), {TValue::From(3), TValue::From(4)}).AsObject();
  std::cout << "built a " << wide->ClassName() << " with parameters";
  for (const auto& parameter : create.GetParameters()) std::cout << ' ' << parameter.Name();
  std::cout << '\n';
  // The boxed result is kept as well as the pointer, because SameArea later takes it as its
  // argument.
  const TValue made = square->GetMethod("Create", {TValue::From(3)})
                          ->Invoke(square->MetaclassType(), {TValue::From(3)});
  System::TObject* shape = made.AsObject();
  std::cout << "built a " << shape->ClassName() << '\n';

  // a property, a field, and methods (Area is virtual)
  rectangle->GetProperty("Width")->SetValue(wide, TValue::From(5));
  // Width was set to 5 and Height is still 4 from the constructor; the unit "cm" comes from the
  // metadata recorded with the field, not from the instance.
  std::cout << "Width = " << rectangle->GetProperty("Width")->GetValue(wide).AsInteger()
            << ", Height = " << rectangle->GetField("Height")->GetValue(wide).AsInteger() << ' '
            << rectangle->GetField("Height")->GetMetadata("Unit").AsString() << '\n';
  // Gives 5 * 4 = 20, so the call sees the width written through the property.
  std::cout << "Area = " << rectangle->GetMethod("Area")->Invoke(wide, {}).AsInteger() << '\n';
  std::cout << "Size = " << rectangle->GetMethod("Size")->Invoke(wide, {}).ToString() << '\n';
  std::cout << "Describe(cm) = "
            << rectangle->GetMethod("Describe")->Invoke(wide, {TValue::From("cm")}).AsString()
            << '\n';
  // Scale is recorded on TRectangle and found here through TSquare. It changes the instance: side
  // 3 becomes 6 by 6, and the area returned is 36.
  std::cout << "Scale(2) = "
            << square->GetMethod("Scale")->Invoke(shape, {TValue::From(2)}).AsInteger() << '\n';
  // Prints 6, not 3, because Scale has already run on this square; moving the two calls changes
  // the output.
  std::cout << "Side = " << square->GetMethod("Side")->Invoke(shape, {}).AsInteger() << '\n';
  std::cout << "SameArea(itself) = " << std::boolalpha
            << square->GetMethod("SameArea")->Invoke(shape, {made}).AsBoolean() << '\n';

  // what the errors carry
  try {
    // Scale takes one argument and gets none, so the error carries both counts.
    square->GetMethod("Scale")->Invoke(shape, {});
  } catch (const EInvocationError& e) {
    std::cout << e.Message() << ": " << e.MethodName() << " takes " << e.ExpectedCount()
              << ", given " << e.GivenCount() << '\n';
  }
  try {
    // 2.5 is no Integer, so the argument is refused and the square keeps its size.
    square->GetMethod("Scale")->Invoke(shape, {TValue::From(2.5)});
  } catch (const EInvalidCast& e) {
    std::cout << e.Message() << ": " << e.MethodName() << " argument " << e.ArgumentIndex()
              << " wants " << e.ExpectedTypeName() << ", given " << e.ActualTypeName() << '\n';
  }
  try {
    // Neither class records a Perimeter. The lookup itself gives an empty result, and using it
    // through the arrow raises ENotFound.
    square->GetMethod("Perimeter")->Invoke(shape, {});
  } catch (const ENotFound& e) {
    std::cout << e.Message() << '\n';
  }
  try {
    // The cast makes the instance const, and Scale is a non-const method, so Invoke refuses the
    // call although the argument fits.
    square->GetMethod("Scale")->Invoke(static_cast<const System::TObject*>(shape),
                                       {TValue::From(2)});
  } catch (const EInvocationError& e) {
    std::cout << e.Message() << '\n';
  }
  // Instances built through Invoke are freed by hand here. The boxed value made still refers to
  // the square, so it must not be used as an object after this.
  wide->Free();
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
