// Finding a short text in a long one, sixteen positions at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnu::support {

// Where `needle` first occurs in `haystack` at or after `from`, or npos: what std::string_view::find
// gives. Positions are tried sixteen at a time by their first and last byte, and only those where both
// match are compared whole; a word of a document is found at several bytes per instruction.
std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0) noexcept;

// Where the `count`-th occurrence of `byte` in `text` is (counting from 1), or npos when there are fewer:
// the start of line `count` is just after the `count`-th line feed. Bytes are counted sixteen at a time.
std::size_t find_nth(std::string_view text, char byte, std::size_t count) noexcept;

}  // namespace tarnu::support
