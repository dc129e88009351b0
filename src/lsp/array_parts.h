// Results written once and kept between requests: a later version of a result copies the text of the parts
// that did not change instead of writing them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lsp/feature_results.h"

namespace tarnu::lsp {

// The text of a JSON array in parts, each of any number of its elements (an outline's item, the folds of
// an item, a semantic token's five numbers), with where each part starts.
class ArrayParts {
 public:
  void write(const DocumentSymbol& symbol);
  void write(std::span<const FoldingRange> ranges);
  void write(std::span<const UInteger> numbers);
  // Parts [first, last) of `from`, copied.
  void copy(const ArrayParts& from, std::size_t first, std::size_t last);

  std::size_t size() const { return starts_.size(); }
  // "[...]": the parts joined.
  std::string array() const;

 private:
  std::string text_;  // each element followed by a comma
  std::vector<std::uint32_t> starts_;
};

Written<std::optional<DocumentSymbols>> written_symbols(const ArrayParts& symbols);
Written<std::optional<SemanticTokens>> written_tokens(const ArrayParts& data);
Written<std::optional<std::vector<FoldingRange>>> written_folds(const ArrayParts& ranges);
// Results written whole.
Written<std::optional<DocumentSymbols>> written(const std::optional<DocumentSymbols>& symbols);
Written<std::optional<SemanticTokens>> written(const std::optional<SemanticTokens>& tokens);
Written<std::optional<std::vector<FoldingRange>>> written(const std::optional<std::vector<FoldingRange>>& ranges);

}  // namespace tarnu::lsp
