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

}  // namespace tarnu::server
