#include "Shapes.hpp"

#include <invokebench/System.Rtti.Define.hpp>

namespace Shapes {

using System::Rtti::Constructor;
using System::Rtti::Method;

namespace {
// The constructor Create(Width, Height): it builds an instance of the class it is given (a
// TRectangle, or a TSquare when called through TSquare), then sets its size. Like every code
// entry it has the register convention (RTL_REGISTER), which on 32-bit x86 is a convention of its
// own.
RTL_REGISTER System::TObject* CreateSized(System::TClass cls, Integer width, Integer height) {
  auto* shape = static_cast<TRectangle*>(cls->Create());
  shape->Resize(width, height);
  return shape;
}
}  // namespace

RTL_DEFINE_CLASS(TRectangle, System::TObject, "Shapes",
                 Constructor<&CreateSized>("Create", "Width, Height"),
                 Method<&TRectangle::Area>("Area"),
                 Method<&TRectangle::Resize>("Resize", "Width, Height"),
                 Method<&TRectangle::Scale>("Scale", "By"),
                 Method<&TRectangle::SameArea>("SameArea", "Other"));
RTL_DEFINE_CLASS(TSquare, TRectangle, "Shapes", Method<&TSquare::Side>("Side"));

constinit const System::TModuleInfo Module{"Shapes", nullptr, nullptr,
                                           System::Rtti::TypesOf<TRectangle, TSquare>};

}  // namespace Shapes
