#include <gtest/gtest.h>

#include <limits>

#include "CoolUnit.hpp"
#include "System.Rtti.hpp"

namespace {

using System::Integer;
using System::TObject;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;
using namespace System::TypInfo;

constexpr Integer kMax = std::numeric_limits<Integer>::max();
constexpr Integer kMin = std::numeric_limits<Integer>::min();

// Foo through the reflective call and through its code entry, which must agree.
TEST(CoolUnitTest, FooAddsAndWraps) {
  const auto foo =
      TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  const auto entry =
      reinterpret_cast<System::TCodeEntry<Integer, TObject*, Integer, Integer>>(foo->CodeAddress());
  TObject* cool = System::New<CoolUnit::TCoolClass>();
  struct Case {
    Integer a, b, sum;
  };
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

TEST(CoolUnitTest, FooRecordIsAsDeclared) {
  const auto foo =
      TRttiContext::Create().FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
  EXPECT_EQ(foo->MethodKind(), TMethodKind::mkFunction);
  EXPECT_EQ(foo->Visibility(), TMemberVisibility::mvPublic);
  EXPECT_EQ(foo->DispatchKind(), TDispatchKind::dkStatic);
  EXPECT_EQ(foo->CallingConvention(), TCallConv::ccReg);
  EXPECT_EQ(foo->ReturnType()->Handle(), &IntegerType);
  const auto params = foo->GetParameters();
  ASSERT_EQ(params.size(), 2U);
  EXPECT_EQ(params[0].Name(), "A");
  EXPECT_EQ(params[1].Name(), "B");
  EXPECT_EQ(params[0].ParamType()->QualifiedName(), "System.Integer");
  EXPECT_EQ(params[1].ParamType()->QualifiedName(), "System.Integer");
}

}  // namespace
