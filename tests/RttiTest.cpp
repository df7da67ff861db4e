#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.hpp"
#include "CoolUnit.hpp"
#include "TestUnit.hpp"
#include "invokebench/System.Rtti.Define.hpp"
#include "invokebench/System.Rtti.hpp"

namespace {

using System::Int64;
using System::Integer;
using System::TClass;
using System::TObject;
using System::Rtti::EInvalidCast;
using System::Rtti::EInvocationError;
using System::Rtti::ENotFound;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiInstanceType;
using System::Rtti::TRttiMethod;
using System::Rtti::TValue;

const TRttiInstanceType* TypeNamed(std::string_view name) {
  return TRttiContext::Create().FindType(name)->AsInstance();
}

template <class E>
std::string MessageOf(auto&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TEST(FindTypeTest, MatchesTheQualifiedNameExactly) {
  const TRttiContext context = TRttiContext::Create();
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"CoolUnit.TCoolClass", true},
      {"coolunit.tcoolclass", false},
      {"CoolUnit.TCOOLCLASS", false},
      {"TCoolClass", false},
      {"CoolUnit.TCoolClass ", false},
      {"CoolUnit", false},
      {"", false},
      {"System.TObject", true},
      {"System.Integer", true},
      {"TestUnit.TPuppy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto type = context.FindType(c.name);
    ASSERT_EQ(static_cast<bool>(type), c.found);
    if (c.found) {
      EXPECT_EQ(type->QualifiedName(), c.name);
    }
  }
  // an embedded NUL is part of the name, not its end; an empty view may point nowhere
  EXPECT_FALSE(context.FindType(std::string_view("CoolUnit.TCoolClass\0", 20)));
  EXPECT_FALSE(context.FindType(std::string_view()));
  // every type on record is found under its own name
  for (const System::Rtti::TRttiType* type : context.GetTypes()) {
    EXPECT_EQ(context.FindType(type->QualifiedName()).Get(), type);
  }
}

TEST(FindTypeTest, TheClassIsOnRecordWithItsFacts) {
  const TRttiInstanceType* cool = TypeNamed("CoolUnit.TCoolClass");
  EXPECT_EQ(cool->Name(), "TCoolClass");
  EXPECT_EQ(cool->DeclaringUnitName(), "CoolUnit");
  EXPECT_EQ(cool->MetaclassType(), System::ClassRef<CoolUnit::TCoolClass>);
  EXPECT_EQ(cool->BaseType(), TypeNamed("System.TObject"));
  ASSERT_EQ(cool->GetDeclaredMethods().size(), 1U);
  // a type that is not a class has no instance view
  EXPECT_THROW(TRttiContext::Create().FindType("System.Integer")->AsInstance(), EInvalidCast);
  EXPECT_FALSE(TRttiContext::Create().FindType("System.Integer")->GetMethod("Create"));
  EXPECT_EQ(sizeof(CoolUnit::TCoolClass), sizeof(TObject));
}

TEST(GetMethodTest, SearchesOwnRecordsThenAncestorsNearestFirst) {
  struct Case {
    const char* type;
    const char* name;
    const char* expectedOwner;  // nullptr: no method
    const char* expectedName;
  };
  const Case cases[] = {
      {"CoolUnit.TCoolClass", "Foo", "TCoolClass", "Foo"},
      {"CoolUnit.TCoolClass", "fOO", "TCoolClass", "Foo"},
      {"CoolUnit.TCoolClass", "Create", "TObject", "Create"},
      {"CoolUnit.TCoolClass", "CREATE", "TObject", "Create"},
      {"CoolUnit.TCoolClass", "Fo", nullptr, nullptr},
      {"CoolUnit.TCoolClass", "Foo ", nullptr, nullptr},
      {"CoolUnit.TCoolClass", "", nullptr, nullptr},
      {"CoolUnit.TCoolClass", "Speak", nullptr, nullptr},
      {"TestUnit.TAnimal", "SPEAK", "TAnimal", "Speak"},
      {"TestUnit.TDog", "Speak", "TDog", "speak"},    // own records first; first match wins
      {"TestUnit.TPuppy", "Speak", "TDog", "speak"},  // nearest ancestor first
      {"TestUnit.TPuppy", "legs", "TAnimal", "Legs"},
      {"TestUnit.TPuppy", "classtype", "TObject", "ClassType"},
      {"TestUnit.TAnimal", "Caf\xC3\xA9", "TAnimal", "Caf\xC3\xA9"},
      {"TestUnit.TAnimal", "CAF\xC3\x89", nullptr, nullptr},  // only A to Z fold
      {"TestUnit.TAnimal", "cAF\xE9", "TAnimal", "Caf\xE9"},
      {"TestUnit.TAnimal", "CAF\xC9", nullptr, nullptr},  // Latin-1's E acute folds to nothing
      {"TestUnit.TAnimal",
       "CR\xE8"
       "MEBR\xFB"
       "L\xE9"
       "E",
       "TAnimal",
       "Cr\xE8"
       "meBr\xFB"
       "l\xE9"
       "e"},
      {"TestUnit.TAnimal",
       "CR\xC8"
       "MEBR\xDB"
       "L\xC9"
       "E",
       nullptr, nullptr},
      {"TestUnit.TAnimal", "TAG_1", "TAnimal", "Tag_1"},
      {"TestUnit.TAnimal",
       "Tag\x7F"
       "1",
       nullptr, nullptr},
      {"TestUnit.TAnimal", "ECHOBOOLEAN", "TAnimal", "EchoBoolean"},  // longer than a word
      {"TestUnit.TAnimal", "echoboolean", "TAnimal", "EchoBoolean"},
      {"TestUnit.TAnimal", "EchoBooleaN ", nullptr, nullptr},
      {"TestUnit.TAnimal", "ECHOINT\x16\x14", nullptr, nullptr},  // "64" with the case bit flipped
      {"TestUnit.TAnimal", "EchoInt6", nullptr, nullptr},
      {"TestUnit.TPuppy", "ECHOINT64", "TAnimal", "EchoInt64"},
      {"TestUnit.TStone", "create", "TObject", "Create"},  // no methods of its own
      {"TestUnit.TStone", "Speak", nullptr, nullptr},
      {"TestUnit.TAnimal", "Spe@k", nullptr, nullptr},  // '@' is not 'A' - 1 folded
      {"TestUnit.TAnimal",
       "Sp\x85"
       "ak",
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    const auto method = TypeNamed(c.type)->GetMethod(c.name);
    ASSERT_EQ(static_cast<bool>(method), c.expectedOwner != nullptr);
    if (!method) continue;
    EXPECT_EQ(method->Parent()->Name(), c.expectedOwner);
    EXPECT_EQ(method->Name(), c.expectedName);
  }
}

TEST(GetMethodTest, TObjectRecordsStartWithCreate) {
  std::vector<std::string> names;
  for (const TRttiMethod* m : TypeNamed("CoolUnit.TCoolClass")->GetMethods()) {
    names.emplace_back(m->Name());
  }
  const std::vector<std::string> expected = {"Foo", "Create", "ClassType", "InheritsFrom"};
  EXPECT_EQ(names, expected);
  const auto create = TypeNamed("System.TObject")->GetMethod("Create");
  EXPECT_TRUE(create->IsConstructor());
  EXPECT_EQ(create->MethodKind(), System::TypInfo::TMethodKind::mkConstructor);
  EXPECT_TRUE(create->GetParameters().empty());
}

// A type record that no module lists.
constinit const System::TTypeInfo kUnlisted{System::TTypeKind::tkInteger, "TUnlisted", "Nowhere",
                                            nullptr};

// A name longer than a lookup keeps (71 bytes): it keeps 34 bytes of the head and 34 of the
// tail, less the halves of the two-byte sequences ("\xC3\xA9") that either cut would split.
const std::string kLongName =
    std::string(33, 'a') + "\xC3\xA9" + std::string(40, 'b') + "\xC3\xA9" + std::string(33, 'z');
const std::string kLongNameKept = std::string(33, 'a') + "..." + std::string(33, 'z');

// Using a lookup that found nothing raises ENotFound, which names what was looked up.
TEST(LookupTest, UsingAMissingRecordRaisesNotFoundNamingIt) {
  const TRttiContext context = TRttiContext::Create();
  struct Case {
    const char* name;
    std::function<System::Rtti::TLookup<const System::Rtti::TRttiType>()> type;
    std::function<System::Rtti::TLookup<const TRttiMethod>()> method;
    std::string message;
    std::string lookedUp;
  };
  const Case cases[] = {
      {"type", [&] { return context.FindType("CoolUnit.TNoSuchClass"); }, nullptr,
       "Type \"CoolUnit.TNoSuchClass\" not found", "CoolUnit.TNoSuchClass"},
      // the name outlives the text it was looked up with
      {"type named by a temporary", [&] { return context.FindType(std::string(40, 'x')); }, nullptr,
       "Type \"" + std::string(40, 'x') + "\" not found", std::string(40, 'x')},
      // a long name is kept cut in the middle, whole UTF-8 sequences on either side
      {"type named long", [&] { return context.FindType(kLongName); }, nullptr,
       "Type \"" + kLongNameKept + "\" not found", kLongNameKept},
      {"type record not on record", [&] { return context.GetType(&kUnlisted); }, nullptr,
       "Type \"Nowhere.TUnlisted\" not found", "Nowhere.TUnlisted"},
      {"method", nullptr, [] { return TypeNamed("CoolUnit.TCoolClass")->GetMethod("Bar"); },
       "Method \"Bar\" not found in CoolUnit.TCoolClass", "Bar"},
      {"method named long", nullptr,
       [] { return TypeNamed("CoolUnit.TCoolClass")->GetMethod(kLongName); },
       "Method \"" + kLongNameKept + "\" not found in CoolUnit.TCoolClass", kLongNameKept},
      {"method of a type that is not a class", nullptr,
       [&] { return context.FindType("System.Integer")->GetMethod("Foo"); },
       "Method \"Foo\" not found in System.Integer", "Foo"},
      {"no lookup at all", [] { return System::Rtti::TLookup<const System::Rtti::TRttiType>(); },
       nullptr, "Type not found", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      if (c.type) {
        const auto found = c.type();
        EXPECT_EQ(found.Get(), nullptr);
        static_cast<void>(found->Name());
      } else {
        const auto found = c.method();
        EXPECT_EQ(found.Get(), nullptr);
        static_cast<void>(found->Name());
      }
      ADD_FAILURE() << "nothing raised";
    } catch (const ENotFound& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.Name(), c.lookedUp);
    }
  }
}

// A lookup that finds nothing keeps a name of any length up to the limit whole, each byte in its
// place, whichever words the copy takes it in; one byte more and it is cut.
TEST(LookupTest, KeepsANameOfEveryLengthUpToTheLimitWhole) {
  const TRttiInstanceType* cool = TypeNamed("CoolUnit.TCoolClass");
  using TMethodLookup = System::Rtti::TLookup<const TRttiMethod>;
  for (std::size_t n = 0; n <= TMethodLookup::kNameLimit + 1; ++n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name.push_back(static_cast<char>('!' + i % 90));
    SCOPED_TRACE(n);
    const TMethodLookup found = cool->GetMethod(name);
    ASSERT_FALSE(found);
    try {
      static_cast<void>(found->Name());
      ADD_FAILURE() << "nothing raised";
    } catch (const ENotFound& e) {
      if (n <= TMethodLookup::kNameLimit) {
        EXPECT_EQ(e.Name(), name);
      } else {
        EXPECT_EQ(e.Name().size(), TMethodLookup::kNameLimit);
        EXPECT_NE(e.Name().find("..."), std::string::npos);
      }
    }
  }
}

// A name cut to be kept keeps whole UTF-8 sequences on either side of "...", and any other bytes
// as they come: the cut steps over three continuation bytes at the most.
TEST(LookupTest, KeepsTheHeadAndTailOfALongNameWhateverItsBytes) {
  const TRttiInstanceType* cool = TypeNamed("CoolUnit.TCoolClass");
  const std::string plusMinus40 = [] {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "\xB1";  // Latin-1's plus-minus sign, a lone 0x80-0xBF
    return text;
  }();
  struct Case {
    const char* name;
    std::string lookedUp;
    std::string kept;
  };
  const Case cases[] = {
      {"UTF-8, sequences whole", kLongName, kLongNameKept},
      {"a four-byte sequence across the cut",
       std::string(32, 'a') + "\xF0\x9F\x98\x80" + std::string(40, 'm') + std::string(34, 'z'),
       std::string(32, 'a') + "..." + std::string(34, 'z')},
      {"continuation bytes only", std::string(72, '\x8A'),
       std::string(31, '\x8A') + "..." + std::string(31, '\x8A')},
      {"Latin-1", "Unit." + plusMinus40 + "Middle" + plusMinus40 + ".TEnd",
       "Unit." + plusMinus40.substr(0, 26) + "..." + plusMinus40.substr(0, 26) + ".TEnd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      static_cast<void>(cool->GetMethod(c.lookedUp)->Name());
      ADD_FAILURE() << "nothing raised";
    } catch (const ENotFound& e) {
      EXPECT_EQ(e.Name(), c.kept);
    }
  }
}

// A lookup allocates nothing, found or not, however long the name it keeps for its error.
TEST(LookupTest, AllocatesNothing) {
  if (!TestSupport::CountsAllocations()) GTEST_SKIP() << "this build cannot count allocations";
  const TRttiContext context = TRttiContext::Create();
  const TRttiInstanceType* cool = TypeNamed("CoolUnit.TCoolClass");
  std::size_t found = 0;
  const std::size_t before = TestSupport::AllocationCount();
  for (const std::string_view name :
       {std::string_view("CoolUnit.TCoolClass"), std::string_view("Foo"),
        std::string_view(kLongName), std::string_view(kLongName).substr(0, 60)}) {
    found += context.FindType(name) ? 1U : 0U;
    found += cool->GetMethod(name) ? 1U : 0U;
  }
  EXPECT_EQ(TestSupport::AllocationCount() - before, 0U);
  EXPECT_EQ(found, 2U);
}

TEST(CreateTest, BuildsAnInstanceOfExactlyTheGivenClass) {
  const auto create = TypeNamed("CoolUnit.TCoolClass")->GetMethod("Create");
  for (const TClass cls : {System::ClassRef<CoolUnit::TCoolClass>, System::ClassRef<TObject>,
                           System::ClassRef<TestUnit::TPuppy>}) {
    SCOPED_TRACE(std::string(cls->ClassName()));
    const TValue made = create->Invoke(cls, {});
    TObject* instance = made.AsObject();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->ClassType(), cls);
    EXPECT_EQ(made.TypeInfo(), cls->ClassInfo());
    instance->Free();
    // the class reference may also come boxed
    TObject* boxedMade = create->Invoke(TValue::From(cls), std::span<const TValue>()).AsObject();
    EXPECT_EQ(boxedMade->ClassType(), cls);
    boxedMade->Free();
  }
}

