// Members beyond methods and what each kind of member does on record: fields, properties, class
// methods, constructors with arguments, overloads, virtual and const methods, records, metadata.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AllocationCounter.hpp"
#include "TestUnit.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"

namespace {

using System::Integer;
using System::New;
using System::Rtti::EInvalidCast;
using System::Rtti::EInvocationError;
using System::Rtti::ENotFound;
using System::Rtti::EPropertyError;
using System::Rtti::TRttiContext;
using System::Rtti::TRttiType;
using System::Rtti::TValue;
using TestUnit::TCircle;
using TestUnit::TLabel;
using TestUnit::TPoint;
using TestUnit::TShape;
using TestUnit::TSquare;

// The name must be that of a type on record, as the result is dereferenced unchecked. Callers keep
// the reference after the temporary context is gone, so they rely on the type description
// outliving it.
const TRttiType& TypeNamed(std::string_view name) { return *TRttiContext::Create().FindType(name); }
const TRttiType& Shape() { return TypeNamed("TestUnit.TShape"); }

// Instances built through their classes, freed at the end of the test.
class MembersTest : public ::testing::Test {
 protected:
  // The pointer is kept as a TObject*, so T must descend from TObject. A test must not call Free
  // on what it gets from here, because TearDown does; objects that come out of a reflective
  // constructor are not in the list and the test frees those itself.
  template <class T, class... A>
  T* Make(A... args) {
    T* instance = New<T>(args...);
    built_.push_back(instance);
    return instance;
  }
  // Runs also when an ASSERT has left the test body early, so the instances are released then too.
  void TearDown() override {
    for (System::TObject* instance : built_) instance->Free();
  }

