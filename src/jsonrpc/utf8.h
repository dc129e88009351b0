// UTF-8 validation (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <string_view>

namespace tarnu::jsonrpc {

bool is_valid_utf8(std::string_view text) noexcept;

// Where the well-formed sequence of two to four bytes that begins at `p` ends, or null when the bytes
// from `p` (which is before `end`) are not one.
const char* skip_multibyte_utf8(const char* p, const char* end) noexcept;

}  // namespace tarnu::jsonrpc
