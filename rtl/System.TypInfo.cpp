/*
 * Defines the records whose addresses TypeInfo<T>() returns for the built-in types, ready even for
 * other files' static initialisers.
 */
#include "System.TypInfo.hpp"

namespace System::TypInfo {

constinit const TTypeInfo IntegerType{TTypeKind::tkInteger, "Integer", "System", nullptr};
constinit const TTypeInfo Int64Type{TTypeKind::tkInt64, "Int64", "System", nullptr};
constinit const TTypeInfo BooleanType{TTypeKind::tkEnumeration, "Boolean", "System", nullptr};
constinit const TTypeInfo DoubleType{TTypeKind::tkFloat, "Double", "System", nullptr};
// Takes only the class record's address, so the initialiser stays constant.
constinit const TTypeInfo TClassType{TTypeKind::tkClassRef, "TClass", "System",
                                     &TObject::ClassDefinition.Class};

// Both steps are null because constants need no start-up.
constinit const TModuleInfo Module{"System.TypInfo", nullptr, nullptr, {}};

}  // namespace System::TypInfo
