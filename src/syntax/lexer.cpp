#include "syntax/lexer.h"

#include "syntax/text_edit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnu::syntax {
namespace {

// The classes of each byte in one table: the loops over identifiers and white space ask one load a byte
// instead of a chain of comparisons.
enum ByteClass : std::uint8_t {
  kSpace = 1,
  kIdentifierStart = 2,
  kIdentifierPart = 4,
  kOtherPunct = 8,
  kStartsToken = 16,  // some token other than an error token can begin with it
};

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  auto add = [&](std::string_view bytes, std::uint8_t flags) {
    for (const char c : bytes) classes[static_cast<unsigned char>(c)] |= flags;
  };
  add(" \t\n\r\f\v", kSpace | kStartsToken);
  for (char c = 'a'; c <= 'z'; ++c)
    classes[static_cast<unsigned char>(c)] |= kIdentifierStart | kIdentifierPart | kStartsToken;
  for (char c = 'A'; c <= 'Z'; ++c)
    classes[static_cast<unsigned char>(c)] |= kIdentifierStart | kIdentifierPart | kStartsToken;
  add("_", kIdentifierStart | kIdentifierPart | kStartsToken);
  add("0123456789", kIdentifierPart | kStartsToken);
  add("+-*/%&|^!~?.@#", kOtherPunct | kStartsToken);
  add("()[]{}<>,;:=", kStartsToken);
  return classes;
}();

bool has(char c, std::uint8_t flags) { return (kByteClasses[static_cast<unsigned char>(c)] & flags) != 0; }
bool is_identifier_start(char c) { return has(c, kIdentifierStart); }
bool is_identifier_part(char c) { return has(c, kIdentifierPart); }
bool is_space(char c) { return has(c, kSpace); }
bool is_other_punct(char c) { return has(c, kOtherPunct); }

TokenKind keyword_or_identifier(std::string_view word) {
  switch (word.size()) {
    case 2:
      if (word == "fn") return TokenKind::kw_fn;
      break;
    case 3:
      if (word == "let") return TokenKind::kw_let;
      if (word == "mod") return TokenKind::kw_mod;
      if (word == "pub") return TokenKind::kw_pub;
      break;
    case 4:
      if (word == "type") return TokenKind::kw_type;
      if (word == "true") return TokenKind::kw_true;
      break;
    case 5:
      if (word == "const") return TokenKind::kw_const;
      if (word == "match") return TokenKind::kw_match;
      if (word == "false") return TokenKind::kw_false;
      break;
    default: break;
  }
  return TokenKind::identifier;
}

// Where the line holding `from` ends: at its first "\n" or "\r", else at `size`. Comments are a good part of
// a contract's text: memchr looks for the line break many bytes at a time.
std::size_t line_end(const char* data, std::size_t from, std::size_t size) {
  const void* newline = std::memchr(data + from, '\n', size - from);
  const std::size_t end = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - data) : size;
  const void* carriage_return = std::memchr(data + from, '\r', end - from);
  return carriage_return ? static_cast<std::size_t>(static_cast<const char*>(carriage_return) - data) : end;
}

// Whether byte `c` can begin some token other than an error token.
bool starts_token(char c) { return has(c, kStartsToken); }

// Lexes the token that begins at byte `i`: its kind in `kind`, a comment never closed added to
// `unterminated`, and where it ends returned. A token depends on the text from its start on and on nothing
// before it, which is what lets an edited text be lexed again from a token start (see relex).
[[gnu::always_inline]] inline std::size_t next_token(std::string_view text, std::size_t i, TokenKind& kind,
                                                     std::vector<Span>& unterminated) {
  const char* data = text.data();
  const std::size_t size = text.size();
  const std::size_t begin = i;
  auto at = [&](std::size_t k) { return k < size ? data[k] : '\0'; };
  const char c = data[i];
  if (is_space(c)) {
    while (i < size && is_space(data[i])) ++i;
    kind = TokenKind::whitespace;
  } else if (c == '/' && at(i + 1) == '/') {
    kind = at(i + 2) == '/' && at(i + 3) != '/' ? TokenKind::doc_line_comment : TokenKind::line_comment;
    i = line_end(data, i, size);
  } else if (c == '/' && at(i + 1) == '*') {
    const char third = at(i + 2);
    kind =
        third == '*' && at(i + 3) != '*' && at(i + 3) != '/' ? TokenKind::doc_block_comment : TokenKind::block_comment;
    const std::size_t close = text.find("*/", i + 2);
    if (close == std::string_view::npos) {
      i = size;
      unterminated.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(size)});
    } else {
      i = close + 2;
    }
  } else if (is_identifier_start(c)) {
    while (i < size && is_identifier_part(data[i])) ++i;
    kind = keyword_or_identifier(text.substr(begin, i - begin));
    // `assert!` but not `a != b`.
    if (kind == TokenKind::identifier && at(i) == '!' && at(i + 1) != '=') {
      ++i;
      kind = TokenKind::macro_name;
    }
  } else if (c >= '0' && c <= '9') {
    // The prefix and the digits in one run; a malformed number stays one token.
    while (i < size && is_identifier_part(data[i])) ++i;
    kind = TokenKind::number;
  } else {
    ++i;
    switch (c) {
      case '(': kind = TokenKind::l_paren; break;
      case ')': kind = TokenKind::r_paren; break;
      case '[': kind = TokenKind::l_bracket; break;
      case ']': kind = TokenKind::r_bracket; break;
      case '{': kind = TokenKind::l_brace; break;
      case '}': kind = TokenKind::r_brace; break;
      case '<': kind = TokenKind::less; break;
      case '>': kind = TokenKind::greater; break;
      case ',': kind = TokenKind::comma; break;
      case ';': kind = TokenKind::semicolon; break;
      case ':':
        kind = TokenKind::colon;
        if (at(i) == ':') ++i, kind = TokenKind::colon_colon;
        break;
      case '=':
        kind = TokenKind::equals;
        if (at(i) == '>') ++i, kind = TokenKind::fat_arrow;
        break;
      case '-':
        kind = TokenKind::op;
        if (at(i) == '>') ++i, kind = TokenKind::thin_arrow;
        break;
      case '.':
        kind = TokenKind::op;
        if (at(i) == '.' && at(i + 1) == '.') i += 2, kind = TokenKind::ellipsis;
        break;
      default:
        if (is_other_punct(c)) {
          kind = TokenKind::op;
        } else {
          while (i < size && !starts_token(data[i])) ++i;
          kind = TokenKind::error;
        }
    }
  }
  return i;
}

