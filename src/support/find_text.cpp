#include "support/find_text.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnu::support {

std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from) noexcept {
  const std::size_t n = needle.size();
  if (from > haystack.size() || haystack.size() - from < n) return std::string_view::npos;
  if (n == 0) return from;
  const char* const p = haystack.data();
  const std::size_t starts = haystack.size() - n + 1;  // a match can begin before this
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  for (; starts - i >= 16; i += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (std::memcmp(p + at, needle.data(), n) == 0) return at;
      mask &= mask - 1;
    }
  }
#endif
  return haystack.find(needle, i);
}

namespace {

// The bits set in a 16-bit mask. std::popcount becomes a library call where the processor's instruction is
// not assumed (it is not part of baseline x86-64), which costs more than these few operations.
constexpr unsigned count_bits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}
static_assert(count_bits16(0) == 0 && count_bits16(0xFFFF) == 16 && count_bits16(0x8421) == 4);

}  // namespace

std::size_t find_nth(std::string_view text, char byte, std::size_t count) noexcept {
  if (count == 0) return std::string_view::npos;
  const char* const p = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; size - i >= 16; i += 16) {
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), wanted)));
    const std::size_t found = count_bits16(mask);
    if (found < count) {
      count -= found;
      continue;
    }
    while (--count > 0) mask &= mask - 1;
    return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; i < size; ++i) {
    if (p[i] == byte && --count == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace tarnu::support
