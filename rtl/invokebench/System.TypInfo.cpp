#include "invokebench/System.TypInfo.hpp"

namespace System::TypInfo {

constinit const TTypeInfo IntegerType{TTypeKind::tkInteger, "Integer", "System", nullptr,
                                      "System.Integer"};
constinit const TTypeInfo Int64Type{TTypeKind::tkInt64, "Int64", "System", nullptr, "System.Int64"};
constinit const TTypeInfo BooleanType{TTypeKind::tkEnumeration, "Boolean", "System", nullptr,
                                      "System.Boolean"};
constinit const TTypeInfo DoubleType{TTypeKind::tkFloat, "Double", "System", nullptr,
                                     "System.Double"};
constinit const TTypeInfo TClassType{TTypeKind::tkClassRef, "TClass", "System",
                                     &TObject::ClassDefinition.Class, "System.TClass"};

namespace {
constexpr PTypeInfo kTypes[] = {&IntegerType, &Int64Type, &BooleanType, &DoubleType, &TClassType};
}  // namespace

constinit const TModuleInfo Module{"System.TypInfo", nullptr, nullptr, kTypes};

}  // namespace System::TypInfo
