/*
 * Checks how a value is boxed into a TValue with its type, read back, converted to other types,
 * rendered as text and shared between copies. Most tests run a table of named cases through one
 * loop, with the case name as trace, so a new case is usually one new row. Conversions are checked
 * twice: first against a hand-written list of expected results, then against the markdown table in
 * kValuesDoc. For the second, CellsOf splits a row, SamplesOf supplies values, RuleAccepts
 * predicts whether the conversion holds, and ExpectSameValue compares the outcome. The last test
 * compares allocation counts, so the order of its statements matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.hpp"
#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "ValuesDoc.hpp"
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
  // The cases hold this bare pointer and the test does not free it. The static keeps one object
  // reachable to the end of the process.
  static TestUnit::TDog* const dog = System::New<TestUnit::TDog>();
  // One name per accessor under test. kNone matches no accessor, so a case marked with it must be
  // refused by all six.
  enum TAccessor { kInteger, kInt64, kBoolean, kDouble, kObject, kClass, kNone };
  struct Case {
    const char* name;
    TValue value;
    TAccessor works;
  };
  // The nil object differs from the empty value: it still has a class type, so AsObject works on
  // it and returns nil, while the empty value has nothing to unbox. The Int64 sample is 2^40, too
  // large for an Integer, and the Integer sample is negative.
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
    // Called once per accessor for a case. The accessor named in c.works must not raise; any other
    // must raise EInvalidCast, and `type` is the type that the exception must name as the one
    // asked for.
    const auto expect = [&](TAccessor accessor, System::PTypeInfo type, auto&& unbox) {
      if (accessor == c.works) {
        EXPECT_NO_THROW(unbox());
        return;
      }
      try {
        unbox();
        // Reached only if unbox() returned. ADD_FAILURE records the failure without leaving the
        // test, so the remaining accessors and cases are still tried.
        ADD_FAILURE() << "nothing raised";
      } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.ExpectedType(), type);
        EXPECT_EQ(e.ActualType(), c.value.TypeInfo());
        // The accessor was called directly and not while passing arguments to a method, so the
        // exception has no method to name and its argument index is the kNoArgument marker.
        EXPECT_TRUE(e.MethodName().empty());
        EXPECT_EQ(e.ArgumentIndex(), EInvalidCast::kNoArgument);
      }
    };
    expect(kInteger, &TypInfo::IntegerType, [&] { return c.value.AsInteger(); });
    expect(kInt64, &TypInfo::Int64Type, [&] { return c.value.AsInt64(); });
    expect(kBoolean, &TypInfo::BooleanType, [&] { return c.value.AsBoolean(); });
    expect(kDouble, &TypInfo::DoubleType, [&] { return c.value.AsDouble(); });
    // AsObject asks for TObject itself, so that is the expected type in the exception, whatever
    // class a case has to do with.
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
  // A nil class reference keeps its kind. It must not collapse into the empty value, whose kind is
  // tkUnknown.
  EXPECT_EQ(TValue::From<TClass>(nullptr).Kind(), TTypeKind::tkClassRef);
}

TEST(TValueTest, AnObjectIsBoxedWithItsOwnClass) {
  TestUnit::TPuppy* puppy = System::New<TestUnit::TPuppy>();
  // The pointer is boxed through the static type TObject*, yet the next check wants TPuppy's type
  // record: for an object that is not nil, boxing records the class of the instance and not that
  // of the pointer.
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
  // The test frees the puppy itself while `boxed` is still in scope. From here on `boxed` holds a
  // dangling pointer, so new checks on it belong above this line.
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
  // Turns a result into text that shows its kind as well as its value. The prefix tells types
  // apart: Integer 3 gives "i3" and Int64 3 would give "l3", so a cast that kept the source type
  // would not match the expected text.
  const auto render = [](const TValue& v) -> std::string {
    switch (v.Kind()) {
      case TTypeKind::tkInteger:
        return "i" + std::to_string(v.AsInteger());
      case TTypeKind::tkInt64:
        return "l" + std::to_string(v.AsInt64());
      case TTypeKind::tkFloat:
        return "d" + std::to_string(v.AsDouble());
      // The only enumeration used as a target in this table is Boolean, so AsBoolean is enough. A
      // row that yields another enumeration needs its own branch.
      case TTypeKind::tkEnumeration:
        return v.AsBoolean() ? "true" : "false";
      case TTypeKind::tkClass:
        return v.AsObject() ? std::string(v.TypeInfo()->Name) : "nil";
      case TTypeKind::tkClassRef:
        return v.AsClass() ? std::string(v.AsClass()->ClassName()) : "nil";
      case TTypeKind::tkChar:
      case TTypeKind::tkWChar:
      case TTypeKind::tkString:
      case TTypeKind::tkRecord:
        return v.ToString();
      case TTypeKind::tkUnknown:
        return "empty";
    }
    // Reached only if Kind() returns something outside the listed enumerators. The switch has no
    // default, so a compiler that warns about unhandled enumerators can point out a kind added
    // later.
    return "?";
  };
  // A Double has 53 significant bits: 2^53 is exact, while 2^53 + 1 rounds to a neighbour and must
  // be refused. Size alone does not decide. The Int64 minimum is -2^63, a power of two, and
  // 0x7FFFFFFFFFFFFC00 is 2^63 - 1024, which needs just 53 bits, so both are accepted. The Int64
  // maximum would round up to 2^63, which is outside Int64.
  constexpr Int64 kTwo53 = Int64{1} << 53;
  // Some pairs are refused whatever the value: Double 1.0 does not become an Integer, nor does
  // True, although 1 would fit. Between Int64 and Integer, or Int64 and Double, the value decides.
  // Nil boxed as TDog converts to TStone, which a real dog does not.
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
    // No row expects -99, so finding it after a refused cast shows that TryCast left its output
    // alone.
    TValue out = TValue::From<Integer>(-99);
    const bool fits = c.value.TryCast(c.target, out);
    // An ASSERT, because the branches below rely on it: the first dereferences c.expected, which
    // has no value in a row that must not fit.
    ASSERT_EQ(fits, c.expected.has_value());
    if (fits) {
      EXPECT_EQ(render(out), *c.expected);
      // Cast is the raising form of TryCast. Running both on the same row keeps them from drifting
      // apart, in what they yield here and in what they refuse below.
      EXPECT_EQ(render(c.value.Cast(c.target)), *c.expected);
    } else {
      EXPECT_EQ(out.AsInteger(), -99);  // untouched
      try {
        c.value.Cast(c.target);
        ADD_FAILURE() << "nothing raised";
      } catch (const EInvalidCast& e) {  // naming the target and the value's type
        // In the row without a target, c.target is null, and the exception must report null as the
        // expected type too.
        EXPECT_EQ(e.ExpectedType(), c.target);
        EXPECT_EQ(e.ActualType(), c.value.TypeInfo());
      }
    }
  }
}

// --- every kind of value ---

// T goes into a TValue as its own type and comes out as it went in, at its limits and between.
template <class T>
void ExpectRoundTrips(std::string_view typeName, std::initializer_list<T> values) {
  for (const T value : values) {
    SCOPED_TRACE(std::string(typeName) + " " + TValue::From(value).ToString());
    const TValue boxed = TValue::From(value);
    // Must come before the next line, which dereferences the type. An ASSERT leaves only this
    // helper, so the caller goes on with its next type.
    ASSERT_NE(boxed.TypeInfo(), nullptr);
    EXPECT_EQ(boxed.TypeInfo()->Name, typeName);
    EXPECT_EQ(boxed.TypeInfo(), TypInfo::TypeInfo<T>());
    if constexpr (std::is_floating_point_v<T>) {
      // A NaN is not equal to itself, so the comparisons below would fail even for a correct round
      // trip. It is tested with isnan and the loop moves on.
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(boxed.AsType<T>()));
        continue;
      }
    }
    EXPECT_EQ(boxed.AsType<T>(), value);
    const TValue copy = boxed;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.AsType<T>(), value);
  }
}

// For each type the list holds its limits and some values between. The expected name is written
// out by hand, so a change to a type's registered name fails here even if boxing still works.
TEST(TValueKindsTest, EveryKindBoxesAndUnboxesAtItsLimits) {
  using L = std::numeric_limits<double>;
  ExpectRoundTrips<std::int8_t>("ShortInt", {-128, -1, 0, 1, 127});
  ExpectRoundTrips<std::int16_t>("SmallInt", {-32768, -1, 0, 32767});
  ExpectRoundTrips<std::int32_t>("Integer", {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                             std::numeric_limits<std::int32_t>::max()});
  ExpectRoundTrips<std::int64_t>("Int64", {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                           std::numeric_limits<std::int64_t>::max()});
  ExpectRoundTrips<std::uint8_t>("Byte", {0, 1, 255});
  ExpectRoundTrips<std::uint16_t>("Word", {0, 65535});
  ExpectRoundTrips<std::uint32_t>("Cardinal", {0, 0x80000000U, 0xFFFFFFFFU});
  ExpectRoundTrips<std::uint64_t>("UInt64", {0, std::uint64_t{1} << 63, ~std::uint64_t{0}});
  ExpectRoundTrips<float>(
      "Single", {0.0F, -0.0F, 0.1F, std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::quiet_NaN()});
  ExpectRoundTrips<double>("Double", {0.0, -0.0, 0.1, L::max(), L::lowest(), L::denorm_min(),
                                      -L::infinity(), L::quiet_NaN()});
  ExpectRoundTrips<char>("AnsiChar", {'\0', 'a', '\x7F', '\x80', '\xFF'});
  ExpectRoundTrips<char16_t>("Char",
                             {u'\0', u'A', u'\u00E9', static_cast<char16_t>(0xD800), u'\uFFFF'});
  ExpectRoundTrips<bool>("Boolean", {false, true});
  // 200 has no enumerator. Boxing must keep the ordinal as it is and not check it against the
  // named values.
  ExpectRoundTrips<TestUnit::TColor>(
      "TColor", {TestUnit::TColor::Red, TestUnit::TColor::Green, TestUnit::TColor::Blue,
                 static_cast<TestUnit::TColor>(200)});
  // -100000 needs more than 16 bits and a sign, so storage that was too narrow or treated the
  // ordinal as unsigned would not give it back.
  ExpectRoundTrips<TestUnit::TSize>(
      "TSize", {TestUnit::szSmall, TestUnit::szLarge, static_cast<TestUnit::TSize>(-100000)});
  // the other names of the integers, as the fixed-width type of their size on this target
  EXPECT_EQ(TValue::From(3L).TypeInfo(),
            sizeof(long) == 8 ? &TypInfo::Int64Type : &TypInfo::IntegerType);
  // Where std::int64_t is `long`, `long long` is a distinct type of the same size. Both must lead
  // to the one Int64 type record, as the checks here compare records by address.
  EXPECT_EQ(TValue::From(3LL).TypeInfo(), &TypInfo::Int64Type);
  EXPECT_EQ(TValue::From(3UL).TypeInfo(),
            sizeof(long) == 8 ? &TypInfo::UInt64Type : &TypInfo::CardinalType);
  EXPECT_EQ(TValue::From(3ULL).TypeInfo(), &TypInfo::UInt64Type);
  EXPECT_EQ(TValue::From(3ULL).AsType<std::uint64_t>(), 3U);
  EXPECT_EQ(TValue::From(-3LL).AsType<std::int64_t>(), -3);
  EXPECT_EQ(TValue::From(static_cast<signed char>(-3)).TypeInfo(), &TypInfo::ShortIntType);
}

// No bit of a TValue is undefined: a value narrower than the value word fills its low-order bytes
// and leaves zero beyond, whether it was boxed or returned by a call (through the word invoker, or
// the general call that a boxed receiver takes). A check that read a leftover byte would then
// fail every time, not by luck.
TEST(TValueKindsTest, EveryValueWordIsDefinedToItsLastByte) {
  using System::Rtti::detail::TValueAccess;
  auto* cool = System::New<CoolUnit::TCoolClass>();
  auto* kinds = System::New<TestUnit::TKinds>();
  // Finds a method by type and name and calls it. The form of `self` picks the path: an object
  // pointer goes to the word invoker, a TValue to the general call. The results of both lookups
  // are used unchecked, so the names in the table must exist.
  const auto invoke = [](const char* type, const char* name, System::Rtti::TInvokeTarget self,
                         std::initializer_list<TValue> args) {
    return System::Rtti::TRttiContext::Create().FindType(type)->GetMethod(name)->Invoke(self, args);
  };
  struct Case {
    const char* name;
    TValue value;
    std::uint64_t word;
  };
  // The word holds the value's own bytes without sign extension: SmallInt -2 is 0xFFFE and not
  // 0xFFFFFFFFFFFFFFFE. TPoint{1, -1} puts its first field in the low half, giving
  // 0xFFFFFFFF00000001. Foo returns -2 as an Integer, so 0xFFFFFFFE with zero above it; the
  // ShortInt result is -1, so 0xFF.
  const Case cases[] = {
      {"Boolean True", TValue::From(true), 1},
      {"Boolean False", TValue::From(false), 0},
      {"ShortInt -1", TValue::From(std::int8_t{-1}), 0xFF},
      {"SmallInt -2", TValue::From(std::int16_t{-2}), 0xFFFE},
      {"Integer -1", TValue::From(Integer{-1}), 0xFFFFFFFF},
      {"AnsiChar 0xFF", TValue::From('\xFF'), 0xFF},
      {"Char 0xFFFE", TValue::From(u'\xFFFE'), 0xFFFE},
      {"Single -0", TValue::From(-0.0f), 0x80000000},
      {"enumeration", TValue::From(TestUnit::TColor::Blue), 6},
      {"enumeration of a negative ordinal", TValue::From(TestUnit::szSmall), 0xFFFFFFFF},
      {"record held inline", TValue::From(TestUnit::TPoint{1, -1}), 0xFFFFFFFF00000001},
      {"nil", TValue::From(static_cast<TestUnit::TShape*>(nullptr)), 0},
      // results: of the word invoker, of the general call, of a Boolean
      {"Foo's result",
       invoke("CoolUnit.TCoolClass", "Foo", cool, {TValue::From(-3), TValue::From(1)}), 0xFFFFFFFE},
      {"Foo's result, its receiver boxed",
       invoke("CoolUnit.TCoolClass", "Foo", TValue::From(cool),
              {TValue::From(-3), TValue::From(1)}),
       0xFFFFFFFE},
      {"a Boolean result",
       invoke("TestUnit.TKinds", "Less", kinds, {TValue::From(1), TValue::From(2)}), 1},
      {"a Boolean result, its receiver boxed",
       invoke("TestUnit.TKinds", "Less", TValue::From(kinds), {TValue::From(1), TValue::From(2)}),
       1},
      {"a ShortInt result",
       invoke("TestUnit.TKinds", "Int8", kinds,
              {TValue::From(std::int8_t{0}), TValue::From(std::int8_t{1})}),
       0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reads the whole word through the internal accessor. AsType returns only the bytes of the
    // type asked for, so a leftover byte above them would not show.
    EXPECT_EQ(TValueAccess::Bits(c.value), c.word);
  }
  // The calls ran while the table was being built, so neither object is needed once the loop is
  // done.
  cool->Free();
  kinds->Free();
}

TEST(TValueKindsTest, StringsFromEveryFormOfText) {
  const std::string long_(100, 'x');
  // The length is passed explicitly, since building a std::string from the bare literal would stop
  // at the NUL and leave "a". The row then shows that boxing goes by length and not by terminator.
  const std::string withNul("a\0b", 3);
  struct Case {
    const char* name;
    TValue value;
    std::string expected;
  };
  // A null const char* becomes an empty String and not the empty value: the loop requires the
  // String type of this row as of the others.
  const Case cases[] = {
      {"std::string", TValue::From(std::string("text")), "text"},
      {"std::string_view", TValue::From(std::string_view("view")), "view"},
      {"const char*", TValue::From("literal"), "literal"},
      {"nullptr", TValue::From(static_cast<const char*>(nullptr)), ""},
      {"empty", TValue::From(std::string()), ""},
      {"long", TValue::From(long_), long_},
      {"embedded NUL", TValue::From(withNul), withNul},
      {"UTF-8", TValue::From("caf\xC3\xA9"), "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.TypeInfo(), &TypInfo::StringType);
    EXPECT_EQ(c.value.Kind(), TTypeKind::tkString);
    EXPECT_EQ(c.value.AsString(), c.expected);
    EXPECT_EQ(c.value.AsType<std::string>(), c.expected);
    EXPECT_EQ(c.value.AsType<std::string_view>(), c.expected);
    EXPECT_EQ(c.value.ToString(), c.expected);
    EXPECT_THROW(c.value.AsInteger(), EInvalidCast);
  }
  EXPECT_THROW(TValue::From(1).AsString(), EInvalidCast);
  EXPECT_THROW(TValue().AsString(), EInvalidCast);
}

TEST(TValueKindsTest, ToStringGivesEveryKindAsText) {
  static TestUnit::TDog* const dog = System::New<TestUnit::TDog>();
  struct Case {
    TValue value;
    std::string expected;
  };
  // A Single is printed as the shortest text for a Single: 0.1F gives "0.1", not the longer digits
  // it shows once widened to Double. An enumeration gives its name, or its number where no
  // enumerator matches, as with 9 and -7. A lone surrogate has no UTF-8 form and comes out as
  // U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {TValue(), "(empty)"},
      {TValue::From<std::int8_t>(-128), "-128"},
      {TValue::From<std::uint64_t>(~std::uint64_t{0}), "18446744073709551615"},
      {TValue::From<Int64>(std::numeric_limits<Int64>::min()), "-9223372036854775808"},
      {TValue::From(0.1), "0.1"},
      {TValue::From(0.1F), "0.1"},
      {TValue::From(1e40), "1e+40"},
      {TValue::From(-0.0), "-0"},
      {TValue::From(std::numeric_limits<double>::infinity()), "inf"},
      {TValue::From('A'), "A"},
      {TValue::From(u'\u00E9'), "\xC3\xA9"},
      {TValue::From(u'\u20AC'), "\xE2\x82\xAC"},
      {TValue::From(static_cast<char16_t>(0xD83D)), "\xEF\xBF\xBD"},  // a lone surrogate
      {TValue::From(true), "True"},
      {TValue::From(false), "False"},
      {TValue::From(TestUnit::TColor::Green), "Green"},
      {TValue::From(static_cast<TestUnit::TColor>(9)), "9"},
      {TValue::From(TestUnit::szSmall), "szSmall"},
      {TValue::From(static_cast<TestUnit::TSize>(-7)), "-7"},
      {TValue::From<TObject*>(dog), "TDog"},
      {TValue::From<TestUnit::TDog*>(nullptr), "nil"},
      {TValue::From(System::ClassRef<TestUnit::TPuppy>), "TPuppy"},
      {TValue::From(TClass{}), "nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.value.ToString(), c.expected);
  }
  // floating point reads back as the same value
  for (const double d : {0.1, 1.0 / 3, 6.02214076e23, std::numeric_limits<double>::denorm_min()}) {
    // Denormals and values such as 1/3 need enough digits to be told from their neighbours.
    // Parsing the text back and comparing exactly fails if ToString prints too few.
    EXPECT_EQ(std::strtod(TValue::From(d).ToString().c_str(), nullptr), d);
  }
}

TEST(TValueKindsTest, OrdinalsOfEveryOrdinalKind) {
  struct Case {
    const char* name;
    TValue value;
    std::optional<Int64> ordinal;  // std::nullopt: AsOrdinal raises
  };
  // AnsiChar 0xE9 must give 233 even where `char` is signed and the plain conversion would give
  // -23. The largest UInt64 is of an ordinal kind but lies beyond Int64, the type AsOrdinal
  // returns, so it raises. Double 1.0 and the text "1" raise because of their kind, whatever they
  // contain.
  const Case cases[] = {
      {"ShortInt", TValue::From<std::int8_t>(-128), -128},
      {"Cardinal", TValue::From<std::uint32_t>(0xFFFFFFFFU), 0xFFFFFFFFLL},
      {"Int64", TValue::From<Int64>(std::numeric_limits<Int64>::min()),
       std::numeric_limits<Int64>::min()},
      {"UInt64 in range", TValue::From<std::uint64_t>(5), 5},
      {"UInt64 beyond Int64", TValue::From<std::uint64_t>(~std::uint64_t{0}), std::nullopt},
      {"AnsiChar", TValue::From('\xE9'), 0xE9},
      {"Char", TValue::From(u'\u20AC'), 0x20AC},
      {"Boolean", TValue::From(true), 1},
      {"enumeration", TValue::From(TestUnit::TColor::Blue), 6},
      {"negative enumeration", TValue::From(TestUnit::szSmall), -1},
      {"Double", TValue::From(1.0), std::nullopt},
      {"String", TValue::From("1"), std::nullopt},
      {"empty", TValue(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ordinal) {
      EXPECT_EQ(c.value.AsOrdinal(), *c.ordinal);
      // FromOrdinal must undo AsOrdinal for the same type. The rows hold different types, so the
      // two values are compared by type record and by text.
      const TValue back = TValue::FromOrdinal(c.value.TypeInfo(), *c.ordinal);
      EXPECT_EQ(back.TypeInfo(), c.value.TypeInfo());
      EXPECT_EQ(back.ToString(), c.value.ToString());
    } else {
      EXPECT_THROW(c.value.AsOrdinal(), EInvalidCast);
    }
  }
  const System::PTypeInfo color = TypInfo::TypeInfo<TestUnit::TColor>();
  EXPECT_EQ(TValue::FromOrdinal(color, 5).AsType<TestUnit::TColor>(), TestUnit::TColor::Green);
  // any value of the underlying type, as in C++; none beyond it
  EXPECT_EQ(TValue::FromOrdinal(color, 255).AsOrdinal(), 255);
  EXPECT_THROW(TValue::FromOrdinal(color, 256), EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(color, -1), EInvalidCast);
  // Boolean is stricter than its storage: 2 would fit in a byte but is neither False nor True.
  EXPECT_THROW(TValue::FromOrdinal(&TypInfo::BooleanType, 2), EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(&TypInfo::ShortIntType, 128), EInvalidCast);
  EXPECT_EQ(TValue::FromOrdinal(&TypInfo::ShortIntType, -128).AsType<std::int8_t>(), -128);
  EXPECT_THROW(TValue::FromOrdinal(&TypInfo::DoubleType, 1), EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(&TypInfo::StringType, 1), EInvalidCast);
  EXPECT_THROW(TValue::FromOrdinal(nullptr, 1), EInvalidCast);
}

// --- the conversion table of docs/values.md, pair by pair ---

// A value of one type: the sample values of each type that the table's rules tell apart.
struct TSample {
  TValue Value;
  // Rows of other kinds put 0 here. The number is what RuleAccepts judges and what ExpectSameValue
  // compares a numeric result with.
  long double Number;  // its value as a number, for the numeric kinds
};

// Numbers at the edges of every range and of the precision of Single and Double.
const std::vector<long double>& SampleNumbers() {
  // Neighbours on both sides of a limit make a rule show both outcomes: 16777217 is 2^24 + 1, the
  // first whole number a Single cannot hold, and 9007199254740993 is 2^53 + 1, the same for
  // Double. The list relies on a long double with at least 64 significant bits; in a plain double
  // the largest Int64 and UInt64 would already be rounded.
  static const std::vector<long double> numbers = {0,
                                                   1,
                                                   -1,
                                                   127,
                                                   128,
                                                   -128,
                                                   -129,
                                                   255,
                                                   256,
                                                   32767,
                                                   32768,
                                                   -32768,
                                                   -32769,
                                                   65535,
                                                   65536,
                                                   16777216,
                                                   16777217,
                                                   2147483647,
                                                   -2147483648.0L,
                                                   2147483648.0L,
                                                   4294967295.0L,
                                                   4294967296.0L,
                                                   9007199254740992.0L,
                                                   9007199254740993.0L,
                                                   -9007199254740993.0L,
                                                   9223372036854775807.0L,
                                                   -9223372036854775807.0L - 1,
                                                   18446744073709551615.0L};
  return numbers;
}

template <class T>
std::vector<TSample> IntegerSamples() {
  std::vector<TSample> samples;
  for (const long double n : SampleNumbers()) {
    // The range test comes before the cast, because converting a floating-point number that does
    // not fit the integer type is undefined. For ShortInt it keeps 0, 1, -1, 127 and -128 and
    // drops 128 and -129.
    if (n >= static_cast<long double>(std::numeric_limits<T>::min()) &&
        n <= static_cast<long double>(std::numeric_limits<T>::max())) {
      samples.push_back({TValue::From(static_cast<T>(n)), n});
    }
  }
  return samples;
}

// The samples of a type named in the table's header.
std::vector<TSample> SamplesOf(const std::string& type) {
  // SamplesOf runs again for every cell of the table. The statics create each object once and
  // reuse it, as nothing here frees them.
  static TestUnit::TDog* const dog = System::New<TestUnit::TDog>();
  static TestUnit::TStone* const stone = System::New<TestUnit::TStone>();
  if (type == "ShortInt") return IntegerSamples<std::int8_t>();
  if (type == "SmallInt") return IntegerSamples<std::int16_t>();
  if (type == "Integer") return IntegerSamples<std::int32_t>();
  if (type == "Int64") return IntegerSamples<std::int64_t>();
  if (type == "Byte") return IntegerSamples<std::uint8_t>();
  if (type == "Word") return IntegerSamples<std::uint16_t>();
  if (type == "Cardinal") return IntegerSamples<std::uint32_t>();
  if (type == "UInt64") return IntegerSamples<std::uint64_t>();
  if (type == "Single") {
    return {{TValue::From(0.5F), 0.5L},
            {TValue::From(16777216.0F), 16777216.0L},
            {TValue::From(3.4e38F), static_cast<long double>(3.4e38F)},
            {TValue::From(std::numeric_limits<float>::quiet_NaN()), NAN}};
  }
  if (type == "Double") {
    // Number is widened from the Double 0.1 and not written as 0.1L, which would be a different
    // number. Against Single these samples split evenly: 0.5, infinity and NaN pass, while 0.1,
    // 1e40 and 16777217 do not.
    return {{TValue::From(0.5), 0.5L},
            {TValue::From(0.1), static_cast<long double>(0.1)},
            {TValue::From(1e40), static_cast<long double>(1e40)},
            {TValue::From(16777217.0), 16777217.0L},
            {TValue::From(std::numeric_limits<double>::infinity()), INFINITY},
            {TValue::From(std::numeric_limits<double>::quiet_NaN()), NAN}};
  }
  // One character below 0x80 and one above, so that the ASCII rule both accepts and refuses. The
  // number of '\xE9' is written as 0xE9 because a signed `char` would make it negative.
  if (type == "AnsiChar") return {{TValue::From('A'), 'A'}, {TValue::From('\xE9'), 0xE9}};
  if (type == "Char") return {{TValue::From(u'A'), 'A'}, {TValue::From(u'\u20AC'), 0x20AC}};
  if (type == "Boolean") return {{TValue::From(false), 0}, {TValue::From(true), 1}};
  if (type == "String") return {{TValue::From("12"), 0}, {TValue::From(""), 0}};
  if (type == "TColor") return {{TValue::From(TestUnit::TColor::Green), 5}};
  if (type == "TAnimal") {
    // The nil is boxed as a TStone on purpose: RuleAccepts counts nil as an instance of any class,
    // whatever static type it came from.
    return {{TValue::From<TObject*>(dog), 0},
            {TValue::From<TObject*>(stone), 0},
            {TValue::From<TestUnit::TStone*>(nullptr), 0}};
  }
  if (type == "TClass") {
    return {{TValue::From(System::ClassRef<TestUnit::TPuppy>), 0},
            {TValue::From(System::ClassRef<TestUnit::TStone>), 0},
            {TValue::From(TClass{}), 0}};
  }
  ADD_FAILURE() << "no samples of " << type;
  return {};
}

// TColor and TAnimal are not in the System unit and are named directly; other names are looked up
// with the unit in front, such as "System.Integer". An unknown name gives null, which the caller
// asserts against, so a misspelt header cell stops the test.
System::PTypeInfo TypeNamedInTable(const std::string& type) {
  if (type == "TColor") return TypInfo::TypeInfo<TestUnit::TColor>();
  if (type == "TAnimal") return &TestUnit::TAnimal::ClassDefinition.Type;
  const auto found = System::Rtti::TRttiContext::Create().FindType("System." + type);
  return found ? found->Handle() : nullptr;
}

// Whether a number is exact in a floating-point type: the float rounded from it is it. Read back
// through its bits, so that the x87 unit's wider registers cannot keep more of it.
bool ExactInSingle(long double n) {
  // 16777217 rounds to 16777216 and so is not exact, while 16777216 comes back unchanged. Infinity
  // equals itself and counts as exact. A NaN would fail the comparison, so RuleAccepts deals with
  // it before calling.
  const auto rounded = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(n)));
  return static_cast<long double>(rounded) == n;
}
bool ExactInDouble(long double n) {
  const auto rounded = std::bit_cast<double>(std::bit_cast<std::uint64_t>(static_cast<double>(n)));
  return static_cast<long double>(rounded) == n;
}

// What the table's rule says of a sample converted from `from` to `to`.
bool RuleAccepts(const std::string& rule, const std::string& to, const TSample& sample) {
  if (rule == "=" || rule == "yes") return true;
  if (rule == "—") return false;
  if (rule == "fits") {
    // Both bounds are inclusive. `at` throws for a target that is not listed, so "fits" can stand
    // only in the column of an integer type.
    const std::map<std::string, std::pair<long double, long double>> limits = {
        {"ShortInt", {-128, 127}},
        {"SmallInt", {-32768, 32767}},
        {"Integer", {-2147483648.0L, 2147483647}},
        {"Int64", {-9223372036854775807.0L - 1, 9223372036854775807.0L}},
        {"Byte", {0, 255}},
        {"Word", {0, 65535}},
        {"Cardinal", {0, 4294967295.0L}},
        {"UInt64", {0, 18446744073709551615.0L}}};
    const auto& [low, high] = limits.at(to);
    return sample.Number >= low && sample.Number <= high;
  }
  if (rule == "exact") {
    if (std::isnan(sample.Number)) return true;  // a NaN stays a NaN
    return to == "Single" ? ExactInSingle(sample.Number) : ExactInDouble(sample.Number);
  }
  if (rule == "ASCII") return sample.Number < 0x80;
  if (rule == "instance") {
    // The target is not consulted: the class is fixed to TAnimal, the one class type that
    // TypeNamedInTable knows by name. Another class column would need the class taken from `to`.
    TObject* object = sample.Value.AsObject();
    return object == nullptr || object->InheritsFrom(System::ClassRef<TestUnit::TAnimal>);
  }
  ADD_FAILURE() << "no such rule: " << rule;
  return false;
}

// The value of a number, a character, a Boolean or an enumeration, as a number.
long double NumberOf(const TValue& value) {
  switch (value.Kind()) {
    case TTypeKind::tkFloat:
      return value.TypeInfo() == &TypInfo::SingleType ? value.AsType<float>()
                                                      : value.AsType<double>();
    case TTypeKind::tkInt64:
      // AsOrdinal returns an Int64 and raises for a UInt64 above its maximum, so UInt64 is read as
      // its own type. 18446744073709551615 is such a sample.
      return value.TypeInfo() == &TypInfo::UInt64Type
                 ? static_cast<long double>(value.AsType<std::uint64_t>())
                 : static_cast<long double>(value.AsOrdinal());
    default:
      return static_cast<long double>(value.AsOrdinal());
  }
}

// A converted value is the value it was converted from.
void ExpectSameValue(const TValue& converted, const TSample& sample) {
  // Classes, class references and strings are compared as text, because NumberOf would raise for
  // them. This also covers a character converted to a String: 'A' and "A" render alike.
  switch (converted.Kind()) {
    case TTypeKind::tkClass:
    case TTypeKind::tkClassRef:
    case TTypeKind::tkString:
      EXPECT_EQ(converted.ToString(), sample.Value.ToString());
      return;
    default:
      if (std::isnan(sample.Number)) {
        EXPECT_TRUE(std::isnan(NumberOf(converted)));
      } else {
        EXPECT_EQ(NumberOf(converted), sample.Number);
      }
  }
}

// The cells of the markdown table's row.
std::vector<std::string> CellsOf(const std::string& line) {
  std::vector<std::string> cells;
  // Dropping the leading bar avoids an empty first cell, and the closing bar adds none, since
  // getline finds nothing after it: "| a | b |" gives "a" and "b". The line must not be empty; the
  // callers pass only lines that begin with a bar.
  std::stringstream in(line.substr(1));
  std::string cell;
  while (std::getline(in, cell, '|')) {
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    // A cell of spaces only has no first character to trim to, and becomes an empty string instead
    // of passing npos to substr.
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return cells;
}

// Takes the documentation as the specification: for each cell, the samples of the row's type are
// converted to the column's type and the outcome is held against the cell's rule. Changing a
// conversion therefore means changing the table too, and the other way round.
TEST(TValueKindsTest, ConvertsEveryPairAsTheDocumentationsTableStates) {
  std::stringstream doc(kValuesDoc);
  std::string line;
  // The loop has no body. It stops with `line` on the header row, or at the end of the text, which
  // the next check reports.
  while (std::getline(doc, line) && line.rfind("| from \\ to |", 0) != 0) {
  }
  ASSERT_FALSE(doc.eof()) << "docs/values.md has no conversion table";
  const std::vector<std::string> header = CellsOf(line);
  std::getline(doc, line);  // the rule under the header
  std::size_t rows = 0;
  std::size_t checked = 0;
  while (std::getline(doc, line) && line.rfind('|', 0) == 0) {
    const std::vector<std::string> cells = CellsOf(line);
    ASSERT_EQ(cells.size(), header.size()) << line;
    // Counted before use, so `rows` is also the column of the row's own type: the first row meets
    // column 1, since column 0 holds the names. This needs rows and columns to list the types in
    // the same order.
    ++rows;
    const std::string& from = cells[0];
    // a type to itself: always, but for the samples of other classes that a class's row holds
    EXPECT_TRUE(cells[rows] == "=" || cells[rows] == "instance") << from << " to itself";
    for (std::size_t column = 1; column < header.size(); ++column) {
      const std::string& to = header[column];
      const System::PTypeInfo target = TypeNamedInTable(to);
      ASSERT_NE(target, nullptr) << to;
      bool accepted = false;
      bool refused = false;
      for (const TSample& sample : SamplesOf(from)) {
        SCOPED_TRACE(std::string(from)
                         .append(" ")
                         .append(sample.Value.ToString())
                         .append(" to ")
                         .append(to)
                         .append(" (")
                         .append(cells[column])
                         .append(")"));
        const bool expected = RuleAccepts(cells[column], to, sample);
        TValue out = TValue::From("untouched");
        const bool converted = sample.Value.TryCast(target, out);
        ++checked;
        EXPECT_EQ(converted, expected);
        (converted ? accepted : refused) = true;
        if (converted) {
          // the value is the same, in the target's type (an object keeps its own class)
          if (target->Kind != TTypeKind::tkClass) {
            EXPECT_EQ(out.TypeInfo(), target);
          }
          ExpectSameValue(out, sample);

          // Compared by text, which also works when the result is a NaN.
          EXPECT_EQ(sample.Value.Cast(target).ToString(), out.ToString());
        } else {
          EXPECT_EQ(out.AsString(), "untouched");
          EXPECT_THROW(sample.Value.Cast(target), EInvalidCast);
        }
      }
      // the samples show each conditional rule both ways
      const std::string& rule = cells[column];
      // Keeps the table and the samples honest. ShortInt to Integer marked "fits" would fail here,
      // since no ShortInt sample is refused; such a cell has to say "yes". Removing a sample can
      // fail this check as well, if it was the only one to show one side of a rule.
      if (rule == "fits" || rule == "exact" || rule == "ASCII" || rule == "instance") {
        EXPECT_TRUE(accepted && refused)
            << from << " to " << to << " shows " << rule << " one way only";
      }
    }
  }
  EXPECT_EQ(rows, header.size() - 1) << "a row for every column";
  // A floor on the conversions tried, so that a table cut short or read wrongly cannot pass by
  // checking almost nothing.
  EXPECT_GT(checked, 500U);
}

// --- ownership ---

TEST(TValueOwnershipTest, CopiesShareTheCharactersAndTheLastFreesThem) {
  if (!TestSupport::CountsAllocations()) GTEST_SKIP() << "this build cannot count allocations";
  const std::string text(64, 'q');  // beyond any small-string buffer
  // Both counts are taken after `text` is built, so its own block stays out of the differences
  // below.
  const std::size_t allocations = TestSupport::AllocationCount();
  const std::size_t frees = TestSupport::FreeCount();
  {
    TValue boxed = TValue::From(text);
    EXPECT_EQ(TestSupport::AllocationCount() - allocations, 1U);  // boxing: once
    std::vector<TValue> copies(10, boxed);
    TValue assigned;
    assigned = boxed;
    // The move hands over the reference of the last element, and the element is then removed.
    // Neither step may allocate or free.
    TValue moved = std::move(copies.back());
    copies.pop_back();
    EXPECT_EQ(TestSupport::AllocationCount() - allocations, 2U);  // the vector's own block
    EXPECT_EQ(moved.AsType<std::string_view>().data(), boxed.AsType<std::string_view>().data());
    boxed = TValue::From(1);  // one reference fewer; the block stays
    // clear() destroys the elements but keeps the vector's capacity, so its block is not freed
    // yet. That is why the free count below must still equal its starting value.
    copies.clear();
    assigned = TValue();
    EXPECT_EQ(TestSupport::FreeCount(), frees);  // `moved` holds the block still
    EXPECT_EQ(moved.AsType<std::string_view>(), text);
  }
  // the vector's block, and the string's with the last copy
  EXPECT_EQ(TestSupport::FreeCount() - frees, 2U);
  EXPECT_EQ(TestSupport::AllocationCount() - allocations, 2U);
  // an empty string owns no block; a self-assignment and a self-move keep the value
  const std::size_t before = TestSupport::AllocationCount();
  TValue empty = TValue::From(std::string_view());
  EXPECT_EQ(TestSupport::AllocationCount(), before);
  TValue self = TValue::From(text);
  // `self` holds the only reference to its block, so an assignment that released the old block
  // before taking the new one would go on with freed characters. The *& keeps compilers from
  // warning about the deliberate self-assignment.
  self = *&self;
  EXPECT_EQ(self.AsString(), text);
  self = std::move(*&self);
  EXPECT_EQ(self.AsString(), text);
  EXPECT_EQ(empty.AsString(), "");
}

}  // namespace
