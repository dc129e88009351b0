// The one mapping between byte offsets and (line, character) positions, in UTF-8 bytes or UTF-16 units.
//
// A line ends at "\n", "\r\n" or "\r" (one terminator each). A character is a well-formed UTF-8 sequence or,
// where the bytes are not one, a single byte; it counts 2 UTF-16 units above U+FFFF, else 1. The line starts
// are found once; every query then walks one line at most, and none on a line of ASCII only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/text_edit.h"

namespace tarnu::syntax {

enum class Encoding { utf8, utf16 };

struct LineColumn {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

class LineIndex {
 public:
  // Keeps a view: the text must outlive the index and stay put.
  explicit LineIndex(std::string_view text);
  // The same, made from the index of an earlier version of the text (whose text must still be alive): the
  // lines before the first changed byte and after the last are copied, moved.
  LineIndex(std::string_view text, const LineIndex& before);
  // The same, with where the texts differ found already.
  LineIndex(std::string_view text, const LineIndex& before, const TextEdit& change);

  // Offsets past the end clamp to the end; an offset inside a character counts as that character's start,
  // and one inside a line's terminator as the line's end.
  LineColumn position(std::size_t offset, Encoding encoding) const;
  // A character inside a character (mid UTF-8 sequence, between a surrogate pair's halves) clamps to that
  // character's start; past the end of its line (terminator excluded) to the line's end; a line past the last
  // clamps to the end of the text.
  std::size_t offset(LineColumn position, Encoding encoding) const;

  // position() for an offset known to lie on `line` (line_of(offset) == line), without the search.
  LineColumn position_on(std::uint32_t line, std::size_t offset, Encoding encoding) const;

  std::uint32_t line_of(std::size_t offset) const;
  std::size_t line_count() const { return starts_.size(); }
  std::size_t line_start(std::uint32_t line) const;
  // Before its terminator.
  std::size_t line_end(std::uint32_t line) const;

  std::string_view text() const { return text_; }
  // Whether the line holds only ASCII: then a position's character is its offset from the line's start.
  bool is_ascii(std::uint32_t line) const { return ascii_[line] != 0; }

 private:
  void scan(std::size_t from, const LineIndex* before, std::size_t same_from);

  std::string_view text_;
  std::vector<std::uint32_t> starts_;  // offsets are 32-bit, as the tokens' (texts are below 4 GiB)
  // Whether each line holds only ASCII, where a character is a byte in either encoding and a position
  // needs no walk along its line. A byte a line: copying runs of bits from an earlier version went bit by bit.
  std::vector<std::uint8_t> ascii_;
};

// The length of the character at `p` (before `end`): that of the well-formed UTF-8 sequence there, else 1.
std::size_t character_length(const char* p, const char* end) noexcept;

}  // namespace tarnu::syntax
