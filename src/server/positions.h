// Positions as the client counts them, for one document: the one place where byte offsets of the text
// become the protocol's lines and characters and back, in the encoding negotiated at `initialize`.
#pragma once

#include <cstddef>

#include "lsp/client_options.h"
#include "lsp/types.h"
#include "syntax/line_index.h"
#include "syntax/tree.h"

namespace tarnu::server {

class Positions {
 public:
  Positions(const syntax::LineIndex& lines, lsp::PositionEncoding encoding)
      : lines_(lines),
        encoding_(encoding == lsp::PositionEncoding::utf8 ? syntax::Encoding::utf8 : syntax::Encoding::utf16) {}

  lsp::Position position(std::size_t offset) const {
    auto at = lines_.position(offset, encoding_);
    return {at.line, at.character};
  }
  lsp::Range range(syntax::Span span) const { return {position(span.begin), position(span.end)}; }
  // A position inside a character, or past the end of its line, is clamped to the line.
  std::size_t offset(lsp::Position position) const {
    return lines_.offset({position.line, position.character}, encoding_);
  }
  syntax::Encoding encoding() const { return encoding_; }
  const syntax::LineIndex& lines() const { return lines_; }

 private:
  const syntax::LineIndex& lines_;
  syntax::Encoding encoding_;
};

// Positions of offsets that never decrease, such as those of tokens in document order: the line is found by
// stepping forward from the last one rather than by a search.
class ForwardPositions {
 public:
  explicit ForwardPositions(const Positions& positions) : lines_(positions.lines()), encoding_(positions.encoding()) {}

  lsp::Position position(std::size_t offset) {
    // An offset many lines on (the first one asked, after a stretch known without positions) is searched for.
    constexpr std::uint32_t kSteps = 8;
    if (line_ + kSteps < lines_.line_count() && lines_.line_start(line_ + kSteps) <= offset) {
      line_ = lines_.line_of(offset);
    }
    while (line_ + 1 < lines_.line_count() && lines_.line_start(line_ + 1) <= offset) ++line_;
    auto at = lines_.position_on(line_, offset, encoding_);
    return {at.line, at.character};
  }
  std::uint32_t line() const { return line_; }

 private:
  const syntax::LineIndex& lines_;
  syntax::Encoding encoding_;
  std::uint32_t line_ = 0;
};

// The offset from which every position in the text is the one the same text had in the version that
// `reuse` relates it to, which had `lines_before` lines (SIZE_MAX when there is none): from the first line
// that begins past the edit, when the edit left as many lines as there were. (Before the edit, text and
// positions are the same anyway.)
inline std::size_t same_positions_from(const syntax::LineIndex& lines, std::size_t lines_before,
                                       const syntax::Tree& tree, const syntax::ItemReuse& reuse) {
  const syntax::Tokens& tokens = tree.tokens();
  if (lines.line_count() != lines_before || reuse.resume >= tokens.size()) return SIZE_MAX;
  const std::uint32_t line = lines.line_of(tokens.starts[reuse.resume]) + 1;
  return line < lines.line_count() ? lines.line_start(line) : SIZE_MAX;
}

}  // namespace tarnu::server