// The fixture for Invoke: one instance of each test class, built through its class reference.
class InvokeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TObject* o : {static_cast<TObject*>(cool), static_cast<TObject*>(animal),
                       static_cast<TObject*>(dog), static_cast<TObject*>(stone)}) {
      o->Free();
    }
  }
  const TRttiMethod& Method(const char* type, const char* name) {
    return *TypeNamed(type)->GetMethod(name);
  }
  CoolUnit::TCoolClass* cool = System::New<CoolUnit::TCoolClass>();
  TestUnit::TAnimal* animal = System::New<TestUnit::TAnimal>();
  TestUnit::TDog* dog = System::New<TestUnit::TDog>();
  TestUnit::TStone* stone = System::New<TestUnit::TStone>();
};

TEST_F(InvokeTest, CallsThroughTheRecordsWithConversions) {
  const TValue i7 = TValue::From<Integer>(7);
  EXPECT_EQ(Method("CoolUnit.TCoolClass", "Foo").Invoke(cool, {i7, i7}).AsInteger(), 14);
  EXPECT_EQ(Method("TestUnit.TDog", "Fetch").Invoke(dog, {i7}).AsInteger(), 70);
  // an Int64 that fits, for an Integer parameter
  EXPECT_EQ(
      Method("TestUnit.TDog", "Fetch").Invoke(dog, {TValue::From<System::Int64>(3)}).AsInteger(),
      30);
  // Integer widened to Int64 and to Double
  EXPECT_EQ(Method("TestUnit.TAnimal", "EchoInt64").Invoke(dog, {i7}).AsInt64(), 7);
  EXPECT_EQ(Method("TestUnit.TAnimal", "EchoDouble").Invoke(dog, {i7}).AsDouble(), 7.0);
  EXPECT_TRUE(
      Method("TestUnit.TAnimal", "EchoBoolean").Invoke(dog, {TValue::From(true)}).AsBoolean());
  // a descendant for a class parameter; the result is boxed with the object's own class
  const TValue echoed =
      Method("TestUnit.TAnimal", "EchoAnimal").Invoke(dog, {TValue::From<TObject*>(dog)});
  EXPECT_EQ(echoed.AsObject(), dog);
  EXPECT_EQ(echoed.TypeInfo(), &TestUnit::TDog::ClassDefinition.Type);
  EXPECT_EQ(Method("TestUnit.TAnimal", "EchoAnimal")
                .Invoke(dog, {TValue::From<TestUnit::TStone*>(nullptr)})
                .AsObject(),
            nullptr);
  const TClass puppy = System::ClassRef<TestUnit::TPuppy>;
  EXPECT_EQ(Method("TestUnit.TAnimal", "EchoClass").Invoke(dog, {TValue::From(puppy)}).AsClass(),
            puppy);
  // inherited methods take instances of descendants
  EXPECT_EQ(Method("TestUnit.TPuppy", "Legs").Invoke(dog, {}).AsInteger(), 4);
  EXPECT_EQ(Method("CoolUnit.TCoolClass", "ClassType").Invoke(cool, {}).AsClass(),
            System::ClassRef<CoolUnit::TCoolClass>);
  EXPECT_TRUE(Method("TestUnit.TDog", "InheritsFrom")
                  .Invoke(dog, {TValue::From(System::ClassRef<TestUnit::TAnimal>)})
                  .AsBoolean());
  // a procedure runs and gives an empty result
  EXPECT_TRUE(Method("TestUnit.TAnimal", "Noop").Invoke(dog, {}).IsEmpty());
  EXPECT_EQ(dog->calls, 1);
  // each kind of result, for an instance of exactly the method's class and for a descendant's
  const Int64 wide = Int64{5} << 40;
  for (TObject* receiver : {static_cast<TObject*>(animal), static_cast<TObject*>(dog)}) {
    SCOPED_TRACE(receiver->ClassName());
    for (const bool b : {true, false}) {
      const TValue echoedBool =
          Method("TestUnit.TAnimal", "EchoBoolean").Invoke(receiver, {TValue::From(b)});
      EXPECT_EQ(echoedBool.TypeInfo(), &System::TypInfo::BooleanType);
      EXPECT_EQ(echoedBool.AsBoolean(), b);
    }
    EXPECT_EQ(Method("TestUnit.TAnimal", "Legs").Invoke(receiver, {}).AsInteger(), 4);
    EXPECT_EQ(Method("TestUnit.TAnimal", "EchoInt64")
                  .Invoke(receiver, {TValue::From<Int64>(wide)})
                  .AsInt64(),
              wide);
    EXPECT_EQ(
        Method("TestUnit.TAnimal", "EchoDouble").Invoke(receiver, {TValue::From(2.5)}).AsDouble(),
        2.5);
    EXPECT_TRUE(Method("TestUnit.TAnimal", "Noop").Invoke(receiver, {}).IsEmpty());
    EXPECT_FALSE(Method("TestUnit.TAnimal", "InheritsFrom")
                     .Invoke(receiver, {TValue::From(System::ClassRef<TestUnit::TStone>)})
                     .AsBoolean());
  }
  EXPECT_EQ(animal->calls + dog->calls, 3);
  std::vector<TValue> nine;
  for (Integer i = 1; i <= 9; ++i) nine.push_back(TValue::From(i));
  EXPECT_EQ(Method("TestUnit.TAnimal", "Sum9").Invoke(dog, nine).AsInteger(), 45);
  // the receiver may also come boxed
  EXPECT_EQ(Method("CoolUnit.TCoolClass", "Foo")
                .Invoke(TValue::From<TObject*>(cool), std::vector<TValue>{i7, i7})
                .AsInteger(),
            14);
}

