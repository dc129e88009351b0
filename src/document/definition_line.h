// The rule of a definition line, the one every search for a document's own functions and constants goes
// by: a line that, trimmed, reads "fn NAME(" or "const NAME:", white space around the name allowed.
#pragma once

#include <optional>
#include <string_view>

namespace tarnu::document {

// The name that the trimmed line `trimmed` defines when it reads "<keyword><name><delimiter>...": the
// function of "fn " with '(', the constant of "const " with ':'.
std::optional<std::string_view> defined_name(std::string_view trimmed, std::string_view keyword, char delimiter);

// The line without the White_Space characters at its ends. ASCII characters are classified without decoding
// or a property lookup, so only non-ASCII characters at the ends cost one.
std::string_view trim_line(std::string_view text);

}  // namespace tarnu::document
