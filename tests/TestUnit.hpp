// TestUnit: classes put on record for the tests, the way a user registers their own.
//   TAnimal            Speak, Name, Legs, Echo* (one per parameter type), Noop, Count, names
//                      with bytes that must not fold (Caf\xE9, Tag_1, ...)
//   └ TDog             speak, SPEAK (case twins, overloads: the first recorded is found first),
//                      Fetch
//     └ TPuppy         (no methods of its own)
//   TStone             (another branch, for instances of the wrong class)
//   TKinds             a method of each kind of value: integers of every width, floating point,
//                      characters, Booleans, strings, enumerations, var parameters; each result
//                      depends on the order of its arguments
//   TShape             every kind of member: constructors with arguments and no default one,
//                      fields (of records too, a class field, a const one), properties, virtual
//                      and const methods, overloads, class methods, metadata
//   ├ TSquare          its own constructor of the same parameters, an override, an overload
//   └ TCircle          a constructor of other parameters only
//   TPoint, TLabel     records: one held inside a TValue, one in a block of its own
//   Inner::TNested     a class whose definition names it with its namespace
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace TestUnit {

using System::Boolean;
using System::Double;
using System::Int64;
using System::Integer;

// Any argument may reach these methods (the fuzzer's among them): their arithmetic wraps.
inline Int64 Wide(Integer v) { return v; }
inline Integer Wrap(Int64 v) { return static_cast<Integer>(static_cast<std::uint32_t>(v)); }

class TAnimal : public System::TObject {
  RTL_CLASS(TAnimal);

 public:
  Integer Speak() { return 1; }
  Integer Legs() const noexcept { return 4; }
  Int64 EchoInt64(Int64 value) { return value; }
  Double EchoDouble(Double value) { return value; }
  Boolean EchoBoolean(Boolean value) { return value; }
  TAnimal* EchoAnimal(TAnimal* value) { return value; }
  System::TClass EchoClass(System::TClass value) { return value; }
  void Noop() { ++calls; }
  Integer Sum9(Integer a, Integer b, Integer c, Integer d, Integer e, Integer f, Integer g,
               Integer h, Integer i) {
    return Wrap(Wide(a) + Wide(b) + Wide(c) + Wide(d) + Wide(e) + Wide(f) + Wide(g) + Wide(h) +
                Wide(i));
  }
  Integer calls = 0;
};

class TDog : public TAnimal {
  RTL_CLASS(TDog);

 public:
  Integer SpeakLower() { return 2; }
  Integer SpeakUpper(Integer times) { return Wrap(Wide(times) * 3); }
  Integer Fetch(Integer times) { return Wrap(Wide(times) * 10); }
};

class TPuppy : public TDog {
  RTL_CLASS(TPuppy);
};

class TStone : public System::TObject {
  RTL_CLASS(TStone);
};

enum class TColor : std::uint8_t { Red, Green = 5, Blue };
RTL_ENUM(TColor, "TestUnit", Red, Green, Blue);
enum TSize : int { szSmall = -1, szMedium, szLarge };  // unscoped, with a negative ordinal
RTL_ENUM(TSize, "TestUnit", szSmall, szMedium, szLarge);

class TKinds : public System::TObject {
  RTL_CLASS(TKinds);

 public:
  // a - b, wrapping, at each width
  std::int8_t Int8(std::int8_t a, std::int8_t b) { return static_cast<std::int8_t>(a - b); }
  std::int16_t Int16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a - b); }
  Int64 Int64Sub(Int64 a, Int64 b) {
    return static_cast<Int64>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
  }
  std::uint8_t UInt8(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a - b); }
  std::uint16_t UInt16(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(a - b);
  }
  std::uint32_t UInt32(std::uint32_t a, std::uint32_t b) { return a - b; }
  std::uint64_t UInt64(std::uint64_t a, std::uint64_t b) { return a - b; }
  long Long(long a, long long b, unsigned long c) {
    return static_cast<long>(static_cast<unsigned long>(a) * 3U +
                             static_cast<unsigned long>(b) * 2U + c);
  }
  // a - 2 b
  float Single(float a, float b) { return a - 2 * b; }
  Double DoubleSub(Double a, Double b) { return a - 2 * b; }
  // the character after `c`, or before it
  char NextChar(char c, Boolean back) { return static_cast<char>(back ? c - 1 : c + 1); }
  char16_t NextUnit(char16_t c, Boolean back) {
    return static_cast<char16_t>(back ? c - 1 : c + 1);
  }
  Boolean Less(Integer a, Integer b) { return a < b; }
  // each form a String parameter may take, joined in order
  // NOLINTNEXTLINE(performance-unnecessary-value-param): by value on purpose, one of the forms
  std::string Join(std::string_view a, const std::string& b, std::string c) {
    return std::string(a) + "/" + b + "/" + c;
  }
  std::string_view Tail(std::string_view text, Integer from);
  TColor NextColor(TColor c) {
    return c == TColor::Red ? TColor::Green : c == TColor::Green ? TColor::Blue : TColor::Red;
  }
  TSize Grow(TSize s, Integer by) { return static_cast<TSize>(Wrap(Wide(s) + by)); }
  // a mix of widths, each argument in a place of its own
  Double Mix(std::int8_t a, std::uint16_t b, float c, Int64 d) {
    return a + 10.0 * b + 100.0 * static_cast<double>(c) + 1000.0 * static_cast<double>(d);
  }
  // var parameters: each sets its arguments
  void Swap(Integer& a, Integer& b) {
    const Integer t = a;
    a = b;
    b = t;
  }
  Integer Append(std::string& text, std::string_view tail, Int64& length) {
    text += tail;
    length = static_cast<Int64>(text.size());
    return static_cast<Integer>(tail.size());
  }
  // a procedure of a String that keeps it: the block must outlive the call's argument
  void Keep(const std::string& text) { kept = text; }
  std::string kept;
};

