#include "support/find_text.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/side_thread.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tarnu::support {

namespace {

// Searches through this many bytes or more are split in two, the second half on the side thread
// (support/side_thread.h): at memory speed a search through a text of many MiB takes milliseconds, and
// two cores read it faster than one. The side thread's half goes in steps of kSideStep, between which it
// looks whether it is still needed.
constexpr std::size_t kSplitFrom = 4 << 20;
constexpr std::size_t kSideStep = 256 << 10;

#if defined(__SSE2__)
// Positions from `i` on, sixteen at a time, while a whole block of them can begin a match: where the next
// ones start, or the match.
std::size_t find_text_sse2(const char* p, std::size_t starts, std::string_view needle, std::size_t& i) noexcept {
  const std::size_t n = needle.size();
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
  return std::string_view::npos;
}

// The same, thirty-two at a time.
__attribute__((target("avx2"))) std::size_t find_text_avx2(const char* p, std::size_t starts, std::string_view needle,
                                                           std::size_t& i) noexcept {
  const std::size_t n = needle.size();
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  for (; starts - i >= 32; i += 32) {
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + n - 1));
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, last))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (std::memcmp(p + at, needle.data(), n) == 0) return at;
      mask &= mask - 1;
    }
  }
  return find_text_sse2(p, starts, needle, i);
}
#endif

}  // namespace

namespace {

// One search, on one thread.
std::size_t find_text_here(std::string_view haystack, std::string_view needle, std::size_t from,
                           Blocks blocks) noexcept {
  const std::size_t n = needle.size();
  if (from > haystack.size() || haystack.size() - from < n) return std::string_view::npos;
  if (n == 0) return from;
  const std::size_t starts = haystack.size() - n + 1;  // a match can begin before this
  std::size_t i = from;
#if defined(__SSE2__)
  if (blocks != Blocks::bytes) {
    const std::size_t found = blocks == Blocks::widest && __builtin_cpu_supports("avx2")
                                  ? find_text_avx2(haystack.data(), starts, needle, i)
                                  : find_text_sse2(haystack.data(), starts, needle, i);
    if (found != std::string_view::npos) return found;
  }
#endif
  return haystack.find(needle, i);
}

// Where a match can begin in [from, to).
std::size_t find_text_between(std::string_view haystack, std::string_view needle, std::size_t from, std::size_t to,
                              Blocks blocks) noexcept {
  return find_text_here(haystack.substr(0, to + needle.size() - 1), needle, from, blocks);
}

// The first half of the positions is searched here while the side thread searches the second half, in steps,
// so that it stops soon after this half has found the first match.
std::size_t find_text_split(std::string_view haystack, std::string_view needle, std::size_t from,
                            Blocks blocks) noexcept {
  const std::size_t starts = haystack.size() - needle.size() + 1;
  const std::size_t middle = from + (starts - from) / 2;
  std::atomic<bool> found_here{false};
  std::size_t found_beside = std::string_view::npos;
  SideWork beside([&] {
    for (std::size_t i = middle; i < starts && !found_here.load(std::memory_order_relaxed); i += kSideStep) {
      found_beside = find_text_between(haystack, needle, i, std::min(starts, i + kSideStep), blocks);
      if (found_beside != std::string_view::npos) break;
    }
  });
  const std::size_t found = find_text_between(haystack, needle, from, middle, blocks);
  if (found != std::string_view::npos) found_here.store(true, std::memory_order_relaxed);
  beside.wait();
  return found != std::string_view::npos ? found : found_beside;
}

}  // namespace

std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from, Blocks blocks) noexcept {
  const bool long_search = !needle.empty() && from <= haystack.size() && haystack.size() - from >= kSplitFrom &&
                           haystack.size() - from >= needle.size();
  if (blocks != Blocks::bytes && long_search) return find_text_split(haystack, needle, from, blocks);
  return find_text_here(haystack, needle, from, blocks);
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

// Whole chunks are counted first, without looking for where the count runs out: a byte compare adds one to
// a byte counter per match (at most 64 per chunk, so none overflows), and the counters are summed once per
// chunk. Only the chunk where the count runs out is walked sixteen bytes at a time.
#if defined(__SSE2__)
constexpr std::size_t kChunk = 4096;

std::size_t count_chunk_sse2(const char* p, char byte) noexcept {
  const __m128i wanted = _mm_set1_epi8(byte);
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  const auto at = [p](std::size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
  for (std::size_t i = 0; i < kChunk; i += 64) {
    // A match compares as -1, so subtracting it adds one.
    a = _mm_sub_epi8(a, _mm_cmpeq_epi8(at(i), wanted));
    b = _mm_sub_epi8(b, _mm_cmpeq_epi8(at(i + 16), wanted));
    c = _mm_sub_epi8(c, _mm_cmpeq_epi8(at(i + 32), wanted));
    d = _mm_sub_epi8(d, _mm_cmpeq_epi8(at(i + 48), wanted));
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i sums = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                                     _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero)));
  return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

__attribute__((target("avx2"))) std::size_t count_chunk_avx2(const char* p, char byte) noexcept {
  const __m256i wanted = _mm256_set1_epi8(byte);
  __m256i a = _mm256_setzero_si256(), b = a;
  for (std::size_t i = 0; i < kChunk; i += 64) {
    const auto* block = reinterpret_cast<const __m256i*>(p + i);
    a = _mm256_sub_epi8(a, _mm256_cmpeq_epi8(_mm256_loadu_si256(block), wanted));
    b = _mm256_sub_epi8(b, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), wanted));
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::size_t>(_mm_cvtsi128_si64(half)) +
         static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

// From `i` on, thirty-two bytes at a time while the count does not run out, and where it does: the position,
// or npos with `i` where the whole blocks end. The processors that have AVX2 all count bits in one instruction.
__attribute__((target("avx2,popcnt"))) std::size_t find_nth_in_blocks_avx2(const char* p, std::size_t size, char byte,
                                                                           std::size_t& count,
                                                                           std::size_t& i) noexcept {
  const __m256i wanted = _mm256_set1_epi8(byte);
  for (; size - i >= 32; i += 32) {
    auto mask = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), wanted)));
    const auto found = static_cast<std::size_t>(__builtin_popcount(mask));
    if (found < count) {
      count -= found;
      continue;
    }
    while (--count > 0) mask &= mask - 1;
    return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return std::string_view::npos;
}

