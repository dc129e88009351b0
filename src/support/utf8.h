// UTF-8 as RFC 3629 defines it (no overlong forms, no surrogates, nothing above U+10FFFF): the one table
// of well-formed sequences that the framing, the JSON reader and writer, the URL parser and the hover's
// character classes all go by.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnu::support {

constexpr bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length (1 to 4) of the well-formed sequence that begins at `p`, which is before `end`; or, when the
// bytes from `p` are not one, the negated number of bytes that a decoder replaces with one U+FFFD: the
// lead byte and the continuation bytes that were still acceptable after it (the "maximal subpart").
int utf8_sequence_length(const char* p, const char* end) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// The code point that begins at byte `pos` of `text` and the number of bytes it takes; an ill-formed
// sequence reads as U+FFFD over its maximal subpart, so a scan always advances. At the end: {0, 0}.
struct DecodedChar {
  char32_t code_point;
  std::size_t length;
};
DecodedChar decode_utf8_at(std::string_view text, std::size_t pos) noexcept;

}  // namespace tarnu::support
