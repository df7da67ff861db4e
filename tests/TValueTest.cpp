#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "invokebench/System.Rtti.hpp"

namespace {

using System::Double;
using System::Int64;
using System::Integer;
using System::TClass;
using System::TObject;
using System::TTypeKind;
using System::Rtti::EInvalidCast;
using System::Rtti::TValue;
namespace TypInfo = System::TypInfo;

// Every accessor against every kind of boxed value: exactly the one for the type it holds works;
// the others raise EInvalidCast naming the type asked for and the type held.
TEST(TValueTest, UnboxingMatchesOnlyTheHeldType) {
  static TestUnit::TDog* const dog = System::New<TestUnit::TDog>();
  enum TAccessor { kInteger, kInt64, kBoolean, kDouble, kObject, kClass, kNone };
  struct Case {
    const char* name;
    TValue value;
    TAccessor works;
  };
  const Case cases[] = {
      {"empty", TValue(), kNone},
      {"Integer", TValue::From<Integer>(-7), kInteger},
      {"Int64", TValue::From<Int64>(Int64{1} << 40), kInt64},
      {"Boolean", TValue::From<bool>(true), kBoolean},
      {"Double", TValue::From<Double>(0.5), kDouble},
      {"object", TValue::From<TObject*>(dog), kObject},
      {"nil object", TValue::From<TObject*>(nullptr), kObject},
      {"class", TValue::From<TClass>(System::ClassRef<TestUnit::TDog>), kClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expect = [&](TAccessor accessor, System::PTypeInfo type, auto&& unbox) {
      if (accessor == c.works) {
        EXPECT_NO_THROW(unbox());
        return;
      }
      try {
        unbox();
        ADD_FAILURE() << "nothing raised";
      } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.ExpectedType(), type);
        EXPECT_EQ(e.ActualType(), c.value.TypeInfo());
        EXPECT_TRUE(e.MethodName().empty());
        EXPECT_EQ(e.ArgumentIndex(), EInvalidCast::kNoArgument);
      }
    };
    expect(kInteger, &TypInfo::IntegerType, [&] { return c.value.AsInteger(); });
    expect(kInt64, &TypInfo::Int64Type, [&] { return c.value.AsInt64(); });
    expect(kBoolean, &TypInfo::BooleanType, [&] { return c.value.AsBoolean(); });
    expect(kDouble, &TypInfo::DoubleType, [&] { return c.value.AsDouble(); });
    expect(kObject, &TObject::ClassDefinition.Type, [&] { return c.value.AsObject(); });
    expect(kClass, &TypInfo::TClassType, [&] { return c.value.AsClass(); });
  }
}

TEST(TValueTest, HoldsTheValueAndItsType) {
  EXPECT_TRUE(TValue().IsEmpty());
  EXPECT_EQ(TValue().Kind(), TTypeKind::tkUnknown);
  EXPECT_EQ(TValue::From<Integer>(std::numeric_limits<Integer>::min()).AsInteger(),
            std::numeric_limits<Integer>::min());
  EXPECT_EQ(TValue::From<Int64>(std::numeric_limits<Int64>::max()).AsInt64(),
            std::numeric_limits<Int64>::max());
  EXPECT_EQ(TValue::From<Integer>(5).TypeInfo(), &TypInfo::IntegerType);
  EXPECT_EQ(TValue::From<TClass>(nullptr).Kind(), TTypeKind::tkClassRef);
}

TEST(TValueTest, AnObjectIsBoxedWithItsOwnClass) {
  TestUnit::TPuppy* puppy = System::New<TestUnit::TPuppy>();
  const TValue boxed = TValue::From<TObject*>(puppy);
  EXPECT_EQ(boxed.TypeInfo(), &TestUnit::TPuppy::ClassDefinition.Type);
  EXPECT_EQ(boxed.AsObject(), puppy);
  EXPECT_EQ(boxed.AsType<TestUnit::TAnimal*>(), puppy);  // an ancestor's view
  EXPECT_THROW(boxed.AsType<TestUnit::TStone*>(), EInvalidCast);
  EXPECT_THROW(boxed.AsType<CoolUnit::TCoolClass*>(), EInvalidCast);
  // nil keeps the static type, and fits every class
  const TValue nil = TValue::From<TestUnit::TDog*>(nullptr);
  EXPECT_EQ(nil.TypeInfo(), &TestUnit::TDog::ClassDefinition.Type);
  EXPECT_EQ(nil.AsType<TestUnit::TStone*>(), nullptr);
  puppy->Free();
}

