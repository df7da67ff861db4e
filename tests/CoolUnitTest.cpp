/*
 * Checks that TCoolClass::Foo gives the same sums through its reflective record and through its
 * raw code entry, and that the record describes it as declared. The static assertions settle at
 * compile time which function type an entry has, and the direct calls in the tests rest on that
 * type. Each test looks the method up afresh by the qualified class name; those that call Foo
 * build one object with New and release it with Free after the last call.
 */
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

#include "CoolUnit.hpp"
#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/System.Rtti.hpp"

namespace {

using System::Integer;
using System::TObject;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;
using namespace System::TypInfo;

constexpr Integer kMax = std::numeric_limits<Integer>::max();
constexpr Integer kMin = std::numeric_limits<Integer>::min();

// The record's calling convention is the code entry's: the register convention, which on 32-bit
// x86 is regparm(3), a type of its own, and elsewhere the C++ ABI's plain function convention.
using TFooEntry = System::TCodeEntry<Integer, TObject*, Integer, Integer>;
using TPlainFooEntry = Integer (*)(TObject*, Integer, Integer);
#if defined(__i386__)
static_assert(!std::is_same_v<TFooEntry, TPlainFooEntry>,
              "32-bit x86: code entries pass their first three arguments in registers");
#else
static_assert(std::is_same_v<TFooEntry, TPlainFooEntry>,
              "elsewhere the C++ ABI's convention passes them in registers already");
#endif
static_assert(std::is_same_v<decltype(System::Rtti::detail::TMethodEntryOf<
                                      &CoolUnit::TCoolClass::Foo, CoolUnit::TCoolClass>::Entry),
                             const TFooEntry>,
              "Foo's code entry has the register convention");
// Holds when TFunctionTraits<F> names a TResult. A type without one makes the concept false
// instead of stopping the build, which is what lets a rejection be asserted.
template <class F>
concept AcceptedAsEntry = requires {
  typename System::Rtti::detail::TFunctionTraits<F>::TResult;
};
static_assert(AcceptedAsEntry<TFooEntry>);
// Where both types are one, the plain function has to be accepted, so the rejection is demanded
// only where they differ.
static_assert(std::is_same_v<TFooEntry, TPlainFooEntry> || !AcceptedAsEntry<TPlainFooEntry>,
              "a function of another convention cannot be put on record as an entry");

// Foo through the reflective call and through its code entry, which must agree.
TEST(CoolUnitTest, FooAddsAndWraps) {
  const auto foo =
      TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  // The cast must name the entry's exact type: a call through a function type of another
  // convention is undefined. The object goes first, as an ordinary argument.
  const auto entry = reinterpret_cast<TFooEntry>(foo->CodeAddress());
  TObject* cool = System::New<CoolUnit::TCoolClass>();
  struct Case {
    Integer a, b, sum;
  };
  // kMax + kMax is 2^32 - 2, which read back as a signed 32-bit value is -2; kMin + -1 passes the
  // lower end and comes out as kMax.
  const Case cases[] = {
      {1, 2, 3}, {1000000, 1000001, 2000001}, {kMax, 1, kMin}, {kMin, -1, kMax}, {kMax, kMax, -2},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    const TValue result = foo->Invoke(cool, {TValue::From(c.a), TValue::From(c.b)});
    EXPECT_EQ(result.TypeInfo(), foo->ReturnType()->Handle());  // boxed as the recorded type
    EXPECT_EQ(result.AsInteger(), c.sum);
    EXPECT_EQ(entry(cool, c.a, c.b), c.sum);
  }
  cool->Free();
}

TEST(CoolUnitTest, TheEntryHasTheRecordedConvention) {
  const auto foo =
      TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  EXPECT_EQ(foo->CallingConvention(), TCallConv::ccReg);
  // the record keeps the entry as that type, and calling it so gives Foo's results
  const TFooEntry recorded = *static_cast<const TFooEntry*>(foo->Handle()->Code);
  EXPECT_EQ(reinterpret_cast<System::CodePointer>(recorded), foo->CodeAddress());
  TObject* cool = System::New<CoolUnit::TCoolClass>();
  EXPECT_EQ(recorded(cool, 40, 2), 42);
  EXPECT_EQ(recorded(cool, -7, 7), 0);
  cool->Free();
}

TEST(CoolUnitTest, FooRecordIsAsDeclared) {
  const auto foo =
      TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  EXPECT_EQ(foo->MethodKind(), TMethodKind::mkFunction);
  EXPECT_EQ(foo->Visibility(), TMemberVisibility::mvPublic);
  EXPECT_EQ(foo->DispatchKind(), TDispatchKind::dkStatic);
  // Compared by address: the return type has to be the one IntegerType record, not an equal
  // description.
  EXPECT_EQ(foo->ReturnType()->Handle(), &IntegerType);
  const auto params = foo->GetParameters();
  // Stops the test here on a wrong count, since the indexing below would run past the end.
  ASSERT_EQ(params.size(), 2U);
  EXPECT_EQ(params[0].Name(), "A");
  EXPECT_EQ(params[1].Name(), "B");
  EXPECT_EQ(params[0].ParamType()->QualifiedName(), "System.Integer");
  EXPECT_EQ(params[1].ParamType()->QualifiedName(), "System.Integer");
}

}  // namespace