 private:
  std::vector<System::TObject*> built_;
};

// The message of the error that `call` raises, which must be of type E.
template <class E>
std::string MessageOf(const std::function<void()>& call) {
  // Only an E or a descendant of it is caught; an error of another type passes through and fails
  // the test. When nothing is raised, the failure is recorded and an empty string gives the caller
  // something to compare.
  try {
    call();
  } catch (const E& error) {
    return error.Message();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

// --- fields ---

TEST_F(MembersTest, FieldsReadAndWriteTheirInstancesAndClasses) {
  TShape* shape = Make<TShape>(3, 4);
  TSquare* squareShape = Make<TSquare>(5, 5);
  shape->Name = "first";
  const TRttiType& square = TypeNamed("TestUnit.TSquare");
  struct Case {
    const TRttiType* type;
    const char* field;
    // An instance or a class reference: the Made rows below use one of each for the same class
    // field.
    System::Rtti::TInvokeTarget target;
    TValue written;  // empty: only read
    std::string expected;
  };
  // The rows run in order and build on each other: "first" is read before "second" replaces it,
  // and the "square" written in the third row is what the inherited lookup reads in the fifth. The
  // expected text for Made is taken while the table is built, before the last row changes it to
  // 41.
  const Case cases[] = {
      {&Shape(), "Name", shape, {}, "first"},
      {&Shape(), "NAME", shape, TValue::From("second"), "second"},        // letter case ignored
      {&Shape(), "Name", squareShape, TValue::From("square"), "square"},  // a descendant's
      {&square, "Squared", squareShape, {}, "True"},                      // a descendant's own
      {&square, "Name", squareShape, {}, "square"},                       // inherited
      {&Shape(), "Version", shape, {}, "1"},                              // a const field, read
      {&Shape(), "Origin", shape, TValue::From(TPoint{7, 8}), "(X: 7; Y: 8)"},
      {&Shape(), "Label", shape, TValue::From(TLabel{"tag", 2}), "(Text: tag; Size: 2)"},
      {&Shape(), "Made", System::ClassRef<TSquare>, {}, std::to_string(TShape::Made)},  // class
      {&Shape(), "Made", shape, TValue::From(std::uint8_t{41}), "41"},                  // converted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const auto* field = c.type->GetField(c.field).Get();
    ASSERT_NE(field, nullptr);
    // The write comes before the read, so a row that writes expects the value as the field holds
    // it after conversion.
    if (!c.written.IsEmpty()) field->SetValue(c.target, c.written);
    EXPECT_EQ(field->GetValue(c.target).ToString(), c.expected);
  }
  // Looks at the C++ members directly, since reading back through the same field object would not
  // show that the write reached the real instance.
  EXPECT_EQ(shape->Name, "second");
  EXPECT_EQ(squareShape->Name, "square");
  EXPECT_EQ(shape->Origin.Y, 8);
  // Made belongs to the class, so a write given an instance changed the one shared value, and it
  // stays changed after this test. A later test has to read the current value first instead of
  // expecting a fixed one.
  EXPECT_EQ(TShape::Made, 41);
  EXPECT_TRUE(Shape().GetField("Made")->IsClassField());
  EXPECT_FALSE(Shape().GetField("Name")->IsClassField());
  EXPECT_EQ(Shape().GetField("Origin")->FieldType()->QualifiedName(), "TestUnit.TPoint");
}

TEST_F(MembersTest, FieldsAndPropertiesRefuseWhatDoesNotFit) {
  TShape* shape = Make<TShape>(3, 4);
  // Points to the same object as shape. Only the pointer's type is const, so the refusals below
  // depend on how the receiver is passed and not on the object.
  const System::TObject* constShape = shape;
  const System::Rtti::TRttiField* name = Shape().GetField("Name").Get();
  const System::Rtti::TRttiProperty* width = Shape().GetProperty("Width").Get();
  System::TObject* stone = Make<TestUnit::TStone>();
  // the receiver first: another class, nil, a class reference for an instance field
  EXPECT_THROW(name->GetValue(stone), EInvalidCast);
  // Reading needs a real instance: nil is refused with an error and never gives an empty value.
  EXPECT_THROW(name->GetValue(nullptr), EInvalidCast);
  EXPECT_THROW(name->GetValue(System::ClassRef<TShape>), EInvalidCast);
  EXPECT_THROW(name->GetValue(TValue::From(TPoint{})), EInvalidCast);
  EXPECT_THROW(Shape().GetField("Made")->GetValue(System::ClassRef<TestUnit::TStone>),
               EInvalidCast);
  // then whether it can be written, and on a const instance
  EXPECT_EQ(MessageOf<EPropertyError>(
                [&] { Shape().GetField("Version")->SetValue(shape, TValue::From(2)); }),
            "\"Version\" of TestUnit.TShape cannot be written");
  EXPECT_EQ(MessageOf<EPropertyError>(
                [&] { Shape().GetProperty("AreaOf")->SetValue(shape, TValue::From(2)); }),
            "\"AreaOf\" of TestUnit.TShape cannot be written");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { Shape().GetProperty("Wide")->GetValue(shape); }),
            "\"Wide\" of TestUnit.TShape cannot be read");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { name->SetValue(constShape, TValue::From("x")); }),
            "\"Name\" of TestUnit.TShape changes its instance, which is const");
  // The empty text shows also that the refused write of "x" just above stored nothing.
  EXPECT_EQ(name->GetValue(constShape).AsString(), "");   // reading a field leaves it as it was
  EXPECT_EQ(width->GetValue(constShape).AsInteger(), 3);  // so does a const reader
  // Height can be read through an ordinary pointer but not through this one, unlike Width: a
  // reader that is not const may change its instance, so even reading is refused.
  EXPECT_THROW(Shape().GetProperty("Height")->GetValue(constShape), EPropertyError);
  // then the value, converted where it can be
  try {
    // Caught by hand because the error's details are checked too. It names the property as its
    // MethodName, along with the type wanted and the type given.
    width->SetValue(shape, TValue::From("wide"));
    ADD_FAILURE() << "a String set an Integer property";
  } catch (const EInvalidCast& error) {
    EXPECT_EQ(error.ExpectedTypeName(), "Integer");
    EXPECT_EQ(error.ActualTypeName(), "String");
    EXPECT_EQ(error.MethodName(), "Width");
  }
  // An std::int16_t converts to Integer, so 9 is accepted where the String was not.
  width->SetValue(shape, TValue::From(std::int16_t{9}));
  EXPECT_EQ(shape->GetWidth(), 9);
}

