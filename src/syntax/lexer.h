// The lexer: cuts a UTF-8 text into tokens that tile it, trivia (white space, comments) included, so that
// the tokens laid end to end give the text back.
//
// Block comments do not nest: "/* a /* b */" is one comment and the first "*/" ends it. One that is never
// closed runs to the end of the text and is reported. "///" (not "////") starts a doc line comment and "/**"
// (not "/**/" nor "/***") a doc block comment. Identifiers are ASCII letters, digits and "_"; other bytes
// that start no token are error tokens, a run of them one token. Offsets are 32-bit: texts are below 4 GiB.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/text_edit.h"

namespace tarnu::syntax {

// Byte offsets [begin, end).
struct Span {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

enum class TokenKind : std::uint8_t {
  whitespace,
  line_comment,
  doc_line_comment,
  block_comment,
  doc_block_comment,
  identifier,
  macro_name,  // an identifier and the "!" right after it: `assert!`
  number,      // decimal, 0x and 0b, underscores allowed
  kw_fn,
  kw_let,
  kw_const,
  kw_mod,
  kw_match,
  kw_type,
  kw_pub,
  kw_true,
  kw_false,
  l_paren,
  r_paren,
  l_bracket,
  r_bracket,
  l_brace,
  r_brace,
  less,
  greater,
  comma,
  semicolon,
  colon,
  colon_colon,
  equals,
  fat_arrow,   // =>
  thin_arrow,  // ->
  ellipsis,    // the placeholder `...`
  op,          // any other ASCII punctuation: + - * / % & | ^ ! ~ ? . @ #
  error,
};

constexpr bool is_trivia(TokenKind kind) { return kind <= TokenKind::doc_block_comment; }
constexpr bool is_comment(TokenKind kind) { return kind != TokenKind::whitespace && is_trivia(kind); }
constexpr bool is_doc_comment(TokenKind kind) {
  return kind == TokenKind::doc_line_comment || kind == TokenKind::doc_block_comment;
}

// Whether only spaces and tabs come before `offset` on its line.
constexpr bool starts_line(std::string_view text, std::size_t offset) {
  while (offset > 0 && (text[offset - 1] == ' ' || text[offset - 1] == '\t')) --offset;
  return offset == 0 || text[offset - 1] == '\n' || text[offset - 1] == '\r';
}

struct Tokens {
  // starts[i] is where token i begins; one more entry than tokens, the last the text's size, so that token i
  // is [starts[i], starts[i + 1]).
  std::vector<std::uint32_t> starts;
  std::vector<TokenKind> kinds;
  // Block comments never closed, each from its "/*" to the end of the text.
  std::vector<Span> unterminated_comments;

  std::uint32_t size() const { return static_cast<std::uint32_t>(kinds.size()); }
  Span span(std::uint32_t token) const { return {starts[token], starts[token + 1]}; }
};

Tokens lex(std::string_view text);

// How the tokens of an edited text relate to those before the edit: tokens [0, first) are the same, and old
// tokens [old_end, old size) are new tokens [new_end, new size), their starts moved by `shift` bytes.
struct TokenEdit {
  std::uint32_t first = 0;
  std::uint32_t old_end = 0;
  std::uint32_t new_end = 0;
  std::int64_t shift = 0;
};

// The tokens of `text`, equal to lex(text), lexed only around what changed since `old_text`, whose tokens
// are `old`; the rest is copied.
Tokens relex(std::string_view old_text, const Tokens& old, std::string_view text, TokenEdit& edit);
// The same, with where the texts differ found already.
Tokens relex(std::string_view old_text, const Tokens& old, std::string_view text, const TextEdit& change,
             TokenEdit& edit);

}  // namespace tarnu::syntax
