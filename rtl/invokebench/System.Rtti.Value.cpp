#include "invokebench/System.Rtti.Value.hpp"

#include <bit>
#include <limits>

namespace System::Rtti {

namespace {
template <class T>
T Raw(std::uint64_t bits) noexcept {
  return detail::TBoxing<T>::Raw(bits);
}
template <class T>
std::uint64_t Bits(T value) noexcept {
  return detail::TBoxing<T>::Bits(value);
}
}  // namespace

bool TValue::TryCast(PTypeInfo target, TValue& out) const noexcept {
  if (type_ == nullptr || target == nullptr) return false;
  if (type_ == target) {
    out = *this;
    return true;
  }
  std::uint64_t bits = 0;
  switch (target->Kind) {
    case TTypeKind::tkInteger: {
      if (type_->Kind != TTypeKind::tkInt64) return false;
      const Int64 value = Raw<Int64>(bits_.Get());
      if (value < std::numeric_limits<Integer>::min() ||
          value > std::numeric_limits<Integer>::max()) {
        return false;
      }
      bits = Bits(static_cast<Integer>(value));
      break;
    }
    case TTypeKind::tkInt64:
      if (type_->Kind != TTypeKind::tkInteger) return false;
      bits = Bits(Int64{Raw<Integer>(bits_.Get())});
      break;
    case TTypeKind::tkFloat:
      if (type_->Kind == TTypeKind::tkInteger) {
        bits = Bits(static_cast<Double>(Raw<Integer>(bits_.Get())));
      } else if (type_->Kind == TTypeKind::tkInt64) {
        // exact only: a Double holds 53 significant bits. Counted on the integer, since on
        // 32-bit x86 the x87 unit may keep a converted value at 64 bits, where any Int64 fits.
        const Int64 value = Raw<Int64>(bits_.Get());
        std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        if (magnitude != 0) magnitude >>= std::countr_zero(magnitude);
        if (magnitude >= std::uint64_t{1} << 53) return false;
        bits = Bits(static_cast<Double>(value));
      } else {
        return false;
      }
      break;
    case TTypeKind::tkClass: {
      if (type_->Kind != TTypeKind::tkClass) return false;
      TObject* const object = Raw<TObject*>(bits_.Get());
      if (object == nullptr) {
        out = TValue(target, bits_.Get());
        return true;
      }
      if (!object->InheritsFrom(target->ClassType)) return false;
      out = *this;  // an instance keeps its own class's record
      return true;
    }
    case TTypeKind::tkClassRef: {
      if (type_->Kind != TTypeKind::tkClassRef) return false;
      const TClass cls = Raw<TClass>(bits_.Get());
      if (cls != nullptr && !cls->InheritsFrom(target->ClassType)) return false;
      bits = bits_.Get();
      break;
    }
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkUnknown:
      return false;
  }
  out = TValue(target, bits);
  return true;
}

void TValue::RaiseUnboxed(PTypeInfo expected) const { SysUtils::RaiseInvalidCast(expected, type_); }

TValue TValue::Cast(PTypeInfo target) const {
  TValue out;
  if (!TryCast(target, out)) SysUtils::RaiseInvalidCast(target, type_);
  return out;
}

}  // namespace System::Rtti
