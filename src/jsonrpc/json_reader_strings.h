// Reading the contents of one JSON string literal: the characters between its quotes, escapes decoded.
// Two readers that must agree on every input: the one the JSON reader uses, which looks at blocks of sixteen
// or sixty-four bytes and checks, UTF-8 included, and decodes in the same single pass over the input
// (json_string_runs.h); and a byte loop, kept as the reference it is tested against.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu::jsonrpc {

// How read_string_contents looks at the input: in SSE2 blocks of sixteen and sixty-four bytes, or also in
// AVX-512 blocks where the processor has them (the default). The choice is there to test both.
enum class StringBlocks { sse2, widest };

// `p` is just after the opening quote, `end` the end of the input. Gives where the closing quote ends
// and the contents in `out`, or null when the literal is not closed, holds a raw control character or a
// malformed escape, or is not valid UTF-8 (what `out` then holds is unspecified).
const char* read_string_contents(const char* p, const char* end, std::string& out,
                                 StringBlocks blocks = StringBlocks::widest);
const char* read_string_contents_bytewise(const char* p, const char* end, std::string& out);

class LiteralPredecoder;
class LongContents;

// While one lives, on the thread that made it, `input` is promised to be read once, front to back, by
// whatever decodes it there: reading a long string literal inside it then gives back the pages of the
// literal as they are copied (they read as zero afterwards), so that a document of many MiB is not held
// twice at once, as its literal and as its text. Scopes nest; the innermost counts.
// With a `predecoded` that was fed `input` as it arrived, and at last whole, the long literals it decoded
// are taken from it instead of being decoded again: contents, end and pages given back as reading them here
// would give.
class ReadOnceInput {
 public:
  // Whether pages at or after `at` were given back by the innermost scope on this thread: bytes from there
  // can no longer be read again.
  static bool given_back_after(const char* at);

  explicit ReadOnceInput(std::string_view input, LiteralPredecoder* predecoded = nullptr);
  ~ReadOnceInput();
  ReadOnceInput(const ReadOnceInput&) = delete;
  ReadOnceInput& operator=(const ReadOnceInput&) = delete;

 private:
  const char* previous_begin_;
  const char* previous_end_;
  const char* previous_given_back_to_;
  LiteralPredecoder* previous_predecoded_;
};

// Decodes the long string literals of a message body while the body is still arriving, as
// read_string_contents would once the body is whole, so that the wait for the last bytes of a large document
// is spent decoding the first ones. It finds literals by their quotes alone: where the body is not valid JSON
// before a literal, the JSON reader fails before reaching it, and never asks for it. A literal that does not
// decode is left to the reader, which then finds the same fault, and so is everything after a container that
// the reader would keep as text (deeper than `tree_depth`), which must still be there to read. Input is let
// go behind it exactly where the reader would give it back (ReadOnceInput), cut out of the body or its pages
// given back: the body must be read under a ReadOnceInput that holds this.
class LiteralPredecoder {
 public:
  // For a body of `length` bytes, whose outermost object's containers nested deeper than `tree_depth` are
  // kept as text.
  LiteralPredecoder(std::size_t length, std::size_t tree_depth);
  ~LiteralPredecoder();
  LiteralPredecoder(const LiteralPredecoder&) = delete;
  LiteralPredecoder& operator=(const LiteralPredecoder&) = delete;

  // Bytes of the body that are never read again, from `at`.
  struct Cut {
    std::size_t at;
    std::size_t count;
  };

  // Decodes what it can of `arrived`, the first bytes of the body (all of it at last, which finishes every
  // literal). The bytes may move between calls, but must not change, except by a cut: while the body is
  // still arriving, the input of a long literal that the reader would give back is given as bytes to cut
  // out of the body (which is then that much shorter) before it is called again.
  [[nodiscard]] std::optional<Cut> advance(std::string_view arrived);

  // How many long literals it holds for the reader to take rather than decode: those it has finished,
  // those that do not decode after input of them was let go included, less those taken.
  std::size_t waiting() const;

  // Used by read_string_contents: for the literal whose contents begin at `p` in `body` (which ends at
  // `end`), where it ends with its contents moved into `out` and the end of the last pages given back set
  // in `given_back_to` (left alone when none were), or null when it does not decode; nothing when it was
  // not decoded here, or was taken already.
  std::optional<const char*> take(std::string_view body, const char* p, const char* end, std::string& out,
                                  const char*& given_back_to);

 private:
  struct Literal {
    std::size_t begin;  // of the contents, after the opening quote
    std::size_t end;    // after the closing quote
    std::string contents;
    std::optional<std::size_t> given_back_to;  // the end of the last input pages given back
    bool decoded;                              // false: it does not decode, and pages of it are gone
  };
  enum class State { between, short_literal, long_literal, done };

  void decode(std::string_view arrived);

  std::size_t length_;
  std::size_t tree_depth_;
  State state_ = State::between;
  std::size_t at_ = 0;     // the next byte to look at
  std::size_t open_ = 0;   // containers open at `at_`, between literals
  std::size_t begin_ = 0;  // of the contents of the literal being decoded
  std::unique_ptr<char[]> staging_;
  std::size_t staged_ = 0;
  bool give_back_ = false;
  std::size_t released_ = 0;
  std::optional<std::size_t> given_back_to_;
  bool cut_pending_ = false;  // bytes from `cut_from_` to `cut_to_` are to be cut
  std::size_t cut_from_ = 0;
  std::size_t cut_to_ = 0;
  std::string contents_;
  std::unique_ptr<LongContents> long_;  // writing into `contents_`, so it goes first
  std::vector<Literal> literals_;
};

}  // namespace tarnu::jsonrpc
