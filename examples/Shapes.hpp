// Shapes: two classes put on record, a rectangle and the square that derives from it.
#pragma once

#include <invokebench/System.hpp>

namespace Shapes {

using System::Boolean;
using System::Integer;

class TRectangle : public System::TObject {
  RTL_CLASS(TRectangle);

 public:
  Integer Area() const { return width * height; }
  void Resize(Integer newWidth, Integer newHeight) {
    width = newWidth;
    height = newHeight;
  }
  Integer Scale(Integer by) {
    Resize(width * by, height * by);
    return Area();
  }
  Boolean SameArea(TRectangle* other) const { return other != nullptr && other->Area() == Area(); }

  Integer width = 0;
  Integer height = 0;
};

class TSquare : public TRectangle {
  RTL_CLASS(TSquare);

 public:
  Integer Side() const { return width; }
};

// The module record of Shapes: list it in the program's module table.
extern const System::TModuleInfo Module;

}  // namespace Shapes
