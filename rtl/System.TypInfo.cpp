#include "System.TypInfo.hpp"

#include "System.Rtti.hpp"

namespace System {

namespace TypInfo {
constinit const TTypeInfo IntegerType{TTypeKind::tkInteger, "Integer", "System", nullptr};
constinit const TTypeInfo Int64Type{TTypeKind::tkInt64, "Int64", "System", nullptr};
constinit const TTypeInfo BooleanType{TTypeKind::tkEnumeration, "Boolean", "System", nullptr};
constinit const TTypeInfo DoubleType{TTypeKind::tkFloat, "Double", "System", nullptr};
constinit const TTypeInfo TClassType{TTypeKind::tkClassRef, "TClass", "System",
                                     &TObjectDefinition.Class};

constinit const TModuleInfo Module{"System.TypInfo", nullptr, nullptr, {}};
}  // namespace TypInfo

// The code of TObject's methods on record, in the register convention of code entries.
namespace TObjectCode {
RTL_REGISTER TObject* Create(TClass classRef) { return classRef->Create(); }
RTL_REGISTER TClass ClassType(TObject* self) { return self->ClassType(); }
RTL_REGISTER Boolean InheritsFrom(TObject* self, TClass ancestor) {
  return self->InheritsFrom(ancestor);
}
}  // namespace TObjectCode

namespace {
constexpr std::string_view kInheritsFromParams[] = {"AClass"};
constinit const TypInfo::TMethodRecord kTObjectMethods[] = {
    Rtti::Constructor<&TObjectCode::Create>("Create"),
    Rtti::MethodFunction<&TObjectCode::ClassType>("ClassType"),
    Rtti::MethodFunction<&TObjectCode::InheritsFrom>("InheritsFrom", kInheritsFromParams),
};
}  // namespace

constinit const TClassDefinition TObjectDefinition =
    Rtti::DefineClass<TObject, void>(TObjectDefinition, "System", "TObject", kTObjectMethods);

}  // namespace System
