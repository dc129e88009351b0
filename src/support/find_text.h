// Finding a short text in a long one, and the n-th of a byte, a block of positions at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnu::support {

// How the searches below look at the text: a byte at a time (the reference the others are tested against), in SSE2
// blocks, or in the widest blocks the processor has (AVX2 where present, else SSE2).
enum class Blocks { bytes, sse2, widest };

// Where `needle` first occurs in `haystack` at or after `from`, or npos: what std::string_view::find
// gives. Positions are tried a block at a time by their first and last byte, and only those where both
// match are compared whole; a word of a document is found at several bytes per instruction. Except with
// Blocks::bytes, a search through several MiB is split in two halves searched at once, the second on the
// side thread (support/side_thread.h).
std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0,
                      Blocks blocks = Blocks::widest) noexcept;

// Where the `count`-th occurrence of `byte` in `text` is (counting from 1), or npos when there are fewer:
// the start of line `count` is just after the `count`-th line feed. Whole chunks of 4 KiB are counted at
// memory speed; only the chunk where the count runs out is searched. A text of several MiB is counted in two
// halves at once, as find_text searches it.
std::size_t find_nth(std::string_view text, char byte, std::size_t count, Blocks blocks = Blocks::widest) noexcept;

}  // namespace tarnu::support
