// Names as the index compares and hashes them: equal byte for byte (qualified names of types), or
// equal but for the case of the letters A to Z (names of methods). Both read a name a word at a
// time, never a byte at a time: the hash and the comparison are most of a lookup's work, and
// inlined into it they overlap with the loads around them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__GNUC__)
#define RTL_LOOKUP_INLINE [[gnu::always_inline]] inline
#else
#define RTL_LOOKUP_INLINE inline
#endif

namespace System::Rtti::detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t Load64(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint64_t Load32(const char* p) noexcept {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The bytes 'a' to 'z' of a word turned into 'A' to 'Z', a word's bytes at once; every other
// byte (0x80 and above included) unchanged.
template <class TWord>
inline TWord FoldWord(TWord word) noexcept {
  constexpr TWord kBytes = static_cast<TWord>(kOnes);
  const TWord low7 = word & (0x7F * kBytes);
  const TWord fromA = low7 + (0x80 - 'a') * kBytes;      // high bit: at least 'a'
  const TWord pastZ = low7 + (0x80 - 'z' - 1) * kBytes;  // high bit: past 'z'
  const TWord lower = (fromA ^ pastZ) & ~word & (0x80 * kBytes);
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

// The product of a and b at twice their width, its halves folded together: the mixing step of
// the hash.
inline std::uint64_t MultiplyFold(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using TWide = unsigned __int128;
  const TWide product = TWide{a} * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t aLow = a & 0xFFFFFFFFU;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFU;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t cross = (aLow * bLow >> 32) + (aHigh * bLow & 0xFFFFFFFFU) + aLow * bHigh;
  const std::uint64_t high = aHigh * bHigh + (aHigh * bLow >> 32) + (cross >> 32);
  return (a * b) ^ high;
#endif
}
inline std::uint32_t MultiplyFold(std::uint32_t a, std::uint32_t b) noexcept {
  const std::uint64_t product = std::uint64_t{a} * b;
  return static_cast<std::uint32_t>(product) ^ static_cast<std::uint32_t>(product >> 32);
}

// The hash word of the target: 64 bits where the processor multiplies 64 by 64 bits into 128,
// 32 where it multiplies 32 by 32 into 64. The same construction at either width: two words of
// the name to one wide multiplication, every byte of the name read. On 32-bit x86 the 64-bit form
// costs four multiplications and a dozen additions where this costs one: FindType, GetMethod and
// Invoke (BM_InvokeByName) took 71 to 73 ns with it against 24 ns on x86-64 (3 times), and take
// 40 ns with this (1.7 times), on the same machine in the same runs.
using THashWord = std::conditional_t<sizeof(void*) == 8, std::uint64_t, std::uint32_t>;

inline THashWord LoadWord(const char* p) noexcept {
  THashWord word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A hash of every byte of the name; with `Folded`, of the name with 'a' to 'z' read as 'A' to
// 'Z'. Names that differ anywhere, in the middle as much as at the ends, get unrelated hashes.
template <bool Folded>
RTL_LOOKUP_INLINE THashWord HashName(std::string_view name) noexcept {
  constexpr std::size_t kWord = sizeof(THashWord);
  constexpr auto kSeed = static_cast<THashWord>(0xA0761D6478BD642FULL);
  constexpr auto kOdd = static_cast<THashWord>(0xE7037ED1A0B428DBULL);
  const auto word = [](THashWord w) { return Folded ? FoldWord(w) : w; };
  const char* p = name.data();
  std::size_t left = name.size();
  const auto size = static_cast<THashWord>(name.size());
  THashWord seed = kSeed ^ (size * static_cast<THashWord>(kGolden));
  THashWord a = 0;
  THashWord b = 0;
  if (left <= 2 * kWord) {
    if (left >= kWord) {
      a = LoadWord(p);
      b = LoadWord(p + left - kWord);  // overlaps a when shorter than two words
    } else if (left >= kWord / 2) {
      // the two half words that cover it, each the low half of a word
      constexpr std::size_t kHalf = kWord / 2;
      static_assert(std::endian::native == std::endian::little);
      std::memcpy(&a, p, kHalf);
      std::memcpy(&b, p + left - kHalf, kHalf);
    } else if (left > 0) {  // an empty view may have no data at all
      const auto byte = [](char c) {
        return static_cast<THashWord>(static_cast<unsigned char>(c));
      };
      a = byte(p[0]) | byte(p[left / 2]) << 8 | byte(p[left - 1]) << 16;
    }
  } else {
    for (; left > 2 * kWord; p += 2 * kWord, left -= 2 * kWord)
      seed = MultiplyFold(word(LoadWord(p)) ^ kOdd, word(LoadWord(p + kWord)) ^ seed);
    a = LoadWord(p + left - 2 * kWord);  // the last two words, which may overlap those before
    b = LoadWord(p + left - kWord);
  }
  return MultiplyFold(kOdd ^ size, MultiplyFold(word(a) ^ kOdd, word(b) ^ seed));
}

// A table slot's tag: the high 32 bits of the hash (all of a 32-bit one). The home slot is the
// tag's low bits, so that a tag is enough to place an entry again without hashing its name.
inline std::uint32_t TagOf(THashWord hash) noexcept {
  return static_cast<std::uint32_t>(hash >> (8 * sizeof(THashWord) - 32));
}

// The tag of a qualified name, compared byte for byte.
RTL_LOOKUP_INLINE std::uint32_t NameTag(std::string_view name) noexcept {
  return TagOf(HashName<false>(name));
}
// The tag of a method's name, compared without regard to the case of A to Z.
RTL_LOOKUP_INLINE std::uint32_t FoldedNameTag(std::string_view name) noexcept {
  return TagOf(HashName<true>(name));
}

// The tag of an address (a type record's): the high half of its product with an odd constant,
// whose bits depend on every bit of the address.
inline std::uint32_t AddressTag(const void* address) noexcept {
  const auto bits = static_cast<THashWord>(reinterpret_cast<std::uintptr_t>(address));
  if constexpr (sizeof(THashWord) == 8) {
    return TagOf(bits * static_cast<THashWord>(kGolden));
  } else {
    return static_cast<std::uint32_t>(std::uint64_t{bits} * 0x9E3779B9U >> 32);
  }
}

// Equal, or with `Folded` equal but for the case of the letters A to Z. Compares words, not
// bytes: a name shorter than eight bytes is read as one word made of the loads that cover it.
template <bool Folded>
RTL_LOOKUP_INLINE bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // words that are equal as they are need no folding, as in most lookups
  const auto same = [](std::uint64_t x, std::uint64_t y) {
    return x == y || (Folded && FoldWord(x) == FoldWord(y));
  };
  const std::size_t n = a.size();
  const char* const x = a.data();
  const char* const y = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(Load64(x + i), Load64(y + i))) return false;
    }
    return same(Load64(x + n - 8), Load64(y + n - 8));
  }
  if (n >= 4) {
    return same(Load32(x) | Load32(x + n - 4) << 32, Load32(y) | Load32(y + n - 4) << 32);
  }
  if (n == 0) return true;  // an empty view may have no data at all
  // the first, middle and last bytes are every byte of a name of one to three
  const auto bytes = [n](const char* p) {
    const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
    return byte(p[0]) | byte(p[n / 2]) << 8 | byte(p[n - 1]) << 16;
  };
  return same(bytes(x), bytes(y));
}

// Equal but for the case of the letters A to Z: how method names match.
RTL_LOOKUP_INLINE bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  return SameName<true>(a, b);
}

}  // namespace System::Rtti::detail
