#include "invokebench/System.Rtti.Value.hpp"

#include <bit>
#include <limits>

namespace System::Rtti {

bool TValue::TryCast(PTypeInfo target, TValue& out) const noexcept {
  if (type_ == nullptr || target == nullptr) return false;
  if (type_ == target) {
    out = *this;
    return true;
  }
  detail::TValueData data{};
  switch (target->Kind) {
    case TTypeKind::tkInteger:
      if (type_->Kind != TTypeKind::tkInt64) return false;
      if (data_.Int64Value < std::numeric_limits<Integer>::min() ||
          data_.Int64Value > std::numeric_limits<Integer>::max()) {
        return false;
      }
      data.Int32 = static_cast<Integer>(data_.Int64Value);
      break;
    case TTypeKind::tkInt64:
      if (type_->Kind != TTypeKind::tkInteger) return false;
      data.Int64Value = data_.Int32;
      break;
    case TTypeKind::tkFloat:
      if (type_->Kind == TTypeKind::tkInteger) {
        data.Float = data_.Int32;
      } else if (type_->Kind == TTypeKind::tkInt64) {
        // exact only: a Double holds 53 significant bits. Counted on the integer, since on
        // 32-bit x86 the x87 unit may keep a converted value at 64 bits, where any Int64 fits.
        const Int64 value = data_.Int64Value;
        std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        if (magnitude != 0) magnitude >>= std::countr_zero(magnitude);
        if (magnitude >= std::uint64_t{1} << 53) return false;
        data.Float = static_cast<Double>(value);
      } else {
        return false;
      }
      break;
    case TTypeKind::tkClass:
      if (type_->Kind != TTypeKind::tkClass) return false;
      if (data_.Object == nullptr) {
        out = TValue(target, data_);
        return true;
      }
      if (!data_.Object->InheritsFrom(target->ClassType)) return false;
      out = *this;  // an instance keeps its own class's record
      return true;
    case TTypeKind::tkClassRef:
      if (type_->Kind != TTypeKind::tkClassRef) return false;
      if (data_.Class != nullptr && !data_.Class->InheritsFrom(target->ClassType)) return false;
      data.Class = data_.Class;
      break;
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkUnknown:
      return false;
  }
  out = TValue(target, data);
  return true;
}

void TValue::RaiseUnboxed(PTypeInfo expected) const { SysUtils::RaiseInvalidCast(expected, type_); }

TValue TValue::Cast(PTypeInfo target) const {
  TValue out;
  if (!TryCast(target, out)) SysUtils::RaiseInvalidCast(target, type_);
  return out;
}

}  // namespace System::Rtti
