/*
 * Builds a JSON array's text in parts, each part ending with a comma, in shared chunks. Pieces
 * name runs of parts within one chunk, and piece_ends_ holds the running part count through each
 * piece. Text written here goes to the owned chunk. copy lets one ArrayParts refer to runs of
 * another's parts, and settle copies a run out instead when it uses too little of its chunk.
 * gather turns the pieces into views and a keeper.
 */
#include "lsp/array_parts.h"

#include <algorithm>
#include <charconv>

#include "lsp/encode.h"
#include "lsp/result_structures.h"

namespace tarnu::lsp {

// One part can hold several elements, since the span writers write all of theirs into a single
// part. settle may copy parts into the owned chunk, which can extend the last piece, so
// continuation is checked again afterward.
ArrayParts::Chunk& ArrayParts::writing() {
  if (!own_) own_ = std::make_shared<Chunk>();
  const auto next = [this] { return static_cast<std::uint32_t>(own_->starts.size()); };
  const auto continues = [&] {
    return !pieces_.empty() && pieces_.back().chunk == own_ && pieces_.back().end == next();
  };
  if (!continues()) {
    settle();
    if (!continues()) {
      pieces_.push_back({own_, next(), next()});
      piece_ends_.push_back(parts_);
    }
  }
  own_->starts.push_back(static_cast<std::uint32_t>(own_->text.size()));
  ++pieces_.back().end;
  ++piece_ends_.back();
  ++parts_;
  return *own_;
}

void ArrayParts::write(const DocumentSymbol& symbol) {
  std::string& text = writing().text;
  write_text(text, symbol);
  text += ',';
}

void ArrayParts::write(std::span<const FoldingRange> ranges) {
  std::string& text = writing().text;
  for (const auto& range : ranges) {
    write_text(text, range);
    text += ',';
  }
}

void ArrayParts::write(std::span<const UInteger> numbers) {
  std::string& text = writing().text;
  // Each number gets 11 characters for digits plus one for its comma, so eight fit in the buffer
  // before it is appended.
  char digits[12 * 8];
  for (std::size_t i = 0; i < numbers.size();) {
    char* at = digits;
    for (const std::size_t stop = std::min(numbers.size(), i + 8); i < stop; ++i) {
      at = std::to_chars(at, at + 11, numbers[i]).ptr;
      *at++ = ',';
    }
    text.append(digits, at);
  }
}

// Example: with piece_ends_ {3, 5} and first 4, upper_bound gives k 1 and before 3, so copying
// starts one part into the second piece.
void ArrayParts::copy(const ArrayParts& from, std::size_t first, std::size_t last) {
  last = std::min(last, from.parts_);
  if (first >= last) return;
  // The piece of `from` that holds part `first`, and the parts before it.
  std::size_t k = std::upper_bound(from.piece_ends_.begin(), from.piece_ends_.end(), first) - from.piece_ends_.begin();
  std::size_t before = k == 0 ? 0 : from.piece_ends_[k - 1];
  while (first < last) {
    const Piece& piece = from.pieces_[k];
    const auto begin = static_cast<std::uint32_t>(piece.first + (first - before));
    const std::size_t taken = std::min(last, from.piece_ends_[k]) - first;
    take(piece.chunk, begin, static_cast<std::uint32_t>(begin + taken));
    first += taken;
    before = from.piece_ends_[k];
    ++k;
  }
}

void ArrayParts::take(const std::shared_ptr<const Chunk>& chunk, std::uint32_t first, std::uint32_t end) {
  if (!pieces_.empty() && pieces_.back().chunk == chunk && pieces_.back().end == first) {
    pieces_.back().end = end;
  } else {
    settle();
    // Past kMostPieces, the parts are copied instead of referred to, which bounds the number of
    // views gather makes.
    if (pieces_.size() >= kMostPieces) {
      copy_parts(*chunk, first, end);
      return;
    }
    pieces_.push_back({chunk, first, end});
    piece_ends_.push_back(parts_);
  }
  piece_ends_.back() += end - first;
  parts_ += end - first;
}

// A piece goes on referring to its chunk only if it holds at least a quarter of the chunk's text, so that the
// chunks kept alive hold at most four times the text of the result (the last piece aside).
void ArrayParts::settle() {
  // The owned chunk is skipped because it still grows. Example: a piece of 100 bytes in a
  // 1000-byte chunk is copied, while one of 250 bytes is kept.
  if (pieces_.empty() || pieces_.back().chunk == own_) return;
  const Piece last = pieces_.back();
  const std::size_t bytes = last.chunk->end_of(last.end) - last.chunk->end_of(last.first);
  if (bytes * 4 >= last.chunk->text.size()) return;
  pieces_.pop_back();
  piece_ends_.pop_back();
  // The counts are taken back first because copy_parts counts the parts again through writing.
  parts_ -= last.end - last.first;
  copy_parts(*last.chunk, last.first, last.end);
}

void ArrayParts::copy_parts(const Chunk& chunk, std::uint32_t first, std::uint32_t end) {
  for (std::uint32_t part = first; part < end; ++part) {
    Chunk& own = writing();
    own.text.append(chunk.text, chunk.starts[part], chunk.end_of(part + 1) - chunk.starts[part]);
  }
}

// open, "[", the pieces, "]" and close are appended to views, which is not cleared first. keeper
// shares every chunk a view points into.
void ArrayParts::gather(std::string_view open, std::string_view close, std::vector<std::string_view>& views,
                        std::shared_ptr<const void>& keeper) const {
  views.reserve(pieces_.size() + 2);
  views.emplace_back(open);
  views.emplace_back("[");
  auto chunks = std::make_shared<std::vector<std::shared_ptr<const Chunk>>>();
  chunks->reserve(pieces_.size());
  for (const Piece& piece : pieces_) {
    const std::size_t begin = piece.chunk->end_of(piece.first);
    const std::size_t end = piece.chunk->end_of(piece.end);
    if (end == begin) continue;
    views.emplace_back(piece.chunk->text.data() + begin, end - begin);
    chunks->push_back(piece.chunk);
  }
  // Every element is followed by a comma: the last one's gives way to the bracket.
  if (views.size() > 2) views.back().remove_suffix(1);
  views.emplace_back("]");
  views.emplace_back(close);
  // An empty open or close adds no view.
  std::erase_if(views, [](std::string_view view) { return view.empty(); });
  keeper = std::move(chunks);
}

std::string ArrayParts::array() const {
  Written<std::string> joined = written<std::string>();
  std::string out;
  for (const std::string_view piece : joined.pieces) out += piece;
  return out;
}

Written<std::optional<DocumentSymbols>> written_symbols(const ArrayParts& symbols) {
  return symbols.written<std::optional<DocumentSymbols>>();
}

Written<std::optional<std::vector<FoldingRange>>> written_folds(const ArrayParts& ranges) {
  return ranges.written<std::optional<std::vector<FoldingRange>>>();
}

// Wraps the numbers in an object, giving {"data":[...]}.
Written<std::optional<SemanticTokens>> written_tokens(const ArrayParts& data) {
  // SemanticTokens without a resultId: its one member.
  return data.written<std::optional<SemanticTokens>>("{\"data\":", "}");
}

// Writes the whole value as text in one piece, for results that are not built in parts.
template <class T> Written<T> written_whole(const T& value) {
  Written<T> out;
  write_text(out.text, value);
  return out;
}

Written<std::optional<DocumentSymbols>> written(const std::optional<DocumentSymbols>& symbols) {
  return written_whole(symbols);
}

Written<std::optional<SemanticTokens>> written(const std::optional<SemanticTokens>& tokens) {
  return written_whole(tokens);
}

Written<std::optional<std::vector<FoldingRange>>> written(const std::optional<std::vector<FoldingRange>>& ranges) {
  return written_whole(ranges);
}

Written<std::vector<Diagnostic>> written(const std::vector<Diagnostic>& diagnostics) {
  return written_whole(diagnostics);
}

}  // namespace tarnu::lsp