TEST(LookupTest, FieldsAndPropertiesAreFoundAsMethodsAre) {
  const TRttiType& square = TypeNamed("TestUnit.TSquare");
  // Parent is the class that declares the member, not the one asked, which is how an inherited
  // member can be told from an own one.
  EXPECT_EQ(square.GetField("name")->Parent()->Name(), "TShape");  // inherited
  EXPECT_EQ(square.GetProperty("WIDTH")->Parent()->Name(), "TShape");
  std::vector<std::string_view> fields;
  for (const auto* field : square.GetFields()) fields.push_back(field->Name());
  // The order is part of the check: Squared, the class's own, comes first and the inherited fields
  // follow.
  EXPECT_EQ(fields, (std::vector<std::string_view>{"Squared", "Made", "Version", "Name", "Origin",
                                                   "Label"}));
  EXPECT_EQ(square.GetProperties().size(), 5U);
  EXPECT_EQ(TypeNamed("TestUnit.TPoint").GetFields().size(), 2U);
  // A failed lookup is not an error by itself: it gives a result that tests false, also for a type
  // without members such as Integer. The error comes when that result is used, as the calls of
  // Name below do.
  EXPECT_FALSE(TypeNamed("TestUnit.TStone").GetField("Name"));
  EXPECT_FALSE(TypeNamed("System.Integer").GetProperty("Width"));
  // The message names the type that was asked, TSquare, although the search went through its
  // ancestors as well.
  EXPECT_EQ(MessageOf<ENotFound>([&] { static_cast<void>(square.GetField("Nope")->Name()); }),
            "Field \"Nope\" not found in TestUnit.TSquare");
  EXPECT_EQ(MessageOf<ENotFound>([&] { static_cast<void>(square.GetProperty("Nope")->Name()); }),
            "Property \"Nope\" not found in TestUnit.TSquare");
}

// --- properties ---

