// Reading the contents of one JSON string literal: the characters between its quotes, escapes decoded.
// Two readers that must agree on every input: the one the JSON reader uses, which looks at SSE2 blocks of
// sixteen and sixty-four bytes and checks UTF-8 in the same pass (json_string_runs.h), and a byte loop, the
// reference it is tested against.
#pragma once

#include <string>

namespace tarnu::jsonrpc {

// `p` is just after the opening quote, `end` the end of the input. Gives where the closing quote ends
// and the contents in `out`, or null when the literal is not closed, holds a raw control character or a
// malformed escape, or is not valid UTF-8 (what `out` then holds is unspecified).
const char* read_string_contents(const char* p, const char* end, std::string& out);
const char* read_string_contents_bytewise(const char* p, const char* end, std::string& out);

}  // namespace tarnu::jsonrpc
