/*
 * Holds the constant records whose addresses TypeInfo<T>() returns for the built-in types, and the
 * module record that lists them. A type record points at the data of its kind where it has any: an
 * ordinal's width and sign, a float's format, Boolean's values. Everything is initialized at
 * compile time, so other units may use a record during their own start-up.
 */
#include "invokebench/System.TypInfo.hpp"

namespace System::TypInfo {

namespace {

// The ordinal type has to match what OrdTypeOf computes from size and sign: for 4 signed bytes 2 *
// 2 + 0 = 4, which OrdSize turns back into 1 << (4 / 2) = 4 bytes.
constexpr TTypeData kShortInt{TOrdType::otSByte};
constexpr TTypeData kSmallInt{TOrdType::otSWord};
constexpr TTypeData kInteger{TOrdType::otSLong};
constexpr TTypeData kInt64{TOrdType::otSQuad};
constexpr TTypeData kByte{TOrdType::otUByte};
constexpr TTypeData kWord{TOrdType::otUWord};
constexpr TTypeData kCardinal{TOrdType::otULong};
constexpr TTypeData kUInt64{TOrdType::otUQuad};
// An ordinal type is given here only to reach the float type behind it; Double carries otSLong
// although it takes 8 bytes, so do not size a float with OrdSize.
constexpr TTypeData kSingle{TOrdType::otSLong, TFloatType::ftSingle};
constexpr TTypeData kDouble{TOrdType::otSLong, TFloatType::ftDouble};
constexpr TTypeData kAnsiChar{TOrdType::otUByte};
constexpr TTypeData kChar{TOrdType::otUWord};
constexpr TEnumValue kBooleanValues[] = {{"False", 0}, {"True", 1}};
constexpr TTypeData kBoolean{TOrdType::otUByte, TFloatType::ftDouble, kBooleanValues};

}  // namespace

// Unit and name are repeated in the qualified name, and the three must be kept in agreement by
// hand.
constinit const TTypeInfo ShortIntType{TTypeKind::tkInteger, "ShortInt", "System", nullptr,
                                       "System.ShortInt",    &kShortInt};
constinit const TTypeInfo SmallIntType{TTypeKind::tkInteger, "SmallInt", "System", nullptr,
                                       "System.SmallInt",    &kSmallInt};
constinit const TTypeInfo IntegerType{TTypeKind::tkInteger, "Integer", "System", nullptr,
                                      "System.Integer",     &kInteger};
constinit const TTypeInfo Int64Type{TTypeKind::tkInt64, "Int64", "System", nullptr,
                                    "System.Int64",     &kInt64};
constinit const TTypeInfo ByteType{TTypeKind::tkInteger, "Byte", "System", nullptr,
                                   "System.Byte",        &kByte};
constinit const TTypeInfo WordType{TTypeKind::tkInteger, "Word", "System", nullptr,
                                   "System.Word",        &kWord};
constinit const TTypeInfo CardinalType{TTypeKind::tkInteger, "Cardinal", "System", nullptr,
                                       "System.Cardinal",    &kCardinal};
constinit const TTypeInfo UInt64Type{TTypeKind::tkInt64, "UInt64", "System", nullptr,
                                     "System.UInt64",    &kUInt64};
constinit const TTypeInfo SingleType{TTypeKind::tkFloat, "Single", "System", nullptr,
                                     "System.Single",    &kSingle};
constinit const TTypeInfo DoubleType{TTypeKind::tkFloat, "Double", "System", nullptr,
                                     "System.Double",    &kDouble};
constinit const TTypeInfo AnsiCharType{TTypeKind::tkChar, "AnsiChar",        "System",
                                       nullptr,           "System.AnsiChar", &kAnsiChar};
constinit const TTypeInfo CharType{TTypeKind::tkWChar, "Char", "System", nullptr,
                                   "System.Char",      &kChar};
constinit const TTypeInfo BooleanType{TTypeKind::tkEnumeration, "Boolean", "System", nullptr,
                                      "System.Boolean",         &kBoolean};
constinit const TTypeInfo StringType{TTypeKind::tkString, "String", "System", nullptr,
                                     "System.String"};
constinit const TTypeInfo TClassType{TTypeKind::tkClassRef, "TClass", "System",
                                     &TObject::ClassDefinition.Class, "System.TClass"};

namespace {
// A new built-in type needs an entry here as well as a branch in TypeInfo<T>().
constexpr PTypeInfo kTypes[] = {&ShortIntType, &SmallIntType, &IntegerType,  &Int64Type,
                                &ByteType,     &WordType,     &CardinalType, &UInt64Type,
                                &SingleType,   &DoubleType,   &AnsiCharType, &CharType,
                                &BooleanType,  &StringType,   &TClassType};
}  // namespace

// The null pointers stand where System's own module names its start-up and closing steps; constant
// data needs neither.
constinit const TModuleInfo Module{"System.TypInfo", nullptr, nullptr, kTypes};

}  // namespace System::TypInfo