// How many bytes past its end the lexing of a token may look: `.` looks at two more for `...`, and an
// identifier at two for `!` but not `!=`.
constexpr std::size_t kLookahead = 2;

}  // namespace

Tokens lex(std::string_view text) {
  Tokens tokens;
  const std::size_t size = text.size();
  // Contracts average a little over four bytes per token, trivia included.
  tokens.starts.reserve(size / 4 + 2);
  tokens.kinds.reserve(size / 4 + 1);
  TokenKind kind;
  for (std::size_t i = 0; i < size;) {
    tokens.starts.push_back(static_cast<std::uint32_t>(i));
    i = next_token(text, i, kind, tokens.unterminated_comments);
    tokens.kinds.push_back(kind);
  }
  tokens.starts.push_back(static_cast<std::uint32_t>(size));
  return tokens;
}

Tokens relex(std::string_view old_text, const Tokens& old, std::string_view text, TokenEdit& edit) {
  return relex(old_text, old, text, text_edit(old_text, text), edit);
}

Tokens relex(std::string_view old_text, const Tokens& old, std::string_view text, const TextEdit& change,
             TokenEdit& edit) {
  const std::size_t old_size = old_text.size();
  const std::size_t size = text.size();
  const auto [prefix, suffix] = change;

  // The old tokens that end far enough before the first changed byte were lexed without looking at it.
  const auto ends = old.starts.begin() + 1;
  edit.first = prefix < kLookahead
                   ? 0
                   : static_cast<std::uint32_t>(std::upper_bound(ends, old.starts.end(), prefix - kLookahead) - ends);
  edit.shift = static_cast<std::int64_t>(size) - static_cast<std::int64_t>(old_size);

  Tokens tokens;
  tokens.starts.reserve(old.starts.size() + (size > old_size ? (size - old_size) / 4 : 0) + 16);
  tokens.kinds.reserve(tokens.starts.capacity());
  tokens.starts.assign(old.starts.begin(), old.starts.begin() + edit.first);
  tokens.kinds.assign(old.kinds.begin(), old.kinds.begin() + edit.first);

  // Lex the new text until a token starts in the common suffix where an old token started: from there on
  // both texts are the same bytes, so they are the same tokens.
  std::uint32_t old_token = edit.first;
  const std::size_t same_from = size - suffix;
  TokenKind kind;
  std::size_t i = old.starts[edit.first];
  edit.old_end = old.size();
  while (i < size) {
    if (i >= same_from) {
      const std::size_t old_at = i - size + old_size;
      while (old.starts[old_token] < old_at) ++old_token;
      if (old.starts[old_token] == old_at) {
        edit.old_end = old_token;
        break;
      }
    }
    tokens.starts.push_back(static_cast<std::uint32_t>(i));
    i = next_token(text, i, kind, tokens.unterminated_comments);
    tokens.kinds.push_back(kind);
  }
  edit.new_end = tokens.size();
  const auto shift = static_cast<std::uint32_t>(edit.shift);  // modulo 2^32: the sums come out right
  // Copied whole, then moved in place by a plain loop the compiler vectorizes: a push_back per token was most
  // of an edit's cost, and a resize would first fill the room with zeros.
  const std::size_t at = tokens.starts.size();
  tokens.starts.insert(tokens.starts.end(), old.starts.begin() + edit.old_end, old.starts.end());
  std::uint32_t* moved = tokens.starts.data() + at;
  for (std::size_t t = 0, count = tokens.starts.size() - at; t < count; ++t) moved[t] += shift;
  tokens.kinds.insert(tokens.kinds.end(), old.kinds.begin() + edit.old_end, old.kinds.end());
  for (const Span& comment : old.unterminated_comments) {
    if (comment.begin >= old.starts[edit.old_end]) {
      tokens.unterminated_comments.push_back({comment.begin + shift, comment.end + shift});
    }
  }
  return tokens;
}

}  // namespace tarnu::syntax
