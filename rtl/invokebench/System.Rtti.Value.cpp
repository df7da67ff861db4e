// TValue's conversions, its text, and the blocks of its managed values.
#include "invokebench/System.Rtti.Value.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace System::Rtti {

namespace {

using detail::TValueAccess;

// --- the blocks of managed values ---

void DestroyStringBlock(detail::TManagedBlock* block) noexcept {
  auto* const text = static_cast<detail::TStringBlock*>(block);
  text->~TStringBlock();
  ::operator delete(text);
}

// --- integers as the conversions see them ---

// An integer value of any ordinal type, whatever its width and signedness.
struct TWideInteger {
  bool Negative;
  std::uint64_t Magnitude;
};

bool IsIntegerKind(TTypeKind kind) noexcept {
  return kind == TTypeKind::tkInteger || kind == TTypeKind::tkInt64;
}

// The value of an ordinal type's word.
TWideInteger ReadInteger(TOrdType type, std::uint64_t bits) noexcept {
  const std::size_t size = TypInfo::OrdSize(type);
  if (!TypInfo::OrdSigned(type)) return {false, bits};
  // sign-extended from its width
  const unsigned shift = 64 - 8 * static_cast<unsigned>(size);
  const auto value = static_cast<std::int64_t>(bits << shift) >> shift;
  return value < 0 ? TWideInteger{true, 0 - static_cast<std::uint64_t>(value)}
                   : TWideInteger{false, static_cast<std::uint64_t>(value)};
}

// Whether the values of an ordinal type reach `value`.
bool Holds(TOrdType type, TWideInteger value) noexcept {
  const unsigned bits = 8 * static_cast<unsigned>(TypInfo::OrdSize(type));
  if (TypInfo::OrdSigned(type)) {
    const std::uint64_t limit = std::uint64_t{1} << (bits - 1);  // |min|; max is one less
    return value.Negative ? value.Magnitude <= limit : value.Magnitude < limit;
  }
  if (value.Negative) return value.Magnitude == 0;
  return bits == 64 || value.Magnitude < std::uint64_t{1} << bits;
}

// The word of an ordinal type holding `value`, which it holds: its two's complement, cut to the
// type's width, zero beyond.
std::uint64_t WriteInteger(TOrdType type, TWideInteger value) noexcept {
  const std::uint64_t bits = value.Negative ? 0 - value.Magnitude : value.Magnitude;
  const std::size_t size = TypInfo::OrdSize(type);
  return size == 8 ? bits : bits & ((std::uint64_t{1} << (8 * size)) - 1);
}

// Whether `value` is exact in a floating-point type of `significand` bits.
bool ExactIn(TWideInteger value, int significand) noexcept {
  std::uint64_t magnitude = value.Magnitude;
  if (magnitude != 0) magnitude >>= std::countr_zero(magnitude);
  return std::bit_width(magnitude) <= static_cast<unsigned>(significand);
}

// A float of `value` rounded to Single and read back: the conversion's result, never a value
// that the x87 unit keeps at a wider precision.
float ToSingle(double value) noexcept {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

template <class T>
T Raw(std::uint64_t bits) noexcept {
  return detail::TBoxing<T>::Raw(bits);
}
template <class T>
std::uint64_t Bits(T value) noexcept {
  return detail::TBoxing<T>::Bits(value);
}

// The text of a value that to_chars writes.
template <class T>
std::string Decimal(T value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}
// An integer in decimal, a minus sign first for a negative one.
std::string Decimal(TWideInteger value) {
  char text[32];
  char* next = text;
  if (value.Negative) *next++ = '-';
  next = std::to_chars(next, text + sizeof text, value.Magnitude).ptr;
  return std::string(text, next);
}

// A UTF-16 code unit in UTF-8; a lone surrogate, which UTF-8 cannot carry, as U+FFFD.
std::string Utf8Of(char16_t unit) {
  std::uint32_t code = unit;
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
  std::string text;
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return text;
}

}  // namespace

namespace detail {

TStringBlock* NewStringBlock(std::string_view text) {
  if (text.empty()) return nullptr;
  if (text.size() > std::numeric_limits<std::size_t>::max() - sizeof(TStringBlock) - 1) {
    throw std::bad_alloc();
  }
  void* memory = ::operator new(sizeof(TStringBlock) + text.size() + 1);
  auto* const block = new (memory) TStringBlock{{{1}, &DestroyStringBlock}, text.size()};
  char* const chars = static_cast<char*>(memory) + sizeof(TStringBlock);
  std::memcpy(chars, text.data(), text.size());
  chars[text.size()] = '\0';
  return block;
}

void* TValueAccess::WritableRecordOf(TValue& value) {
  if (!TValue::IsManagedWord(value.type_)) return &value.bits_;
  auto* block = reinterpret_cast<TManagedBlock*>(static_cast<std::uintptr_t>(value.bits_.Get()));
  // a block that this value alone holds is its own to write; the acquire orders the write after
  // the other holders' last reads of it
  if (block->Refs.load(std::memory_order_acquire) != 1) {
    const auto* const ops = static_cast<const TRecordOps*>(value.TypeInfo()->TypeData->RecordOps);
    TManagedBlock* const copy = ops->CopyToBlock(RecordIn(block));
    value.bits_ = TValueWord<>(reinterpret_cast<std::uintptr_t>(copy));
    ReleaseManaged(reinterpret_cast<std::uintptr_t>(block));
    block = copy;
  }
  return RecordIn(block);
}

void ReleaseManaged(std::uint64_t word) noexcept {
  auto* const block = reinterpret_cast<TManagedBlock*>(static_cast<std::uintptr_t>(word));
  // the release orders this copy's reads of the block before the last one's destruction
  if (block != nullptr && block->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block->Destroy(block);
  }
}

}  // namespace detail

// --- conversions ---

bool TValue::TryCast(PTypeInfo target, TValue& out) const noexcept {
  const PTypeInfo source = TypeInfo();
  if (source == nullptr || target == nullptr) return false;
  if (source == target) {
    out = *this;
    return true;
  }
  const std::uint64_t bits = bits_.Get();
  const TTypeData* const from = source->TypeData;
  const TTypeData* const to = target->TypeData;
  const TTypeKind kind = source->Kind;
  std::uint64_t converted = 0;
  switch (target->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      // an integer to any integer type that holds its value
      if (!IsIntegerKind(kind) || from == nullptr || to == nullptr) return false;
      const TWideInteger value = ReadInteger(from->OrdType, bits);
      if (!Holds(to->OrdType, value)) return false;
      converted = WriteInteger(to->OrdType, value);
      break;
    }
    case TTypeKind::tkFloat: {
      if (from == nullptr || to == nullptr) return false;
      const bool single = to->FloatType == TFloatType::ftSingle;
      if (IsIntegerKind(kind)) {
        // an integer when exact: 24 significant bits in a Single, 53 in a Double
        const TWideInteger value = ReadInteger(from->OrdType, bits);
        if (!ExactIn(value, single ? std::numeric_limits<float>::digits
                                   : std::numeric_limits<double>::digits)) {
          return false;
        }
        const double number = value.Negative ? -static_cast<double>(value.Magnitude)
                                             : static_cast<double>(value.Magnitude);
        converted = single ? Bits(ToSingle(number)) : Bits(number);
      } else if (kind == TTypeKind::tkFloat && from->FloatType == TFloatType::ftSingle) {
        converted = Bits(static_cast<double>(Raw<float>(bits)));  // Single to Double, always
      } else if (kind == TTypeKind::tkFloat) {
        // Double to Single when exact (not a NaN's payload, which a Single cannot keep whole)
        const double number = Raw<double>(bits);
        const float rounded = ToSingle(number);
        if (!(static_cast<double>(rounded) == number) && !std::isnan(number)) return false;
        converted = Bits(rounded);
      } else {
        return false;
      }
      break;
    }
    case TTypeKind::tkWChar:
      // AnsiChar to Char for ASCII only: a byte above 0x7F is no character of its own
      if (kind != TTypeKind::tkChar) return false;
      if (static_cast<unsigned char>(Raw<char>(bits)) > 0x7F) return false;
      converted = Bits(static_cast<char16_t>(Raw<char>(bits)));
      break;
    case TTypeKind::tkClass: {
      if (kind != TTypeKind::tkClass) return false;
      TObject* const object = Raw<TObject*>(bits);
      if (object == nullptr) {
        out = TValue(reinterpret_cast<std::uintptr_t>(target), bits);
        return true;
      }
      if (!object->InheritsFrom(target->ClassType)) return false;
      out = *this;  // an instance keeps its own class's record
      return true;
    }
    case TTypeKind::tkClassRef: {
      if (kind != TTypeKind::tkClassRef) return false;
      const TClass cls = Raw<TClass>(bits);
      if (cls != nullptr && !cls->InheritsFrom(target->ClassType)) return false;
      converted = bits;
      break;
    }
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkString:
    case TTypeKind::tkRecord:  // a record converts to its own type only
    case TTypeKind::tkUnknown:
      return false;
  }
  out = TValue(reinterpret_cast<std::uintptr_t>(target), converted);
  return true;
}

