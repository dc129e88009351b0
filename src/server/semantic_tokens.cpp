// Semantic tokens: the syntax layer's classification of every name, keyword, number and comment, in the
// protocol's relative encoding, each token cut at line ends unless the client takes tokens across lines.
#include "server/backend.h"
#include "syntax/structure.h"

namespace tarnu::server {
namespace {

class TokenWriter {
 public:
  explicit TokenWriter(const Positions& at) : at_(at) {}

  void add(const syntax::SemanticToken& token, bool multiline) {
    const auto start = at_.position(token.span.begin);
    const auto end = at_.position(token.span.end);
    if (start.line == end.line || multiline) {
      const auto length =
          start.line == end.line ? end.character - start.character : measure(token.span.begin, token.span.end);
      push(start, length, token);
      return;
    }
    const auto& lines = at_.lines();
    for (std::uint32_t line = start.line; line <= end.line; ++line) {
      const std::size_t begin = line == start.line ? token.span.begin : lines.line_start(line);
      const std::size_t stop = line == end.line ? token.span.end : lines.line_end(line);
      if (stop <= begin) continue;
      push(at_.position(begin), measure(begin, stop), token);
    }
  }

  std::vector<lsp::UInteger> take() { return std::move(data_); }

 private:
  // The length of a range in the negotiated units, across line ends too.
  std::uint32_t measure(std::size_t begin, std::size_t end) const {
    std::uint32_t units = 0;
    const auto& lines = at_.lines();
    for (std::uint32_t line = lines.line_of(begin); begin < end; ++line) {
      const std::size_t line_end = std::min<std::size_t>(lines.line_end(line), end);
      if (line_end > begin) units += at_.position(line_end).character - at_.position(begin).character;
      const std::size_t next = line + 1 < lines.line_count() ? lines.line_start(line + 1) : end;
      units += static_cast<std::uint32_t>(std::min(next, end) - std::min(line_end, end));
      begin = next;
    }
    return units;
  }

  void push(lsp::Position start, std::uint32_t length, const syntax::SemanticToken& token) {
    if (length == 0) return;
    const std::uint32_t delta_line = start.line - line_;
    const std::uint32_t delta_start = delta_line == 0 ? start.character - character_ : start.character;
    data_.insert(data_.end(),
                 {delta_line, delta_start, length, static_cast<std::uint32_t>(token.type), token.modifiers});
    line_ = start.line;
    character_ = start.character;
  }

  const Positions& at_;
  std::vector<lsp::UInteger> data_;
  std::uint32_t line_ = 0;
  std::uint32_t character_ = 0;
};

}  // namespace

asio::awaitable<lsp::Answer<std::optional<lsp::SemanticTokens>>> Backend::semantic_tokens_full(
    lsp::SemanticTokensParams params) {
  if (!offers(lsp::Feature::semanticTokens)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::SemanticTokens>();
  const Positions at = positions(*document);
  TokenWriter writer(at);
  for (const auto& token : syntax::semantic_tokens(document->tree())) writer.add(token, options_.multiline_tokens);
  co_return std::optional(lsp::SemanticTokens{.data = writer.take()});
}

asio::awaitable<lsp::Answer<std::optional<lsp::SemanticTokens>>> Backend::semantic_tokens_range(
    lsp::SemanticTokensRangeParams params) {
  if (!offers(lsp::Feature::semanticTokens)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::SemanticTokens>();
  const Positions at = positions(*document);
  const std::size_t begin = at.offset(params.range.start);
  const std::size_t end = at.offset(params.range.end);
  TokenWriter writer(at);
  for (const auto& token : syntax::semantic_tokens(document->tree())) {
    if (token.span.end > begin && token.span.begin < end) writer.add(token, options_.multiline_tokens);
  }
  co_return std::optional(lsp::SemanticTokens{.data = writer.take()});
}

}  // namespace tarnu::server