TEST_F(MembersTest, PropertiesGoThroughTheirReadersAndWriters) {
  TShape* shape = Make<TShape>(3, 4);
  const TRttiType& type = Shape();
  type.GetProperty("Width")->SetValue(shape, TValue::From(6));
  EXPECT_EQ(shape->GetWidth(), 6);
  // Width is now 6 and the height is still 4, so the reader gives 24; a value kept from
  // construction would be 12.
  EXPECT_EQ(type.GetProperty("AreaOf")->GetValue(shape).AsInteger(), 24);
  type.GetProperty("Title")->SetValue(shape, TValue::From("titled"));  // written through SetName
  EXPECT_EQ(shape->Name, "titled");
  EXPECT_EQ(type.GetProperty("Title")->GetValue(shape).AsString(), "titled");  // read from a field
  // Wide has no reader, so its effect is looked at through GetWidth, which shows that it sets the
  // same width as the Width property.
  type.GetProperty("Wide")->SetValue(shape, TValue::From(2));
  EXPECT_EQ(shape->GetWidth(), 2);
  struct Case {
    const char* name;
    bool readable;
    bool writable;
  };
  // Title and Wide show that reader and writer are recorded independently: a property may have
  // both or just one of them, and each flag is checked on its own.
  for (const Case& c :
       {Case{"Width", true, true}, Case{"Height", true, false}, Case{"AreaOf", true, false},
        Case{"Title", true, true}, Case{"Wide", false, true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(type.GetProperty(c.name)->IsReadable(), c.readable);
    EXPECT_EQ(type.GetProperty(c.name)->IsWritable(), c.writable);
  }
  EXPECT_EQ(type.GetProperty("Width")->PropertyType()->Name(), "Integer");
}

// --- methods: class methods, constructors, overloads, virtual and const ones ---

TEST_F(MembersTest, ClassMethodsTakeAClassOrAnInstanceAndGetNeither) {
  // A class method needs only a class. A class reference gives it directly and an instance gives
  // its own, so both forms of receiver are tried with the same argument.
  const auto* sides = Shape().GetMethod("Sides").Get();
  EXPECT_TRUE(sides->IsClassMethod());
  EXPECT_EQ(sides->MethodKind(), System::TMethodKind::mkClassFunction);
  EXPECT_EQ(Shape().GetMethod("Reset")->MethodKind(), System::TMethodKind::mkClassProcedure);
  EXPECT_FALSE(Shape().GetMethod("Area")->IsClassMethod());
  TValue five[] = {TValue::From(5)};
  EXPECT_EQ(sides->Invoke(System::ClassRef<TShape>, five).AsInteger(), 5);
  // A descendant's class reference is accepted for a method recorded in TShape.
  EXPECT_EQ(sides->Invoke(System::ClassRef<TCircle>, five).AsInteger(), 5);
  EXPECT_EQ(sides->Invoke(Make<TSquare>(1, 1), five).AsInteger(), 5);  // its class is used
  EXPECT_EQ(
      sides->Invoke(static_cast<const System::TObject*>(Make<TSquare>(1, 1)), five).AsInteger(), 5);
  // The cast makes this a nil instance. It has no class to take, so it is refused even though the
  // method would never touch the instance.
  EXPECT_THROW(sides->Invoke(static_cast<System::TObject*>(nullptr), five), EInvalidCast);
  EXPECT_THROW(sides->Invoke(System::ClassRef<TestUnit::TStone>, five), EInvalidCast);
  EXPECT_THROW(sides->Invoke(Make<TestUnit::TStone>(), five), EInvalidCast);
}

TEST_F(MembersTest, ConstructorsBuildExactlyTheClassAsked) {
  // The arguments pick the overload: TShape has a Create of a String as well, and this list
  // selects the one of two Integers.
  const auto* create = Shape().GetMethod("Create", {TValue::From(2), TValue::From(3)}).Get();
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->IsConstructor());
  EXPECT_EQ(create->Parent()->Name(), "TShape");
  // Invokes TShape's record for whatever class is asked and checks that exactly that class comes
  // out. The caller owns the object and has to free it.
  const auto built = [&](System::TClass cls) {
    TValue args[] = {TValue::From(2), TValue::From(3)};
    System::TObject* object = create->Invoke(cls, args).AsObject();
    EXPECT_EQ(object->ClassType(), cls);
    return object;
  };
  auto* shape = static_cast<TShape*>(built(System::ClassRef<TShape>));
  EXPECT_EQ(shape->Area(), 6);
  shape->Free();
  // a descendant with a constructor of its own of that name and those parameters: built by it
  auto* square = static_cast<TSquare*>(built(System::ClassRef<TSquare>));
  EXPECT_TRUE(square->squared);
  square->Free();
  // one without: an error that says so, nothing built
  const Integer made = TShape::Made;
  // TCircle is built from a single argument elsewhere in these tests, so it has nothing that takes
  // two. The inherited constructor is not used in its place, as it would build only the TShape
  // part.
  EXPECT_EQ(MessageOf<EInvocationError>([&] {
              TValue args[] = {TValue::From(2), TValue::From(3)};
              create->Invoke(System::ClassRef<TCircle>, args);
            }),
            "TestUnit.TCircle has no constructor \"Create\" of these parameters of its own");
  EXPECT_EQ(TShape::Made, made);
  EXPECT_THROW(
      create->Invoke(System::ClassRef<TestUnit::TStone>, {TValue::From(2), TValue::From(3)}),
      EInvalidCast);
  // An instance will not do as the receiver of a constructor, while a class method accepts one and
  // uses its class.
  EXPECT_THROW(create->Invoke(Make<TShape>(1, 1), {TValue::From(2), TValue::From(3)}),
               EInvalidCast);
  // the one of a String
  auto* named = static_cast<TShape*>(Shape()
                                         .GetMethod("Create", {TValue::From("named")})
                                         ->Invoke(System::ClassRef<TShape>, {TValue::From("named")})
                                         .AsObject());
  EXPECT_EQ(named->Name, "named");
  named->Free();
}

TEST_F(MembersTest, CreateWithoutArgumentsIsTObjectsWhereTheClassAllowsIt) {
  // TShape's own constructors take arguments: Create of none is TObject's, which cannot build it
  const auto* create = Shape().GetMethod("Create", {}).Get();
  ASSERT_NE(create, nullptr);
  // With an empty argument list the search passes over TShape's own constructors and ends at the
  // one recorded for TObject.
  EXPECT_EQ(create->Parent()->Name(), "TObject");
  // The lookup succeeds and only the call fails, because whether a class can be built this way
  // depends on the class passed to Invoke.
  EXPECT_EQ(MessageOf<EInvocationError>([&] { create->Invoke(System::ClassRef<TShape>, {}); }),
            "TestUnit.TShape cannot be built without arguments");
  // a class that can be built without arguments is
  System::TObject* stone = create->Invoke(System::ClassRef<TestUnit::TStone>, {}).AsObject();
  // TObject's record builds the class asked: the result is a TStone and not a bare TObject.
  EXPECT_EQ(stone->ClassType(), System::ClassRef<TestUnit::TStone>);
  stone->Free();
  // Create called on the class reference, without any method record, refuses in the same way.
  EXPECT_THROW(System::ClassRef<TShape>->Create(), EInvocationError);
}

TEST(OverloadTest, EachOverloadIsFoundByItsArguments) {
  const TRttiType& shape = Shape();
  const TRttiType& square = TypeNamed("TestUnit.TSquare");
  // every Scale, in the search order: the class's own in recorded order, then its parent's
  std::vector<std::string> found;
  // The lower-case name finds them too, since letter case is ignored in lookups.
  for (const auto* method : square.GetMethods("scale")) {
    found.push_back(std::string(method->Parent()->Name()) + "/" +
                    std::to_string(method->GetParameters().size()));
  }
  // TShape/1 stands twice because two of its overloads take one argument and differ in its type:
  // in the table below, 1 gives 101 and 1.5 gives 301.5.
  EXPECT_EQ(found, (std::vector<std::string>{"TSquare/1", "TShape/1", "TShape/2", "TShape/1"}));
  EXPECT_EQ(square.GetMethod("Scale")->Parent()->Name(), "TSquare");  // the first
  struct Case {
    const TRttiType* type;
    std::vector<TValue> args;
    const char* expected;  // the result, which tells which ran
  };
  // The std::uint8_t 7 fits no overload exactly, and the first that can take it is the one that
  // gave 101, hence 107. That one does not take 2.5f, so the search goes on to the one that gave
  // 301.5 and the result is 302.5.
  const Case cases[] = {
      {&shape, {TValue::From(1)}, "101"},
      {&shape, {TValue::From(1), TValue::From(2)}, "212"},
      {&shape, {TValue::From(1.5)}, "301.5"},
      // no exact fit: the first that takes the argument converted
      {&shape, {TValue::From(std::uint8_t{7})}, "107"},
      {&shape, {TValue::From(2.5f)}, "302.5"},
      {&square, {TValue::From(1)}, "401"},
      {&square, {TValue::From(1.5)}, "301.5"},  // the parent's, of an exact fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Every row runs on a TSquare, also those looked up in TShape. The argument 1 gives 101
    // through TShape's record and 401 through TSquare's, so the record chosen decides which Scale
    // runs, not the class of the instance.
    TShape* instance = New<TSquare>(1, 1);
    const auto* method = c.type->GetMethod("Scale", c.args).Get();
    EXPECT_EQ(method->Invoke(instance, c.args).ToString(), c.expected);
    instance->Free();
  }
  // Two different errors: here the name exists but no overload takes a String, below the name
  // itself is unknown. With arguments given, the lookup raises at once and does not wait for its
  // result to be used.
  EXPECT_EQ(MessageOf<ENotFound>([&] { shape.GetMethod("Scale", {TValue::From("x")}); }),
            "No method \"Scale\" of TestUnit.TShape takes these arguments");
  EXPECT_EQ(MessageOf<ENotFound>([&] { shape.GetMethod("Nope", {}); }),
            "Method \"Nope\" not found in TestUnit.TShape");
}

TEST_F(MembersTest, VirtualMethodsRunTheInstancesOverride) {
  // Both records come from TShape and nothing is looked up in the descendants, so a descendant's
  // result can come only from virtual dispatch.
  const auto* area = Shape().GetMethod("Area").Get();
  const auto* kind = Shape().GetMethod("Kind").Get();
  EXPECT_EQ(area->DispatchKind(), System::TDispatchKind::dkVirtual);
  EXPECT_EQ(Shape().GetMethod("GetWidth")->DispatchKind(), System::TDispatchKind::dkStatic);
  EXPECT_EQ(Shape().GetMethod("Sides")->DispatchKind(), System::TDispatchKind::dkStatic);
  EXPECT_EQ(TypeNamed("CoolUnit.TCoolClass").GetMethod("Foo")->DispatchKind(),
            System::TDispatchKind::dkStatic);
  EXPECT_EQ(area->Invoke(Make<TShape>(2, 3), {}).AsInteger(), 6);
  // By TShape's code a 2 by 2 shape would give 4; 1004 can come only from the override.
  EXPECT_EQ(area->Invoke(Make<TSquare>(2, 2), {}).AsInteger(),
            1004);  // TShape's record, TSquare's code
  EXPECT_EQ(kind->Invoke(Make<TCircle>(1), {}).AsString(), "circle");
}

// An instance of a class with virtual functions holds its TObject after its table of them: the
// library converts each pointer, in arguments, results and fields alike.
TEST_F(MembersTest, ObjectsOfClassesWithVirtualFunctionsKeepTheirAddresses) {
  TShape* small = Make<TShape>(1, 2);
  TSquare* large = Make<TSquare>(3, 3);
  // The test proves something only while the TObject part lies at another address than the whole
  // object, so it stops here if the two ever coincide.
  ASSERT_NE(static_cast<void*>(small), static_cast<void*>(static_cast<System::TObject*>(small)));
  const auto* bigger = Shape().GetMethod("Bigger").Get();
  // Receiver and argument both have to be converted from their TObject address. Asking in both
  // directions, true here and false below, would show a call that reached the wrong object or
  // swapped the two.
  EXPECT_TRUE(bigger->Invoke(large, {TValue::From(small)}).AsBoolean());
  EXPECT_FALSE(
      bigger->Invoke(small, {TValue::From(static_cast<const TShape*>(large))}).AsBoolean());
  const TValue self = Shape().GetMethod("Self")->Invoke(large, {});
  // AsType gives the address of the class asked, also of a descendant of the declared type, while
  // AsObject gives that of the TObject part.
  EXPECT_EQ(self.AsType<TShape*>(), large);
  EXPECT_EQ(self.AsType<const TSquare*>(), large);
  EXPECT_EQ(self.AsObject(), static_cast<System::TObject*>(large));
}

TEST_F(MembersTest, AConstInstanceTakesConstMethodsOnly) {
  // Only this pointer is const; the fixture keeps its own for Free.
  const System::TObject* shape = Make<TShape>(2, 3);
  EXPECT_TRUE(Shape().GetMethod("Area")->IsConst());
  EXPECT_FALSE(Shape().GetMethod("Scale")->IsConst());
  EXPECT_EQ(Shape().GetMethod("Area")->Invoke(shape, {}).AsInteger(), 6);
  EXPECT_EQ(MessageOf<EInvocationError>(
                [&] { Shape().GetMethod("Scale")->Invoke(shape, {TValue::From(1)}); }),
            "\"Scale\" of TestUnit.TShape changes its instance, which is const");
  // the receiver's class is checked first
  const System::TObject* stone = Make<TestUnit::TStone>();
  // This receiver is wrong twice, in its class and in being const, so the type of the error tells
  // which check comes first.
  EXPECT_THROW(Shape().GetMethod("Scale")->Invoke(stone, {TValue::From(1)}), EInvalidCast);
}

TEST(NilTest, IsAReceiverOfNoCall) {
  const auto* foo = TypeNamed("CoolUnit.TCoolClass").GetMethod("Foo").Get();
  EXPECT_THROW(foo->Invoke(nullptr, {TValue::From(1), TValue::From(2)}), EInvalidCast);
  // Nil and a count of 0 where Foo takes 2 are both wrong here; EInvocationError instead of
  // EInvalidCast shows the order of the checks.
  EXPECT_THROW(foo->Invoke(nullptr, {}), EInvocationError);  // the count first
}

// --- records ---

TEST_F(MembersTest, RecordsTravelByValue) {
  TShape* shape = Make<TShape>(1, 1);
  TValue point = TValue::From(TPoint{3, 4});
  EXPECT_EQ(point.Kind(), System::TTypeKind::tkRecord);
  EXPECT_EQ(point.TypeInfo()->Name, "TPoint");
  // The result is a new record, (5, 2) from (3, 4) and 2; point keeps its value and is used again
  // below.
  const TValue moved = Shape().GetMethod("Moved")->Invoke(shape, {point, TValue::From(2)});
  EXPECT_EQ(moved.AsType<TPoint>().X, 5);
  EXPECT_EQ(moved.AsType<TPoint>().Y, 2);
  const TValue label = Shape()
                           .GetMethod("Labelled")
                           ->Invoke(shape, {TValue::From(TLabel{"hi", 1}), TValue::From(3)});
  EXPECT_EQ(label.ToString(), "(Text: hi!; Size: 4)");
  // a var parameter of a record
  TValue grown[] = {point};
  // A var parameter writes its result back into the array element, so the arguments need a named
  // array that can be read afterwards. The element is a copy of point, which is why (6, 8) appears
  // there and point stays (3, 4).
  Shape().GetMethod("Grow")->Invoke(shape, grown);
  EXPECT_EQ(grown[0].ToString(), "(X: 6; Y: 8)");
  EXPECT_EQ(point.ToString(), "(X: 3; Y: 4)");
  // a record converts to its own type only
  TValue out;
  // TryCast reports a conversion that is not possible by returning false, where AsType raises an
  // error for it.
  EXPECT_FALSE(point.TryCast(&System::TypInfo::Int64Type, out));
  EXPECT_THROW(point.AsType<TLabel>(), EInvalidCast);
  EXPECT_THROW(Shape().GetMethod("Moved")->Invoke(shape, {TValue::From(TLabel{}), TValue::From(2)}),
               EInvalidCast);
  const TRttiType& type = TypeNamed("TestUnit.TPoint");
  EXPECT_TRUE(type.IsRecord());
  EXPECT_EQ(type.AsRecord()->RecordSize(), sizeof(TPoint));
  EXPECT_THROW(type.AsInstance(), EInvalidCast);
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): a block held in a value word, which
}  // the analyzer cannot follow; LeakSanitizer and valgrind find none