TValue TValue::Cast(PTypeInfo target) const {
  TValue out;
  if (!TryCast(target, out)) SysUtils::RaiseInvalidCast(target, TypeInfo());
  return out;
}

void TValue::RaiseUnboxed(PTypeInfo expected) const {
  SysUtils::RaiseInvalidCast(expected, TypeInfo());
}

// --- ordinals ---

namespace {
bool IsOrdinal(PTypeInfo type) noexcept {
  if (type == nullptr || type->TypeData == nullptr) return false;
  switch (type->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
      return true;
    default:
      return false;
  }
}
}  // namespace

Int64 TValue::AsOrdinal() const {
  const PTypeInfo type = TypeInfo();
  if (!IsOrdinal(type)) RaiseUnboxed(&TypInfo::Int64Type);
  const TWideInteger value = ReadInteger(type->TypeData->OrdType, bits_.Get());
  if (!Holds(TOrdType::otSQuad, value)) RaiseUnboxed(&TypInfo::Int64Type);
  return value.Negative ? static_cast<Int64>(0 - value.Magnitude)
                        : static_cast<Int64>(value.Magnitude);
}

TValue TValue::FromOrdinal(PTypeInfo type, Int64 ordinal) {
  const TWideInteger value{ordinal < 0, ordinal < 0 ? 0 - static_cast<std::uint64_t>(ordinal)
                                                    : static_cast<std::uint64_t>(ordinal)};
  // a Boolean is False or True; an enumeration may hold any value of its underlying type, as in
  // C++ (a combination of flags among them)
  const bool fits = IsOrdinal(type) && Holds(type->TypeData->OrdType, value) &&
                    (type != &TypInfo::BooleanType || value.Magnitude <= 1);
  if (!fits) SysUtils::RaiseInvalidCast(type, &TypInfo::Int64Type);
  return TValue(reinterpret_cast<std::uintptr_t>(type),
                WriteInteger(type->TypeData->OrdType, value));
}

