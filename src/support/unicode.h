// Unicode character classes used to cut words and trim lines, backed by ICU's property tables.
#pragma once

#include <string_view>

#include "support/utf8.h"

namespace tarnu::support {

bool is_alphabetic(char32_t c);   // Unicode property Alphabetic
bool is_number(char32_t c);       // general categories Nd, Nl, No
bool is_white_space(char32_t c);  // Unicode property White_Space

// `text` without the White_Space characters at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace tarnu::support