TEST(RecordTest, FieldsAreReadAndWrittenOnTheTValue) {
  const TRttiType& label = TypeNamed("TestUnit.TLabel");
  TValue first = TValue::From(TLabel{"one", 1});
  const TValue shared = first;  // the same block
  // Until this write both TValues refer to one block. The write has to give first a block of its
  // own, or shared would change with it.
  label.GetField("Text")->SetValue(first, TValue::From("two"));
  // Members of records are found without regard to letter case, and values are converted to the
  // field's type, as for classes.
  label.GetField("size")->SetValue(first, TValue::From(std::int8_t{2}));
  EXPECT_EQ(first.ToString(), "(Text: two; Size: 2)");
  EXPECT_EQ(shared.ToString(), "(Text: one; Size: 1)");  // its copy keeps its value
  EXPECT_EQ(label.GetField("Text")->GetValue(shared).AsString(), "one");
  // a record held inside the TValue
  const TRttiType& point = TypeNamed("TestUnit.TPoint");
  TValue p = TValue::From(TPoint{1, 2});
  // The write changes only Y: X is read back as 1 to show that the rest of the record is kept.
  point.GetField("Y")->SetValue(p, TValue::From(20));
  EXPECT_EQ(point.GetField("X")->GetValue(p).AsInteger(), 1);
  EXPECT_EQ(p.AsType<TPoint>().Y, 20);
  // a record of another type, and one in a const TValue
  EXPECT_THROW(point.GetField("X")->GetValue(first), EInvalidCast);
  // Here the TValue is the instance, so writing a field needs one that can be changed; as_const
  // makes the same value refuse.
  EXPECT_THROW(point.GetField("X")->SetValue(std::as_const(p), TValue::From(1)), EPropertyError);
}