// Records: plain bytes that a TValue holds inside itself, and one with text, in a block.
struct TPoint {
  Integer X = 0;
  Integer Y = 0;
};
RTL_RECORD(TPoint, "TestUnit", System::Rtti::Field<&TPoint::X>("X"),
           System::Rtti::Field<&TPoint::Y>("Y"));
struct TLabel {
  std::string Text;
  Integer Size = 0;
};
RTL_RECORD(TLabel, "TestUnit", System::Rtti::Meta("Kind", "Caption"),
           System::Rtti::Field<&TLabel::Text>("Text").Meta("MaxLength", 40),
           System::Rtti::Field<&TLabel::Size>("Size"));

// Every kind of member. Built with arguments only: it has no default constructor.
class TShape : public System::TObject {
  RTL_CLASS(TShape);

 public:
  TShape(Integer width, Integer height) : width_(width), height_(height) {
    Made = Wrap(Wide(Made) + 1);
  }
  explicit TShape(const std::string& name) : Name(name) { Made = Wrap(Wide(Made) + 1); }
  TShape(const TShape&) = delete;
  TShape& operator=(const TShape&) = delete;
  virtual ~TShape() = default;

  virtual Integer Area() const { return Wrap(Wide(width_) * height_); }
  virtual std::string Kind() const { return "shape"; }
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer width) { width_ = width; }
  Integer GetHeight() { return height_; }  // not const: a const instance may not be read
  void SetName(const std::string& name) { Name = name; }
  // overloads, each telling which ran
  Integer Scale(Integer by) { return Wrap(100 + Wide(by)); }
  Integer Scale(Integer by, Integer plus) { return Wrap(200 + Wide(by) * 10 + plus); }
  Double Scale(Double by) { return 300 + by; }
  // records by value, in and out
  TPoint Moved(TPoint point, Integer by) const {
    return {Wrap(Wide(point.X) + by), Wrap(Wide(point.Y) - by)};
  }
  TLabel Labelled(const TLabel& label, Integer size) const {
    return {label.Text + "!", Wrap(Wide(label.Size) + size)};
  }
  void Grow(TPoint& point) { point = {Wrap(Wide(point.X) * 2), Wrap(Wide(point.Y) * 2)}; }
  // an object of a class with virtual functions, whose TObject is not at its own address
  Boolean Bigger(const TShape* other) const { return other != nullptr && Area() > other->Area(); }
  TShape* Self() { return this; }
  // class methods: no instance reaches them
  static Integer Sides(Integer corners) { return corners; }
  static void Reset() { Made = 0; }

  inline static Integer Made = 0;  // a class field
  const Integer Version = 1;       // a const field
  std::string Name;
  TPoint Origin;
  TLabel Label;

 private:
  Integer width_ = 0;
  Integer height_ = 0;
};

class TSquare : public TShape {
  RTL_CLASS(TSquare);

 public:
  TSquare(Integer width, Integer height) : TShape(width, Wrap(Wide(width) + height - height)) {
    squared = true;
  }
  Integer Area() const override { return Wrap(1000 + Wide(TShape::Area())); }
  Integer Scale(Integer by) { return Wrap(400 + Wide(by)); }  // hides TShape's, and is found first
  Boolean squared = false;
};

class TCircle : public TShape {
  RTL_CLASS(TCircle);

 public:
  explicit TCircle(Integer radius) : TShape(radius, radius) {}
  std::string Kind() const override { return "circle"; }
};

namespace Inner {
class TNested : public System::TObject {
  RTL_CLASS(TNested);

 public:
  Integer Depth() const { return 2; }
};
}  // namespace Inner

extern const System::TModuleInfo Module;

}  // namespace TestUnit
