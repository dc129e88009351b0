// Semantic tokens: the syntax layer's classification of every name, keyword, number and comment, in the
// protocol's relative encoding, each token cut at line ends unless the client takes tokens across lines.
#include <algorithm>

#include "lsp/array_parts.h"
#include "server/backend.h"
#include "syntax/structure.h"

namespace tarnu::server {
namespace {

// Tokens come in document order, so their positions are found walking forward. A token over several lines
// (a block comment) is one entry with the length of all its text for a client that takes such tokens, else
// one entry per line, each without the line's terminator.
class TokenWriter {
 public:
  TokenWriter(const Positions& at, bool multiline, std::size_t tokens) : at_(at), multiline_(multiline) {
    data_.reserve(tokens * 5);
    load(0);
  }

  void add(const syntax::SemanticToken& token) {
    const auto& lines = at_.lines();
    while (next_start_ <= token.span.begin) load(token_line_ + 1);
    // Most tokens lie on one ASCII line: their characters are offsets from the line's start.
    if (token.span.end <= line_end_ && ascii_) {
      push({token_line_, static_cast<std::uint32_t>(token.span.begin - line_start_)}, token.span.end - token.span.begin,
           token);
      return;
    }
    const auto at = lines.position_on(token_line_, token.span.begin, at_.encoding());
    const lsp::Position start{at.line, at.character};
    if (token.span.end <= line_end_) {
      push(start, lines.position_on(start.line, token.span.end, at_.encoding()).character - start.character, token);
      return;
    }
    const std::uint32_t last_line = lines.line_of(token.span.end);
    if (multiline_) {
      std::uint32_t length = 0;
      for (std::uint32_t line = start.line; line <= last_line; ++line) {
        const std::size_t begin = line == start.line ? token.span.begin : lines.line_start(line);
        const std::size_t stop = line == last_line ? token.span.end : lines.line_start(line + 1);
        length += at_.position(stop).character - at_.position(begin).character;
        if (line != last_line) length += static_cast<std::uint32_t>(stop - lines.line_end(line));  // terminator
      }
      push(start, length, token);
      return;
    }
    for (std::uint32_t line = start.line; line <= last_line; ++line) {
      const std::size_t begin = line == start.line ? token.span.begin : lines.line_start(line);
      const std::size_t stop = line == last_line ? token.span.end : lines.line_end(line);
      if (stop <= begin) continue;
      const auto from = at_.position(begin);
      push(from, at_.position(stop).character - from.character, token);
    }
  }

  std::vector<lsp::UInteger> take() { return std::move(data_); }
  const std::vector<lsp::UInteger>& entries() const { return data_; }
  void clear() { data_.clear(); }

  // Carries on as if `token` had been the last one added.
  void resume_after(const syntax::SemanticToken& token) {
    load(at_.lines().line_of(token.span.begin));
    add(token);
    data_.clear();
  }

 private:
  void push(lsp::Position start, std::uint32_t length, const syntax::SemanticToken& token) {
    if (length == 0) return;
    const std::uint32_t delta_line = start.line - line_;
    const std::uint32_t delta_start = delta_line == 0 ? start.character - character_ : start.character;
    data_.insert(data_.end(),
                 {delta_line, delta_start, length, static_cast<std::uint32_t>(token.type), token.modifiers});
    line_ = start.line;
    character_ = start.character;
  }

  // The line of the last token added: where it starts and ends (before its terminator), whether it is ASCII only,
  // and where the next one starts (past the text when there is none).
  void load(std::uint32_t line) {
    const auto& lines = at_.lines();
    token_line_ = line;
    line_start_ = lines.line_start(line);
    line_end_ = lines.line_end(line);
    ascii_ = lines.is_ascii(line);
    next_start_ = line + 1 < lines.line_count() ? lines.line_start(line + 1) : SIZE_MAX;
  }

  const Positions& at_;
  bool multiline_;
  std::uint32_t token_line_ = 0;
  std::size_t line_start_ = 0;
  std::size_t line_end_ = 0;
  std::size_t next_start_ = 0;
  bool ascii_ = true;
  std::vector<lsp::UInteger> data_;
  std::uint32_t line_ = 0;
  std::uint32_t character_ = 0;
};

// The tokens of the whole document as written for one version, one part per token (its entries: none,
// one, or one per line it spans). In the relative encoding a token's entries depend on its own text, its
// class and, for the first, on where the token before it starts: when the tokens were classified again only
// between two stretches the classification copied (syntax::TokenReuse), the entries of those tokens are
// copied, save the first one after the stretch written again.
struct WrittenTokens final : document::Derived {
  lsp::ArrayParts parts;
};

WrittenTokens write_tokens(const syntax::SemanticTokenSet& set, const Positions& at, bool multiline,
                           const WrittenTokens* before) {
  WrittenTokens out;
  const auto& tokens = set.tokens;
  const auto count = tokens.size();
  TokenWriter writer(at, multiline, 0);
  auto write = [&](std::uint32_t first, std::uint32_t end) {
    tokens.for_each(first, end, [&](const syntax::SemanticToken& token) {
      writer.add(token);
      out.parts.write(writer.entries());
      writer.clear();
    });
  };
  const auto& reuse = set.reuse;
  if (!before || !reuse || reuse->old_after > before->parts.size() || reuse->kept > reuse->old_after) {
    write(0, count);
    return out;
  }
  out.parts.copy(before->parts, 0, reuse->kept);
  if (reuse->kept > 0) writer.resume_after(tokens[reuse->kept - 1]);
  const std::uint32_t written_end = std::min(count, reuse->new_after + 1);
  write(reuse->kept, written_end);
  if (written_end < count) out.parts.copy(before->parts, reuse->old_after + 1, before->parts.size());
  return out;
}

}  // namespace

asio::awaitable<lsp::Answer<lsp::Written<std::optional<lsp::SemanticTokens>>>> Backend::semantic_tokens_full(
    lsp::SemanticTokensParams params) {
  if (!offers(lsp::Feature::semanticTokens)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return lsp::written(std::optional<lsp::SemanticTokens>());
  // The tokens' own reuse relates them to those of the version they were classified from: the written ones
  // of that version only are spliced.
  const auto& written = document->derived<WrittenTokens>([&](document::Version& version, const auto& earlier) {
    const auto& tokens = version.semantic_tokens();
    const bool same_origin = earlier.piece && version.tokens_made_from() == earlier.version;
    return write_tokens(tokens, positions(version), options_.multiline_tokens, same_origin ? earlier.piece : nullptr);
  });
  co_return lsp::written_tokens(written.parts);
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
  TokenWriter writer(at, options_.multiline_tokens, 0);
  const auto& tokens = document->semantic_tokens().tokens;
  tokens.for_each(0, tokens.size(), [&](const syntax::SemanticToken& token) {
    if (token.span.end > begin && token.span.begin < end) writer.add(token);
  });
  co_return std::optional(lsp::SemanticTokens{.data = writer.take()});
}

}  // namespace tarnu::server