TEST(RecordTest, ABoxedRecordAllocatesOnceWhenLargeAndItsCopiesNever) {
  if (!TestSupport::CountsAllocations()) GTEST_SKIP() << "this build cannot count allocations";
  // The text must be too long for the string object itself, so that copying it allocates. A short
  // one would make the counts of two below come out as one.
  const TLabel label{"a text longer than a short string's room in its object", 1};
  const TPoint point{1, 2};
  std::size_t before = TestSupport::AllocationCount();
  TValue small = TValue::From(point);
  // A TPoint fits inside the TValue, so boxing it takes no block at all.
  EXPECT_EQ(TestSupport::AllocationCount() - before, 0U);
  before = TestSupport::AllocationCount();
  // Declared outside the inner scope because it is read after the TValues there have been
  // destroyed.
  std::size_t freesBefore = 0;
  {
    TValue large = TValue::From(label);
    EXPECT_EQ(TestSupport::AllocationCount() - before, 2U);  // its block, and the text's copy
    before = TestSupport::AllocationCount();
    const TValue copy = large;
    const TValue smallCopy = small;  // NOLINT(performance-unnecessary-copy-initialization)
    const TValue moved = std::move(large);
    // Counted before the AsType checks below, since taking the TLabel out copies its text and so
    // allocates.
    EXPECT_EQ(TestSupport::AllocationCount() - before, 0U);
    EXPECT_EQ(smallCopy.AsType<TPoint>().Y, 2);
    EXPECT_EQ(copy.AsType<TLabel>().Text, label.Text);  // a copy of the record: one more
    // Taken once the temporary TLabel of the line above is gone, so that its free is not counted.
    // What remains is the shared block and its text, released once although copy and moved both
    // refer to it.
    freesBefore = TestSupport::FreeCount();
  }
  // the last of the TValues frees the block and the text it holds
  EXPECT_EQ(TestSupport::FreeCount() - freesBefore, 2U);
}

