/*
 * Puts TRectangle and TSquare on record with their constructors, methods, property and field, then
 * lists both, together with the record TSize, in the module record that a program's unit table
 * points to.
 */
#include "Shapes.hpp"

namespace Shapes {

using System::Rtti::Constructor;
using System::Rtti::Field;
using System::Rtti::Meta;
using System::Rtti::Method;
using System::Rtti::Property;

// Width goes through its getter and setter, while Height is bound straight to the data member, so
// writing it calls no method of the class.
RTL_DEFINE_CLASS(TRectangle, System::TObject, "Shapes", Meta("Category", "Geometry"),
                 Constructor<Integer, Integer>("Create", "Width, Height"),
                 Method<&TRectangle::Area>("Area"), Method<&TRectangle::Size>("Size"),
                 Method<&TRectangle::Describe>("Describe", "Unit"),
                 Method<&TRectangle::Scale>("Scale", "By"),
                 Method<&TRectangle::SameArea>("SameArea", "Other"),
                 Property<&TRectangle::GetWidth, &TRectangle::SetWidth>("Width"),
                 Field<&TRectangle::height>("Height").Meta("Unit", "cm"));
RTL_DEFINE_CLASS(TSquare, TRectangle, "Shapes", Constructor<Integer>("Create", "Side"),
                 Method<&TSquare::Side>("Side"));

constinit const System::TModuleInfo Module{"Shapes", nullptr, nullptr,
                                           System::Rtti::TypesOf<TRectangle, TSquare, TSize>};

}  // namespace Shapes
