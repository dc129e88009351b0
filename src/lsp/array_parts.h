// Results written once and kept between requests: a later version of a result takes the parts that did not
// change from the earlier one, without copying their text, and writes only the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/feature_results.h"

namespace tarnu::lsp {

// The text of a JSON array in parts, each of any number of its elements (an outline's item, the folds of
// an item, a semantic token's five numbers). The text lies in chunks, each written by one version and
// shared, never changed, by the later versions that take parts of it.
class ArrayParts {
 public:
  void write(const DocumentSymbol& symbol);
  void write(std::span<const FoldingRange> ranges);
  void write(std::span<const UInteger> numbers);
  // Parts [first, last) of `from`: shared with it where they hold a fair share of their chunk, else copied.
  void copy(const ArrayParts& from, std::size_t first, std::size_t last);

  std::size_t size() const { return parts_; }
  // The array's text, "[...]", between `open` and `close` (constants, as "{\"data\":" and "}"), in pieces.
  template <class T> Written<T> written(std::string_view open = {}, std::string_view close = {}) const {
    Written<T> out;
    gather(open, close, out.pieces, out.keeper);
    return out;
  }
  // The same, joined.
  std::string array() const;

  // Pieces of chunks referred to: at most this many, after which parts are copied.
  static constexpr std::size_t kMostPieces = 32;
  std::size_t pieces() const { return pieces_.size(); }

 private:
  struct Chunk {
    std::string text;                   // each element followed by a comma
    std::vector<std::uint32_t> starts;  // where each part starts
    std::size_t end_of(std::uint32_t part) const { return part < starts.size() ? starts[part] : text.size(); }
  };
  struct Piece {
    std::shared_ptr<const Chunk> chunk;
    std::uint32_t first;  // parts [first, end) of the chunk
    std::uint32_t end;
  };

  // The chunk this one writes, with a piece of it last.
  Chunk& writing();
  void take(const std::shared_ptr<const Chunk>& chunk, std::uint32_t first, std::uint32_t end);
  void settle();
  void copy_parts(const Chunk& chunk, std::uint32_t first, std::uint32_t end);
  // The views of the array's text between `open` and `close`, and what keeps their chunks alive.
  void gather(std::string_view open, std::string_view close, std::vector<std::string_view>& views,
              std::shared_ptr<const void>& keeper) const;

  std::vector<Piece> pieces_;
  std::vector<std::size_t> piece_ends_;  // the parts up to the end of each piece
  std::shared_ptr<Chunk> own_;
  std::size_t parts_ = 0;
};

// Parts of `from` copied to `to` one at a time, in runs: a part that follows the last one copied extends the
// run, which is copied at once when another begins, when `to` is written to (flush first), or at the end.
class PartRuns {
 public:
  PartRuns(ArrayParts& to, const ArrayParts& from) : to_(to), from_(from) {}
  PartRuns(const PartRuns&) = delete;
  PartRuns& operator=(const PartRuns&) = delete;
  ~PartRuns() { flush(); }

  // The number that part `part` of `from` has in `to`.
  std::size_t copy(std::size_t part) {
    if (part != end_ || first_ == end_) {
      flush();
      first_ = part;
    }
    end_ = part + 1;
    return to_.size() + (end_ - first_) - 1;
  }
  // Parts [first, end) of `from`, after those copied so far.
  void copy(std::size_t first, std::size_t end) {
    if (first == end) return;
    if (first != end_ || first_ == end_) {
      flush();
      first_ = first;
    }
    end_ = end;
  }
  void flush() {
    if (first_ != end_) to_.copy(from_, first_, end_);
    first_ = end_ = 0;
  }

 private:
  ArrayParts& to_;
  const ArrayParts& from_;
  std::size_t first_ = 0;
  std::size_t end_ = 0;
};

Written<std::optional<DocumentSymbols>> written_symbols(const ArrayParts& symbols);
Written<std::optional<SemanticTokens>> written_tokens(const ArrayParts& data);
Written<std::optional<std::vector<FoldingRange>>> written_folds(const ArrayParts& ranges);
// Results written whole.
Written<std::optional<DocumentSymbols>> written(const std::optional<DocumentSymbols>& symbols);
Written<std::optional<SemanticTokens>> written(const std::optional<SemanticTokens>& tokens);
Written<std::optional<std::vector<FoldingRange>>> written(const std::optional<std::vector<FoldingRange>>& ranges);
// Diagnostics written once, to be sent again as long as they read the same.
Written<std::vector<Diagnostic>> written(const std::vector<Diagnostic>& diagnostics);

}  // namespace tarnu::lsp
