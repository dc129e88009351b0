// Reading the contents of one JSON string literal: the characters between its quotes, escapes decoded.
// Two readers that must agree on every input: the one the JSON reader uses, which looks at blocks of sixteen
// or sixty-four bytes and checks, UTF-8 included, and decodes in the same single pass over the input; and a
// byte loop, kept as the reference it is tested against.
#pragma once

#include <string>
#include <string_view>

namespace tarnu::jsonrpc {

// `p` is just after the opening quote, `end` the end of the input. Gives where the closing quote ends
// and the contents in `out`, or null when the literal is not closed, holds a raw control character or a
// malformed escape, or is not valid UTF-8 (what `out` then holds is unspecified).
const char* read_string_contents(const char* p, const char* end, std::string& out);
const char* read_string_contents_bytewise(const char* p, const char* end, std::string& out);

// While one lives, on the thread that made it, `input` is promised to be read once, front to back, by
// whatever decodes it there: reading a long string literal inside it then gives back the pages of the
// literal as they are copied (they read as zero afterwards), so that a document of many MiB is not held
// twice at once, as its literal and as its text. Scopes nest; the innermost counts.
class ReadOnceInput {
 public:
  // Whether pages at or after `at` were given back by the innermost scope on this thread: bytes from there
  // can no longer be read again.
  static bool given_back_after(const char* at);

  explicit ReadOnceInput(std::string_view input);
  ~ReadOnceInput();
  ReadOnceInput(const ReadOnceInput&) = delete;
  ReadOnceInput& operator=(const ReadOnceInput&) = delete;

 private:
  const char* previous_begin_;
  const char* previous_end_;
  const char* previous_given_back_to_;
};

}  // namespace tarnu::jsonrpc
