#include "lsp/array_parts.h"

#include <charconv>

#include "lsp/encode.h"
#include "lsp/result_structures.h"

namespace tarnu::lsp {

void ArrayParts::write(const DocumentSymbol& symbol) {
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  write_text(text_, symbol);
  text_ += ',';
}

void ArrayParts::write(std::span<const FoldingRange> ranges) {
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  for (const auto& range : ranges) {
    write_text(text_, range);
    text_ += ',';
  }
}

void ArrayParts::write(std::span<const UInteger> numbers) {
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  char digits[12 * 8];
  for (std::size_t i = 0; i < numbers.size();) {
    char* at = digits;
    for (const std::size_t stop = std::min(numbers.size(), i + 8); i < stop; ++i) {
      at = std::to_chars(at, at + 11, numbers[i]).ptr;
      *at++ = ',';
    }
    text_.append(digits, at);
  }
}

void ArrayParts::copy(const ArrayParts& from, std::size_t first, std::size_t last) {
  if (first >= last) return;
  const std::uint32_t begin = from.starts_[first];
  const std::size_t end = last < from.starts_.size() ? from.starts_[last] : from.text_.size();
  // Offsets are kept in 32 bits: a result of 4 GiB is far past any document the server holds.
  const auto shift = static_cast<std::uint32_t>(text_.size()) - begin;  // modulo 2^32
  const std::size_t at = starts_.size();
  starts_.resize(at + (last - first));
  for (std::size_t k = 0; k < last - first; ++k) starts_[at + k] = from.starts_[first + k] + shift;
  text_.append(from.text_, begin, end - begin);
}

std::string ArrayParts::array() const {
  std::string out;
  out.reserve(text_.size() + 2);
  out += '[';
  out.append(text_.data(), text_.empty() ? 0 : text_.size() - 1);
  out += ']';
  return out;
}

Written<std::optional<DocumentSymbols>> written_symbols(const ArrayParts& symbols) { return {symbols.array()}; }

Written<std::optional<std::vector<FoldingRange>>> written_folds(const ArrayParts& ranges) { return {ranges.array()}; }

Written<std::optional<SemanticTokens>> written_tokens(const ArrayParts& data) {
  // SemanticTokens without a resultId: its one member.
  return {"{\"data\":" + data.array() + "}"};
}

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

}  // namespace tarnu::lsp