// A method with a word result called on a receiver that comes boxed, or as a TInvokeTarget, takes
// the general path, not the word call: it gives what the call on the instance gives, every byte
// of the value word defined (a word invoker called as a general one returns 32 bits where 64 are
// read: the other half is whatever the register held; UndefinedBehaviorSanitizer names the call).
TEST_F(InvokeTest, AWordResultThroughTheGeneralPathIsTheWordCallsEveryByte) {
  TestUnit::TKinds* kinds = System::New<TestUnit::TKinds>();
  struct Case {
    const char* type;
    const char* method;
    TObject* receiver;
    std::vector<TValue> args;
  };
  const Case cases[] = {
      {"CoolUnit.TCoolClass", "Foo", cool, {TValue::From(-7), TValue::From(2)}},
      {"TestUnit.TDog", "Fetch", dog, {TValue::From(-3)}},
      {"TestUnit.TDog", "Fetch", dog, {TValue::From<Int64>(-300'000'000)}},  // converted
      {"TestUnit.TAnimal", "Legs", dog, {}},
      {"TestUnit.TAnimal", "EchoBoolean", animal, {TValue::From(true)}},
      {"TestUnit.TAnimal", "EchoBoolean", animal, {TValue::From(false)}},
      {"TestUnit.TAnimal", "Noop", animal, {}},
      {"TestUnit.TKinds", "Less", kinds, {TValue::From(-1), TValue::From(1)}},
  };
  using System::Rtti::detail::TValueAccess;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.method);
    const TRttiMethod& method = Method(c.type, c.method);
    const TValue direct = method.Invoke(c.receiver, c.args);
    for (const TValue& boxed : {method.Invoke(TValue::From(c.receiver), c.args),
                                method.Invoke(System::Rtti::TInvokeTarget(c.receiver), c.args)}) {
      EXPECT_EQ(boxed.TypeInfo(), direct.TypeInfo());
      EXPECT_EQ(TValueAccess::Bits(boxed), TValueAccess::Bits(direct));
      EXPECT_EQ(boxed.ToString(), direct.ToString());
    }
  }
  kinds->Free();
}