// --- metadata ---

TEST(MetadataTest, ClassesRecordsAndMembersCarryTheirOwn) {
  const TRttiType& shape = Shape();
  struct Case {
    TValue value;
    const char* expected;  // nullptr: none
  };
  const auto* area = shape.GetMethod("Area").Get();
  // Each value is fetched while the table is built. A missing key gives an empty TValue and raises
  // nothing, so the rows that expect none can stand among the others.
  const Case cases[] = {
      {shape.GetMetadata("Category"), "Geometry"},
      {shape.GetMetadata("Corners"), "4"},
      {shape.GetMetadata("category"), nullptr},  // a key is compared byte for byte
      {area->GetMetadata("Unit"), "cm2"},
      {area->GetMetadata("Color"), "Blue"},
      {shape.GetMethods("Create").front()->GetMetadata("Preferred"), "True"},
      {shape.GetField("Name")->GetMetadata("Searchable"), "True"},
      {shape.GetProperty("Width")->GetMetadata("Min"), "0"},
      {shape.GetProperty("Height")->GetMetadata("Min"), nullptr},
      {TypeNamed("TestUnit.TLabel").GetMetadata("Kind"), "Caption"},
      {TypeNamed("TestUnit.TLabel").GetField("Text")->GetMetadata("MaxLength"), "40"},
      {TypeNamed("TestUnit.TSquare").GetMetadata("Category"), nullptr},  // a class's own only
  };
  for (const Case& c : cases) {
    // A null expectation has to be replaced by a word here, as a null pointer cannot serve as the
    // text of the trace.
    SCOPED_TRACE(c.expected != nullptr ? c.expected : "none");
    if (c.expected == nullptr) {
      EXPECT_TRUE(c.value.IsEmpty());
    } else {
      EXPECT_EQ(c.value.ToString(), c.expected);
    }
  }
  // The value keeps its enumeration type; the text "Blue" alone would not tell it from a String.
  EXPECT_EQ(area->GetMetadata("Color").TypeInfo()->Name, "TColor");
  // Only the class's own keys are listed, in this order; those of its methods, fields and
  // properties are asked of the members themselves.
  EXPECT_EQ(shape.GetMetadataKeys(), (std::vector<std::string_view>{"Category", "Corners"}));
  EXPECT_EQ(area->GetMetadataKeys(), (std::vector<std::string_view>{"Unit", "Color"}));
  EXPECT_TRUE(TypeNamed("System.Integer").GetMetadataKeys().empty());
}

// --- names ---

TEST(NameTest, AClassWrittenWithItsNamespaceIsNamedWithoutIt) {
  const auto found = TRttiContext::Create().FindType("TestUnit.TNested");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Name(), "TNested");
  EXPECT_EQ(found->QualifiedName(), "TestUnit.TNested");
  EXPECT_FALSE(TRttiContext::Create().FindType("TestUnit.Inner::TNested"));
  TestUnit::Inner::TNested* nested = New<TestUnit::Inner::TNested>();
  EXPECT_EQ(found->GetMethod("Depth")->Invoke(nested, {}).AsInteger(), 2);
  // The instance gives the same short name as the type record, so the two ways to a class's name
  // agree.
  EXPECT_EQ(nested->ClassName(), "TNested");
  nested->Free();
}

}  // namespace