// TryCast: which conversions hold, and what they yield. std::nullopt means "does not fit".
TEST(TValueTest, CastTable) {
  static TestUnit::TDog* const dog = System::New<TestUnit::TDog>();
  const auto animal = &TestUnit::TAnimal::ClassDefinition.Type;
  const auto stone = &TestUnit::TStone::ClassDefinition.Type;
  struct Case {
    const char* name;
    TValue value;
    System::PTypeInfo target;
    std::optional<std::string> expected;  // the result, rendered by Render below
  };
  const auto render = [](const TValue& v) -> std::string {
    switch (v.Kind()) {
      case TTypeKind::tkInteger:
        return "i" + std::to_string(v.AsInteger());
      case TTypeKind::tkInt64:
        return "l" + std::to_string(v.AsInt64());
      case TTypeKind::tkFloat:
        return "d" + std::to_string(v.AsDouble());
      case TTypeKind::tkEnumeration:
        return v.AsBoolean() ? "true" : "false";
      case TTypeKind::tkClass:
        return v.AsObject() ? std::string(v.TypeInfo()->Name) : "nil";
      case TTypeKind::tkClassRef:
        return v.AsClass() ? std::string(v.AsClass()->ClassName()) : "nil";
      case TTypeKind::tkUnknown:
        return "empty";
    }
    return "?";
  };
  constexpr Int64 kTwo53 = Int64{1} << 53;
  const Case cases[] = {
      {"same type", TValue::From<Integer>(3), &TypInfo::IntegerType, "i3"},
      {"Integer to Int64", TValue::From<Integer>(-3), &TypInfo::Int64Type, "l-3"},
      {"Integer to Double", TValue::From<Integer>(3), &TypInfo::DoubleType, "d3.000000"},
      {"Int64 in range to Integer", TValue::From<Int64>(-2147483648LL), &TypInfo::IntegerType,
       "i-2147483648"},
      {"Int64 above Integer", TValue::From<Int64>(2147483648LL), &TypInfo::IntegerType,
       std::nullopt},
      {"Int64 below Integer", TValue::From<Int64>(-2147483649LL), &TypInfo::IntegerType,
       std::nullopt},
      {"Int64 exact to Double", TValue::From<Int64>(kTwo53), &TypInfo::DoubleType,
       "d9007199254740992.000000"},
      {"Int64 inexact to Double", TValue::From<Int64>(kTwo53 + 1), &TypInfo::DoubleType,
       std::nullopt},
      {"Int64 max to Double", TValue::From<Int64>(std::numeric_limits<Int64>::max()),
       &TypInfo::DoubleType, std::nullopt},
      {"Int64 min to Double", TValue::From<Int64>(std::numeric_limits<Int64>::min()),
       &TypInfo::DoubleType, "d-9223372036854775808.000000"},
      {"Int64 largest exact to Double", TValue::From<Int64>(0x7FFF'FFFF'FFFF'FC00),
       &TypInfo::DoubleType, "d9223372036854774784.000000"},
      {"Int64 odd beyond 2^53 to Double", TValue::From<Int64>(-(kTwo53 + 3)), &TypInfo::DoubleType,
       std::nullopt},
      {"Double to Integer", TValue::From<Double>(1.0), &TypInfo::IntegerType, std::nullopt},
      {"Boolean to Integer", TValue::From<bool>(true), &TypInfo::IntegerType, std::nullopt},
      {"Integer to Boolean", TValue::From<Integer>(1), &TypInfo::BooleanType, std::nullopt},
      {"empty to Integer", TValue(), &TypInfo::IntegerType, std::nullopt},
      {"empty to class", TValue(), animal, std::nullopt},
      {"object to ancestor", TValue::From<TObject*>(dog), animal, "TDog"},
      {"object to other branch", TValue::From<TObject*>(dog), stone, std::nullopt},
      {"nil to any class", TValue::From<TestUnit::TDog*>(nullptr), stone, "nil"},
      {"object to Integer", TValue::From<TObject*>(dog), &TypInfo::IntegerType, std::nullopt},
      {"class to TClass", TValue::From<TClass>(System::ClassRef<TestUnit::TDog>),
       &TypInfo::TClassType, "TDog"},
      {"class to class type", TValue::From<TClass>(System::ClassRef<TestUnit::TDog>), animal,
       std::nullopt},
      {"object to TClass", TValue::From<TObject*>(dog), &TypInfo::TClassType, std::nullopt},
      {"to no type", TValue::From<Integer>(1), nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TValue out = TValue::From<Integer>(-99);
    const bool fits = c.value.TryCast(c.target, out);
    ASSERT_EQ(fits, c.expected.has_value());
    if (fits) {
      EXPECT_EQ(render(out), *c.expected);
      EXPECT_EQ(render(c.value.Cast(c.target)), *c.expected);
    } else {
      EXPECT_EQ(out.AsInteger(), -99);  // untouched
      try {
        c.value.Cast(c.target);
        ADD_FAILURE() << "nothing raised";
      } catch (const EInvalidCast& e) {  // naming the target and the value's type
        EXPECT_EQ(e.ExpectedType(), c.target);
        EXPECT_EQ(e.ActualType(), c.value.TypeInfo());
      }
    }
  }
}

}  // namespace