// What an error of Invoke carries, on one line: its message, the method, and what did not fit.
std::string Caught(const std::function<void()>& call) {
  const auto nameOf = [](std::string_view name) {
    return name.empty() ? std::string("none") : std::string(name);
  };
  try {
    call();
  } catch (const EInvocationError& e) {
    return e.Message() + ": " + std::string(e.MethodName()) + ", " +
           std::to_string(e.ExpectedCount()) + " expected, " + std::to_string(e.GivenCount()) +
           " given";
  } catch (const EInvalidCast& e) {
    const std::string what = e.ArgumentIndex() == EInvalidCast::kNoArgument
                                 ? "receiver"
                                 : "argument " + std::to_string(e.ArgumentIndex());
    return e.Message() + ": " + std::string(e.MethodName()) + ", " + what + ", " +
           nameOf(e.ExpectedTypeName()) + " expected, " + nameOf(e.ActualTypeName()) + " given";
  }
  return "(nothing raised)";
}

// Every check Invoke makes, one row each: what is wrong, and the error it must give with what
// it carries.
TEST_F(InvokeTest, RejectsWhatDoesNotFitAndSaysWhat) {
  const TValue one = TValue::From<Integer>(1);
  const TValue big = TValue::From<System::Int64>(Int64{1} << 32);
  TObject plain;  // built without its class reference: it has no class
  const auto& foo = Method("CoolUnit.TCoolClass", "Foo");
  const auto& create = Method("CoolUnit.TCoolClass", "Create");
  const auto& echoAnimal = Method("TestUnit.TAnimal", "EchoAnimal");
  const TClass coolClass = System::ClassRef<CoolUnit::TCoolClass>;
  const std::string count = "Parameter count mismatch: ";
  const std::string cast = "Invalid class typecast: ";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  };
  const Case cases[] = {
      {"no arguments", [&] { foo.Invoke(cool, {}); }, count + "Foo, 2 expected, 0 given"},
      {"one argument", [&] { foo.Invoke(cool, {one}); }, count + "Foo, 2 expected, 1 given"},
      {"three arguments",
       [&] {
         foo.Invoke(cool, {one, one, one});
       },
       count + "Foo, 2 expected, 3 given"},
      {"count before receiver", [&] { foo.Invoke(static_cast<TObject*>(nullptr), {one}); },
       count + "Foo, 2 expected, 1 given"},
      {"arguments to a constructor", [&] { create.Invoke(System::ClassRef<TObject>, {one}); },
       count + "Create, 0 expected, 1 given"},
      {"count before a boxed receiver of the wrong kind",
       [&] { foo.Invoke(one, std::vector<TValue>{one}); }, count + "Foo, 2 expected, 1 given"},
      // the count comes first even when the receiver is of the wrong kind
      {"class reference for a method, one argument",
       [&] { foo.Invoke(System::ClassRef<CoolUnit::TCoolClass>, {one}); },
       count + "Foo, 2 expected, 1 given"},
      {"instance for a constructor, one argument", [&] { create.Invoke(cool, {one}); },
       count + "Create, 0 expected, 1 given"},
      {"instance of another class",
       [&] {
         foo.Invoke(stone, {one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, TStone given"},
      {"instance of an ancestor", [&] { Method("TestUnit.TDog", "Fetch").Invoke(animal, {one}); },
       cast + "Fetch, receiver, TDog expected, TAnimal given"},
      {"nil instance",
       [&] {
         foo.Invoke(static_cast<TObject*>(nullptr), {one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, none given"},
      {"instance with no class",
       [&] {
         foo.Invoke(&plain, {one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, none given"},
      {"class reference for a method",
       [&] {
         foo.Invoke(coolClass, {one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, TClass given"},
      {"instance for a constructor", [&] { create.Invoke(cool, {}); },
       cast + "Create, receiver, TClass expected, TCoolClass given"},
      // the constructor is TObject's: it takes any class reference but nil
      {"nil class for a constructor", [&] { create.Invoke(TClass{}, {}); },
       cast + "Create, receiver, TObject expected, none given"},
      {"boxed Integer as receiver",
       [&] {
         foo.Invoke(one, std::vector<TValue>{one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, Integer given"},
      {"empty receiver",
       [&] {
         foo.Invoke(TValue(), std::vector<TValue>{one, one});
       },
       cast + "Foo, receiver, TCoolClass expected, none given"},
      {"empty argument",
       [&] {
         foo.Invoke(cool, {one, TValue()});
       },
       cast + "Foo, argument 1, Integer expected, none given"},
      {"Boolean argument",
       [&] {
         foo.Invoke(cool, {one, TValue::From(true)});
       },
       cast + "Foo, argument 1, Integer expected, Boolean given"},
      {"Int64 out of range",
       [&] {
         foo.Invoke(cool, {big, one});
       },
       cast + "Foo, argument 0, Integer expected, Int64 given"},
      {"Double argument",
       [&] {
         foo.Invoke(cool, {TValue::From(1.0), one});
       },
       cast + "Foo, argument 0, Integer expected, Double given"},
      {"the first argument that does not fit",
       [&] {
         foo.Invoke(cool, {big, TValue()});
       },
       cast + "Foo, argument 0, Integer expected, Int64 given"},
      {"object of another branch", [&] { echoAnimal.Invoke(dog, {TValue::From<TObject*>(stone)}); },
       cast + "EchoAnimal, argument 0, TAnimal expected, TStone given"},
      {"class reference for an object",
       [&] { echoAnimal.Invoke(dog, {TValue::From(System::ClassRef<TestUnit::TDog>)}); },
       cast + "EchoAnimal, argument 0, TAnimal expected, TClass given"},
      {"the ninth argument",
       [&] {
         std::vector<TValue> nine(9, one);
         nine[8] = TValue::From(2.5);
         Method("TestUnit.TAnimal", "Sum9").Invoke(dog, nine);
       },
       cast + "Sum9, argument 8, Integer expected, Double given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Caught(c.call), c.expected);
  }
}

// A method of each kind of value, called with its parameters' own types and with arguments that
// convert; the result in its recorded type. Every result depends on the order of the arguments.
TEST_F(InvokeTest, CallsAMethodOfEveryKindOfValue) {
  TestUnit::TKinds* kinds = System::New<TestUnit::TKinds>();
  struct Case {
    const char* method;
    std::vector<TValue> args;
    std::string type;  // of the result
    std::string result;
  };
  const std::string longText(40, 'L');
  const Case cases[] = {
      {"Int8", {TValue::From<std::int8_t>(-128), TValue::From<std::int8_t>(1)}, "ShortInt", "127"},
      {"Int8", {TValue::From<std::int8_t>(1), TValue::From<std::int8_t>(3)}, "ShortInt", "-2"},
      {"Int16", {TValue::From<std::int16_t>(5), TValue::From<std::int16_t>(7)}, "SmallInt", "-2"},
      {"Int64Sub",
       {TValue::From<Int64>(1), TValue::From<Int64>(Int64{1} << 40)},
       "Int64",
       "-1099511627775"},
      {"UInt8", {TValue::From<std::uint8_t>(1), TValue::From<std::uint8_t>(2)}, "Byte", "255"},
      {"UInt16", {TValue::From<std::uint16_t>(0), TValue::From<std::uint16_t>(1)}, "Word", "65535"},
      {"UInt32", {TValue::From(10U), TValue::From(3U)}, "Cardinal", "7"},
      {"UInt64",
       {TValue::From<std::uint64_t>(0), TValue::From<std::uint64_t>(1)},
       "UInt64",
       "18446744073709551615"},
      {"Long",
       {TValue::From(1L), TValue::From(10LL), TValue::From(100UL)},
       sizeof(long) == 8 ? "Int64" : "Integer",
       "123"},
      {"Single", {TValue::From(1.5F), TValue::From(0.25F)}, "Single", "1"},
      {"DoubleSub", {TValue::From(1.0), TValue::From(0.125)}, "Double", "0.75"},
      {"NextChar", {TValue::From('a'), TValue::From(false)}, "AnsiChar", "b"},
      {"NextChar", {TValue::From('a'), TValue::From(true)}, "AnsiChar", "`"},
      {"NextUnit", {TValue::From(u'\u00E9'), TValue::From(false)}, "Char", "\xC3\xAA"},
      {"Less", {TValue::From(1), TValue::From(2)}, "Boolean", "True"},
      {"Less", {TValue::From(2), TValue::From(1)}, "Boolean", "False"},
      {"Join",
       {TValue::From("a"), TValue::From(std::string("b")), TValue::From(longText)},
       "String",
       "a/b/" + longText},
      {"Join", {TValue::From(""), TValue::From(""), TValue::From("")}, "String", "//"},
      {"Tail", {TValue::From("reflection"), TValue::From(7)}, "String", "ion"},
      {"NextColor", {TValue::From(TestUnit::TColor::Green)}, "TColor", "Blue"},
      {"Grow", {TValue::From(TestUnit::szSmall), TValue::From(2)}, "TSize", "szLarge"},
      {"Mix",
       {TValue::From<std::int8_t>(1), TValue::From<std::uint16_t>(2), TValue::From(3.0F),
        TValue::From<Int64>(4)},
       "Double",
       "4321"},
      // arguments that convert to their parameters' types
      {"Int64Sub", {TValue::From(7), TValue::From<std::uint8_t>(9)}, "Int64", "-2"},
      {"Int8", {TValue::From(100), TValue::From<Int64>(-27)}, "ShortInt", "127"},
      {"DoubleSub", {TValue::From(3), TValue::From(0.5F)}, "Double", "2"},
      {"Mix",
       {TValue::From(1), TValue::From<std::uint8_t>(2), TValue::From<std::int16_t>(3),
        TValue::From(4)},
       "Double",
       "4321"},
      {"NextUnit", {TValue::From('A'), TValue::From(false)}, "Char", "B"},
      {"UInt64", {TValue::From(5U), TValue::From(2)}, "UInt64", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " -> " + c.result);
    const TValue result = Method("TestUnit.TKinds", c.method).Invoke(kinds, c.args);
    ASSERT_NE(result.TypeInfo(), nullptr);
    EXPECT_EQ(result.TypeInfo()->Name, c.type);
    EXPECT_EQ(result.ToString(), c.result);
  }
  kinds->Free();
}

TEST_F(InvokeTest, VarParametersSetTheirArguments) {
  TestUnit::TKinds* kinds = System::New<TestUnit::TKinds>();
  TValue pair[2] = {TValue::From(1), TValue::From(2)};
  EXPECT_TRUE(Method("TestUnit.TKinds", "Swap").Invoke(kinds, pair).IsEmpty());
  EXPECT_EQ(pair[0].AsInteger(), 2);
  EXPECT_EQ(pair[1].AsInteger(), 1);
  // converted in, set back as the parameter's type: the Byte argument comes back an Int64
  std::vector<TValue> args = {TValue::From("ab"), TValue::From(std::string_view("cde")),
                              TValue::From<std::uint8_t>(0)};
  EXPECT_EQ(Method("TestUnit.TKinds", "Append").Invoke(kinds, args).AsInteger(), 3);
  EXPECT_EQ(args[0].AsString(), "abcde");
  EXPECT_EQ(args[1].AsString(), "cde");  // by value: untouched
  EXPECT_EQ(args[2].TypeInfo(), &System::TypInfo::Int64Type);
  EXPECT_EQ(args[2].AsInt64(), 5);
  // a list the call cannot write to
  EXPECT_EQ(Caught([&] {
              Method("TestUnit.TKinds", "Swap").Invoke(kinds, {TValue::From(1), TValue::From(2)});
            }),
            "Var parameter needs a writable argument: Swap, 2 expected, 2 given");
  const TValue frozen[2] = {TValue::From(1), TValue::From(2)};
  EXPECT_THROW(Method("TestUnit.TKinds", "Swap").Invoke(kinds, frozen), EInvocationError);
  EXPECT_EQ(frozen[0].AsInteger(), 1);
  // an argument that does not convert leaves every argument as it was
  TValue wrong[2] = {TValue::From(1), TValue::From("2")};
  EXPECT_EQ(Caught([&] { Method("TestUnit.TKinds", "Swap").Invoke(kinds, wrong); }),
            "Invalid class typecast: Swap, argument 1, Integer expected, String given");
  EXPECT_EQ(wrong[0].AsInteger(), 1);
  // the parameters say how each is passed
  const auto parameters = Method("TestUnit.TKinds", "Append").GetParameters();
  ASSERT_EQ(parameters.size(), 3U);
  EXPECT_EQ(parameters[0].Flags(), System::TParamFlags::pfVar);
  EXPECT_EQ(parameters[1].Flags(), System::TParamFlags::pfNone);
  EXPECT_EQ(Method("TestUnit.TKinds", "Join").GetParameters()[1].Flags(),
            System::TParamFlags::pfConst);
  kinds->Free();
}

TEST_F(InvokeTest, RejectsValuesOfOtherKindsAndSaysWhat) {
  TestUnit::TKinds* kinds = System::New<TestUnit::TKinds>();
  const std::string cast = "Invalid class typecast: ";
  struct Case {
    const char* method;
    std::vector<TValue> args;
    std::string expected;
  };
  const Case cases[] = {
      {"Int8",
       {TValue::From(128), TValue::From(0)},
       cast + "Int8, argument 0, ShortInt expected, Integer given"},
      {"UInt8",
       {TValue::From(1), TValue::From(-1)},
       cast + "UInt8, argument 1, Byte expected, Integer given"},
      {"UInt64",
       {TValue::From(-1), TValue::From(0)},
       cast + "UInt64, argument 0, UInt64 expected, Integer given"},
      {"Single",
       {TValue::From(0.1), TValue::From(0.0F)},
       cast + "Single, argument 0, Single expected, Double given"},
      {"Single",
       {TValue::From(16777217), TValue::From(0.0F)},
       cast + "Single, argument 0, Single expected, Integer given"},
      {"Int16",
       {TValue::From(1.0), TValue::From(1)},
       cast + "Int16, argument 0, SmallInt expected, Double given"},
      {"Join",
       {TValue::From(1), TValue::From(""), TValue::From("")},
       cast + "Join, argument 0, String expected, Integer given"},
      {"Tail",
       {TValue::From("x"), TValue::From("1")},
       cast + "Tail, argument 1, Integer expected, String given"},
      {"NextColor",
       {TValue::From(5)},
       cast + "NextColor, argument 0, TColor expected, Integer given"},
      {"NextColor",
       {TValue::From(TestUnit::szSmall)},
       cast + "NextColor, argument 0, TColor expected, TSize given"},
      {"Less",
       {TValue::From(true), TValue::From(1)},
       cast + "Less, argument 0, Integer expected, Boolean given"},
      {"NextChar",
       {TValue::From(u'a'), TValue::From(false)},
       cast + "NextChar, argument 0, AnsiChar expected, Char given"},
      {"NextUnit",
       {TValue::From('\xE9'), TValue::From(false)},
       cast + "NextUnit, argument 0, Char expected, AnsiChar given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Caught([&] { Method("TestUnit.TKinds", c.method).Invoke(kinds, c.args); }),
              c.expected);
  }
  kinds->Free();
}

// A String argument's block outlives the call that was given it, when the method keeps a copy;
// the call allocates only what the method itself does and the result's boxing.
TEST_F(InvokeTest, StringsThroughACallAllocateOnlyWhatTheyMust) {
  TestUnit::TKinds* kinds = System::New<TestUnit::TKinds>();
  const auto& tail = Method("TestUnit.TKinds", "Tail");
  const TValue args[2] = {TValue::From(std::string(64, 'x') + "end"), TValue::From(64)};
  const std::size_t before = TestSupport::AllocationCount();
  const TValue result = tail.Invoke(kinds, args);  // a view in, a view out
  if (TestSupport::CountsAllocations()) {
    EXPECT_EQ(TestSupport::AllocationCount() - before, 1U);  // the result's block
  }
  EXPECT_EQ(result.AsString(), "end");
  {
    const TValue kept[1] = {TValue::From(std::string(50, 'k'))};
    Method("TestUnit.TKinds", "Keep").Invoke(kinds, kept);
  }
  EXPECT_EQ(kinds->kept, std::string(50, 'k'));
  kinds->Free();
}

TEST_F(InvokeTest, AllocatesNothing) {
  if (!TestSupport::CountsAllocations()) GTEST_SKIP() << "this build cannot count allocations";
  const auto& foo = Method("CoolUnit.TCoolClass", "Foo");
  const auto& echo = Method("TestUnit.TAnimal", "EchoInt64");
  TValue args[2];
  Int64 sum = 0;
  const std::size_t before = TestSupport::AllocationCount();
  for (Integer i = 1; i <= 100'000; ++i) {
    args[0] = TValue::From<Integer>(i);
    args[1] = TValue::From<Integer>(i + 1);
    sum += foo.Invoke(cool, args).AsInteger();
    // the conversion path too: an Integer for an Int64 parameter
    sum += echo.Invoke(dog, std::span<const TValue>(args, 1)).AsInt64();
  }
  EXPECT_EQ(TestSupport::AllocationCount() - before, 0U);
  EXPECT_NE(sum, 0);
}

TEST_F(InvokeTest, CodeAddressIsTheEntryThatInvokeCalls) {
  using TFooEntry = System::TCodeEntry<Integer, TObject*, Integer, Integer>;
  const auto& foo = Method("CoolUnit.TCoolClass", "Foo");
  const auto entry = reinterpret_cast<TFooEntry>(foo.CodeAddress());
  EXPECT_EQ(entry(cool, 40, 2), 42);
  EXPECT_EQ(*static_cast<const TFooEntry*>(foo.Handle()->Code), entry);
}

}  // namespace

namespace {

RTL_REGISTER Integer Subtract(TObject* /*self*/, Integer a, Integer b) { return a - b; }

// Which invoker a record holds. One word invoker serves every method of a signature; only where
// the receiver and the arguments fill the register convention's registers (32-bit x86) has each
// method one of its own. Results that are not a word take the general invoker alone.
TEST(RecordsTest, WordInvokersAreSharedBySignatureWhereTheRegistersLeaveRoom) {
  const auto record = [](const char* type, const char* name) {
    return TypeNamed(type)->GetMethod(name)->Handle();
  };
  // Integer (), twice on one class and once on a descendant
  const auto* speak = record("TestUnit.TAnimal", "Speak");
  ASSERT_NE(speak->WordInvoker, nullptr);
  EXPECT_EQ(record("TestUnit.TAnimal", "Legs")->WordInvoker, speak->WordInvoker);
  EXPECT_EQ(record("TestUnit.TDog", "speak")->WordInvoker, speak->WordInvoker);
  // Integer (Integer, Integer): Foo's and another function's
  constexpr System::TypInfo::TMethodRecord subtract = [] {
    std::string_view params;
    return System::Rtti::MethodFunction<&Subtract>("Subtract", "A, B")
        .Maker.Make<CoolUnit::TCoolClass>({}, params);
  }();
  const auto* foo = record("CoolUnit.TCoolClass", "Foo");
  ASSERT_NE(foo->WordInvoker, nullptr);
  EXPECT_EQ(subtract.WordInvoker == foo->WordInvoker, System::kRegisterArgumentWords == 0);
  EXPECT_EQ(record("TestUnit.TAnimal", "EchoInt64")->WordInvoker, nullptr);
  EXPECT_EQ(record("TestUnit.TAnimal", "EchoAnimal")->WordInvoker, nullptr);
  EXPECT_EQ(record("CoolUnit.TCoolClass", "Create")->WordInvoker, nullptr);
}

}  // namespace