std::size_t find_nth_in_blocks_sse2(const char*, std::size_t, char, std::size_t&, std::size_t&) noexcept {
  return std::string_view::npos;  // the sixteen-byte blocks that follow do it all
}

// Chunks counted by `count_chunk`, the rest in the blocks of `find_in_blocks`, then sixteen bytes at a time,
// then byte by byte. `count` is left less the occurrences passed, so that a search that runs out can go on
// in the bytes that follow.
template <class CountChunk, class FindInBlocks> std::size_t find_nth_blocks(std::string_view text, char byte,
                                                                            std::size_t& count, CountChunk count_chunk,
                                                                            FindInBlocks find_in_blocks) noexcept {
  if (count == 0) return std::string_view::npos;
  const char* const p = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; size - i >= kChunk; i += kChunk) {
    const std::size_t found = count_chunk(p + i, byte);
    if (found >= count) break;
    count -= found;
  }
  if (const std::size_t found = find_in_blocks(p, size, byte, count, i); found != std::string_view::npos) return found;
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
  for (; i < size; ++i) {
    if (p[i] == byte && --count == 0) return i;
  }
  return std::string_view::npos;
}

// The first half is searched here while the side thread counts the occurrences in each block of the second
// half; when the count runs out there, only the block where it does is searched again.
template <class CountChunk, class FindInBlocks> std::size_t find_nth_split(std::string_view text, char byte,
                                                                           std::size_t count, CountChunk count_chunk,
                                                                           FindInBlocks find_in_blocks) noexcept {
  constexpr std::size_t kBlock = 64 * kChunk;
  const std::size_t middle = text.size() / 2 / kChunk * kChunk;
  const std::string_view second = text.substr(middle);
  std::vector<std::size_t> counts((second.size() + kBlock - 1) / kBlock);
  std::atomic<bool> found_here{false};
  SideWork beside([&] {
    for (std::size_t block = 0; block < counts.size() && !found_here.load(std::memory_order_relaxed); ++block) {
      const std::string_view bytes = second.substr(block * kBlock, kBlock);
      std::size_t i = 0;
      for (; bytes.size() - i >= kChunk; i += kChunk) counts[block] += count_chunk(bytes.data() + i, byte);
      counts[block] +=
          static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), byte));
    }
  });
  const std::size_t found = find_nth_blocks(text.substr(0, middle), byte, count, count_chunk, find_in_blocks);
  if (found != std::string_view::npos) found_here.store(true, std::memory_order_relaxed);
  beside.wait();
  if (found != std::string_view::npos) return found;
  for (std::size_t block = 0; block < counts.size(); ++block) {
    if (counts[block] < count) {
      count -= counts[block];
      continue;
    }
    return middle + block * kBlock +
           find_nth_blocks(second.substr(block * kBlock, kBlock), byte, count, count_chunk, find_in_blocks);
  }
  return std::string_view::npos;
}

template <class CountChunk, class FindInBlocks> std::size_t find_nth_with(std::string_view text, char byte,
                                                                          std::size_t count, CountChunk count_chunk,
                                                                          FindInBlocks find_in_blocks) noexcept {
  if (text.size() >= kSplitFrom && count > 0) return find_nth_split(text, byte, count, count_chunk, find_in_blocks);
  return find_nth_blocks(text, byte, count, count_chunk, find_in_blocks);
}
#endif

}  // namespace

std::size_t find_nth(std::string_view text, char byte, std::size_t count, Blocks blocks) noexcept {
#if defined(__SSE2__)
  if (blocks == Blocks::widest && __builtin_cpu_supports("avx2"))
    return find_nth_with(text, byte, count, count_chunk_avx2, find_nth_in_blocks_avx2);
  if (blocks != Blocks::bytes) return find_nth_with(text, byte, count, count_chunk_sse2, find_nth_in_blocks_sse2);
#endif
  if (count == 0) return std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == byte && --count == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace tarnu::support