// --- text ---

std::string TValue::ToString() const {
  const PTypeInfo type = TypeInfo();
  if (type == nullptr) return "(empty)";
  const std::uint64_t bits = bits_.Get();
  switch (type->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      if (type->TypeData == nullptr) break;
      return Decimal(ReadInteger(type->TypeData->OrdType, bits));
    }
    case TTypeKind::tkFloat:
      if (type->TypeData != nullptr && type->TypeData->FloatType == TFloatType::ftSingle) {
        return Decimal(Raw<float>(bits));
      }
      return Decimal(Raw<double>(bits));
    case TTypeKind::tkChar:
      return std::string(1, Raw<char>(bits));
    case TTypeKind::tkWChar:
      return Utf8Of(Raw<char16_t>(bits));
    case TTypeKind::tkString:
      return std::string(detail::TStringBoxing<std::string>::View(bits));
    case TTypeKind::tkEnumeration: {
      if (type->TypeData == nullptr) break;
      const TWideInteger value = ReadInteger(type->TypeData->OrdType, bits);
      const Int64 ordinal = value.Negative ? static_cast<Int64>(0 - value.Magnitude)
                                           : static_cast<Int64>(value.Magnitude);
      for (const TEnumValue& named : type->TypeData->EnumValues) {
        if (named.Ordinal == ordinal) return std::string(named.Name);
      }
      return Decimal(value);
    }
    case TTypeKind::tkClass: {
      const TObject* const object = Raw<TObject*>(bits);
      return object != nullptr ? std::string(type->Name) : "nil";
    }
    case TTypeKind::tkClassRef: {
      const TClass cls = Raw<TClass>(bits);
      return cls != nullptr ? std::string(cls->ClassName()) : "nil";
    }
    case TTypeKind::tkRecord: {
      if (type->TypeData == nullptr) break;
      // its fields in recorded order: "(X: 1; Y: 2)"
      const void* const record = detail::TValueAccess::RecordOf(*this);
      std::string text(1, '(');
      for (const TFieldRecord& field : type->TypeData->Fields) {
        if (text.size() > 1) text.append("; ");
        text.append(field.Name).append(": ");
        const TValue value = detail::TValueAccess::Make(
            (*static_cast<const detail::TMemberReader*>(field.Reader))(record));
        text.append(value.ToString());
      }
      return text.append(")");
    }
    case TTypeKind::tkUnknown:
      break;
  }
  std::string text(1, '(');
  text.append(type->Name).push_back(')');
  return text;
}

}  // namespace System::Rtti
