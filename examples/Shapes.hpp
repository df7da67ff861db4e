// Shapes: two classes put on record, a rectangle and the square that derives from it, and a
// record, the size of a shape.
#pragma once

#include <string>

#include <invokebench/System.Rtti.Define.hpp>
#include <invokebench/System.hpp>

namespace Shapes {

using System::Boolean;
using System::Integer;

// A record: passed by value, boxed in a TValue by copy.
struct TSize {
  Integer Width = 0;
  Integer Height = 0;
};
RTL_RECORD(TSize, "Shapes", System::Rtti::Field<&TSize::Width>("Width"),
           System::Rtti::Field<&TSize::Height>("Height"));

class TRectangle : public System::TObject {
  RTL_CLASS(TRectangle);

 public:
  TRectangle(Integer width, Integer height) : height(height), width_(width) {}
  // virtual, as C++ has it, without a virtual destructor: instances built through the class are
  // destroyed as what they are
  virtual Integer Area() const { return width_ * height; }
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer width) { width_ = width; }
  TSize Size() const { return {width_, height}; }
  // text in and out: the argument's String is read as a std::string, the result boxed as one
  std::string Describe(const std::string& unit) const {
    return std::to_string(width_) + " x " + std::to_string(height) + " " + unit;
  }
  Integer Scale(Integer by) {
    width_ *= by;
    height *= by;
    return Area();
  }
  Boolean SameArea(const TRectangle* other) const {
    return other != nullptr && other->Area() == Area();
  }

  Integer height;

 private:
  Integer width_;
};

class TSquare : public TRectangle {
  RTL_CLASS(TSquare);

 public:
  explicit TSquare(Integer side) : TRectangle(side, side) {}
  Integer Side() const { return GetWidth(); }
};

// The module record of Shapes: list it in the program's module table.
extern const System::TModuleInfo Module;

}  // namespace Shapes
