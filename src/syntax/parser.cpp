// The tolerant recursive-descent parser behind parse(). Recursion is bounded: past kMaxDepth nested
// constructs the rest of the nesting is skipped as one error node, counting delimiters in a loop, so that no
// input can exhaust the stack.
#include <algorithm>

#include "syntax/item_parse.h"

namespace tarnu::syntax {
namespace {

constexpr int kMaxDepth = 256;
// What peek() answers at the end of the tokens: trivia never reaches the parser, so it cannot be mistaken.
constexpr TokenKind kEnd = TokenKind::whitespace;

using Stops = std::uint64_t;
constexpr Stops stop(TokenKind kind) { return Stops{1} << static_cast<unsigned>(kind); }
static_assert(static_cast<unsigned>(TokenKind::error) < 64);

constexpr bool is_opener(TokenKind k) {
  return k == TokenKind::l_paren || k == TokenKind::l_bracket || k == TokenKind::l_brace;
}
constexpr bool is_closer(TokenKind k) {
  return k == TokenKind::r_paren || k == TokenKind::r_bracket || k == TokenKind::r_brace;
}
constexpr bool is_item_keyword(TokenKind k) {
  return k == TokenKind::kw_fn || k == TokenKind::kw_const || k == TokenKind::kw_mod || k == TokenKind::kw_type;
}

// Where an expression ends: the separators and closers of the enclosing level, an arm's arrow, and `let`,
// which only starts a statement.
constexpr Stops kExpressionStops = stop(TokenKind::comma) | stop(TokenKind::semicolon) | stop(TokenKind::r_paren) |
                                   stop(TokenKind::r_bracket) | stop(TokenKind::r_brace) | stop(TokenKind::fat_arrow) |
                                   stop(TokenKind::kw_let);
// Tokens that end a list before its closer: the list is then unclosed.
constexpr Stops kExpressionListStops =
    stop(TokenKind::semicolon) | stop(TokenKind::kw_let) | stop(TokenKind::fat_arrow);
constexpr Stops kTypeListStops = stop(TokenKind::semicolon) | stop(TokenKind::equals) | stop(TokenKind::l_brace) |
                                 stop(TokenKind::kw_let) | stop(TokenKind::fat_arrow);
constexpr Stops kPatternListStops = stop(TokenKind::semicolon) | stop(TokenKind::equals) | stop(TokenKind::l_brace) |
                                    stop(TokenKind::kw_let) | stop(TokenKind::fat_arrow) | stop(TokenKind::colon);
// Inside `Left(...)` a binder may carry its type: `Left(data: (u256, Signature))`.
constexpr Stops kVariantListStops = stop(TokenKind::semicolon) | stop(TokenKind::equals) | stop(TokenKind::l_brace) |
                                    stop(TokenKind::kw_let) | stop(TokenKind::fat_arrow);

struct ListRules {
  TokenKind closer;
  Stops stops;
  bool semicolon_separates = false;  // `[T; N]` and `[x; N]`
};

class Parser {
 public:
  // Parses from token `start`, where the file's list of items was before: nothing open, and `start` right
  // after the last token an item took (0 for the whole text). `tokens_hint`: how many tokens it may take.
  Parser(std::string_view text, const Tokens& tokens, std::uint32_t start, std::uint32_t tokens_hint)
      : text_(text), tokens_(tokens), count_(tokens.size()), pos_(start), last_end_(start) {
    // Contracts have about 0.4 nodes a token: room for 0.42 spares the copy of growing and that of
    // shrinking the array afterwards.
    nodes_.reserve(std::size_t{tokens_hint} * 21 / 50 + 1);
    skip_trivia();
  }

  std::vector<Node> take_nodes() { return std::move(nodes_); }
  std::vector<Problem> take_problems() { return std::move(problems_); }
  std::vector<std::uint32_t> take_problem_marks() { return std::move(problem_marks_); }

  // The file's items, each a child of the root, until the end or until `resumes(last_end, next_first)` says
  // that what follows is already known: the tokens after the last item, which ended at `last_end`, or the
  // item that would begin at token `next_first` (its doc comments included; kNoItemStart before a stray
  // closer, which begins none, and at the end). The state between two items is only where the last one
  // ended: nothing is open, and the next one starts at the first significant token after it.
  template <class Resumes> void parse_file_items(Resumes&& resumes) {
    for (;;) {
      const TokenKind k = peek();
      const bool item = k == TokenKind::kw_pub || is_item_keyword(k);
      const std::uint32_t next_first = k == kEnd || is_closer(k) ? kNoItemStart : item ? doc_start(pos_) : pos_;
      if (resumes(last_end_, next_first) || k == kEnd) return;
      if (item) {
        parse_item();
      } else if (is_closer(k)) {
        unexpected_closer();
        continue;
      } else {
        parse_junk(false);
      }
      problem_marks_.push_back(static_cast<std::uint32_t>(problems_.size()));
    }
  }

 private:
  struct DepthGuard {
    explicit DepthGuard(Parser& parser) : parser(parser) { too_deep = ++parser.depth_ > kMaxDepth; }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
    bool too_deep;
  };

  // Tokens.
  TokenKind peek() const { return pos_ < count_ ? tokens_.kinds[pos_] : kEnd; }
  TokenKind peek_after() const {
    std::uint32_t i = pos_ + 1;
    while (i < count_ && is_trivia(tokens_.kinds[i])) ++i;
    return i < count_ ? tokens_.kinds[i] : kEnd;
  }
  void skip_trivia() {
    while (pos_ < count_ && is_trivia(tokens_.kinds[pos_])) ++pos_;
  }
  void bump() {
    if (pos_ >= count_) return;
    if (tokens_.kinds[pos_] == TokenKind::error) {
      add_problem(ProblemKind::syntax, tokens_.span(pos_), "these characters mean nothing here: remove them");
    }
    last_end_ = ++pos_;
    skip_trivia();
  }
  std::uint32_t offset_now() const { return tokens_.starts[pos_]; }
  std::string_view text_now() const {
    return text_.substr(tokens_.starts[pos_], tokens_.span(pos_).end - offset_now());
  }

  // Nodes.
  std::size_t mark_now() const { return nodes_.size(); }
  void finish(NodeKind kind, std::size_t mark, std::uint32_t first) {
    const std::uint32_t end = std::max(last_end_, first);
    nodes_.push_back({kind, first, end, static_cast<std::uint32_t>(nodes_.size() - mark + 1)});
  }
  void add_problem(ProblemKind kind, Span span, std::string_view message, std::uint32_t closed_at = 0) {
    problems_.push_back({kind, span, closed_at, message});
  }
  void syntax_error(std::string_view message) {
    const Span span = pos_ < count_ ? tokens_.span(pos_) : Span{offset_now(), offset_now()};
    add_problem(ProblemKind::syntax, span, message);
  }
  void unclosed(std::uint32_t opener) {
    add_problem(ProblemKind::unclosed_delimiter, tokens_.span(opener), "close this delimiter", offset_now());
  }
  void unexpected_closer() {
    add_problem(ProblemKind::unexpected_delimiter, tokens_.span(pos_), "nothing open here to close: remove it");
    bump();
  }
  bool is_open(TokenKind closer) const { return std::find(open_.begin(), open_.end(), closer) != open_.end(); }

  // An item keyword (or `pub` and one) first on its line: inside a construct left open it closes everything
  // up to the nearest list of items, where it starts a new item.
  // The answer for the current token is kept: every open level asks it again while unwinding, and the
  // look back over the line's indentation would otherwise be repeated as often.
  bool at_line_start() const {
    if (line_start_token_ == pos_) return line_start_;
    line_start_token_ = pos_;
    line_start_ = starts_line(text_, offset_now());
    return line_start_;
  }
  TokenKind item_keyword_at_line_start() const {
    TokenKind k = peek();
    if (k == TokenKind::kw_pub) k = peek_after();
    return is_item_keyword(k) && at_line_start() ? k : kEnd;
  }
  bool at_item_boundary() const {
    const TokenKind k = peek();
    return (k == TokenKind::kw_pub || is_item_keyword(k)) && item_keyword_at_line_start() != kEnd;
  }

  // Items.
  void parse_module_items() {
    for (;;) {
      const TokenKind k = peek();
      if (k == kEnd || k == TokenKind::r_brace) return;
      const TokenKind item = item_keyword_at_line_start();
      if (item != kEnd && item != TokenKind::kw_const) return;  // a module holds constants: it was left open
      if (k == TokenKind::kw_pub || is_item_keyword(k)) {
        parse_item();
      } else if (is_closer(k)) {
        unexpected_closer();
      } else {
        parse_junk(true);
      }
    }
  }

  // Tokens where an item should start, up to the next item keyword, `;` or closer; openers are parsed as
  // expressions so that what they enclose is skipped whole.
  void parse_junk(bool in_module) {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    for (;;) {
      const TokenKind k = peek();
      if (k == kEnd || k == TokenKind::kw_pub || is_item_keyword(k) || is_closer(k)) break;
      if (in_module && k == TokenKind::r_brace) break;
      if (k == TokenKind::semicolon) {
        bump();
        break;
      }
      if (is_opener(k)) {
        parse_primary();
      } else {
        bump();
      }
    }
    finish(NodeKind::error, mark, first);
    add_problem(ProblemKind::syntax, {tokens_.starts[first], tokens_.starts[last_end_]},
                "expected an item here: `fn`, `const`, `mod` or `type`");
  }

  // Where an item's doc comments begin: `///` lines and `/** */` comments right above it, with no blank line
  // and no plain comment in between.
  std::uint32_t doc_start(std::uint32_t token) const {
    std::uint32_t first = token;
    for (std::uint32_t i = token; i > last_end_;) {
      const TokenKind k = tokens_.kinds[i - 1];
      if (k == TokenKind::whitespace) {
        int breaks = 0;
        const Span span = tokens_.span(i - 1);
        for (std::uint32_t at = span.begin; at < span.end; ++at) {
          if (text_[at] == '\n' || (text_[at] == '\r' && (at + 1 == span.end || text_[at + 1] != '\n'))) ++breaks;
        }
        if (breaks > 1) break;
      } else if (is_doc_comment(k)) {
        first = i - 1;
      } else {
        break;
      }
      --i;
    }
    return first;
  }

  void parse_item() {
    const DepthGuard guard(*this);  // modules nest
    if (guard.too_deep) return skip_too_deep();
    const auto mark = mark_now();
    const std::uint32_t first = doc_start(pos_);
    if (peek() == TokenKind::kw_pub) {
      bump();
      if (!is_item_keyword(peek())) {
        syntax_error("`pub` must come right before `fn`, `const`, `mod` or `type`");
        finish(NodeKind::error, mark, first);
        return;
      }
    }
    switch (peek()) {
      case TokenKind::kw_fn: parse_function(mark, first); break;
      case TokenKind::kw_const: parse_constant(mark, first); break;
      case TokenKind::kw_type: parse_type_alias(mark, first); break;
      default: parse_module(mark, first); break;
    }
  }

  bool expect_name(std::string_view message) {
    if (peek() == TokenKind::identifier) {
      bump();
      return true;
    }
    syntax_error(message);
    return false;
  }

  void parse_function(std::size_t mark, std::uint32_t first) {
    bump();
    const bool named = expect_name("`fn` needs a name: fn NAME(PARAMETER: TYPE) { ... }");
    if (peek() == TokenKind::l_paren) {
      const auto list_mark = mark_now();
      const std::uint32_t list_first = pos_;
      list({TokenKind::r_paren, kTypeListStops | stop(TokenKind::thin_arrow)}, [this] { parse_parameter(); });
      finish(NodeKind::parameters, list_mark, list_first);
    } else if (named && !at_item_boundary()) {
      syntax_error("a function needs its parameters in parentheses: fn NAME(PARAMETER: TYPE)");
    }
    if (peek() == TokenKind::thin_arrow) {
      bump();
      parse_type();
    }
    if (peek() == TokenKind::l_brace) {
      parse_block();
    } else if (!at_item_boundary()) {
      syntax_error("a function needs a body in braces: { ... }");
    }
    finish(NodeKind::function, mark, first);
  }

  void parse_parameter() {
    if (peek() != TokenKind::identifier) return;
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    bump();
    if (peek() == TokenKind::colon) {
      bump();
      parse_type();
    }
    finish(NodeKind::parameter, mark, first);
  }

  void parse_constant(std::size_t mark, std::uint32_t first) {
    bump();
    expect_name("`const` needs a name: const NAME: TYPE = VALUE;");
    if (peek() == TokenKind::colon) {
      bump();
      parse_type();
    }
    if (peek() == TokenKind::equals) {
      bump();
      parse_expression(false);
    } else if (!at_item_boundary()) {
      syntax_error("a constant needs a value: const NAME: TYPE = VALUE;");
    }
    if (peek() == TokenKind::semicolon) bump();
    finish(NodeKind::constant, mark, first);
  }

  void parse_type_alias(std::size_t mark, std::uint32_t first) {
    bump();
    expect_name("`type` needs a name: type NAME = TYPE;");
    if (peek() == TokenKind::equals) {
      bump();
      parse_type();
    } else if (!at_item_boundary()) {
      syntax_error("a type alias needs `= TYPE`: type NAME = TYPE;");
    }
    if (peek() == TokenKind::semicolon) bump();
    finish(NodeKind::type_alias, mark, first);
  }

  void parse_module(std::size_t mark, std::uint32_t first) {
    bump();
    expect_name("`mod` needs a name: mod NAME { ... }");
    if (peek() == TokenKind::l_brace) {
      const auto body_mark = mark_now();
      const std::uint32_t opener = pos_;
      bump();
      open_.push_back(TokenKind::r_brace);
      parse_module_items();
      open_.pop_back();
      if (peek() == TokenKind::r_brace) {
        bump();
      } else {
        unclosed(opener);
      }
      finish(NodeKind::item_list, body_mark, opener);
    } else if (!at_item_boundary()) {
      syntax_error("a module needs a body in braces: mod NAME { ... }");
    }
    finish(NodeKind::module, mark, first);
  }

  // Lists: the opener at the current token, elements with separators, the closer. Tokens no element takes
  // are reported and skipped one by one; a stop, a closer of an enclosing construct, the end or an item
  // boundary leave the list unclosed.
  template <class Element> void list(const ListRules& rules, Element&& element) {
    const std::uint32_t opener = pos_;
    bump();
    open_.push_back(rules.closer);
    for (;;) {
      const TokenKind k = peek();
      if (k == rules.closer) {
        bump();
        break;
      }
      if (k == TokenKind::comma || (rules.semicolon_separates && k == TokenKind::semicolon)) {
        bump();
        continue;
      }
      if (k == kEnd || (rules.stops & stop(k)) != 0 || at_item_boundary() || (is_closer(k) && is_open(k))) {
        unclosed(opener);
        break;
      }
      if (is_closer(k)) {
        unexpected_closer();
        continue;
      }
      const std::uint32_t before = pos_;
      element();
      if (pos_ == before) {
        syntax_error("unexpected here: remove it");
        bump();
      }
    }
    open_.pop_back();
  }

  // Types.
  void parse_type() {
    const TokenKind k = peek();
    if (k != TokenKind::identifier && k != TokenKind::l_paren && k != TokenKind::l_bracket) return;
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep(false, true);
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    if (k == TokenKind::l_paren) {
      list({TokenKind::r_paren, kTypeListStops}, [this] { parse_type(); });
      return finish(NodeKind::type_tuple, mark, first);
    }
    if (k == TokenKind::l_bracket) {
      bool length = false;
      list({TokenKind::r_bracket, kTypeListStops & ~stop(TokenKind::semicolon), true}, [this, &length] {
        if (length) return parse_expression(false);
        parse_type();
        length = true;
      });
      return finish(NodeKind::type_array, mark, first);
    }
    bump();
    while (peek() == TokenKind::colon_colon) {
      bump();
      if (peek() == TokenKind::identifier) bump();
    }
    if (peek() == TokenKind::less) {
      list({TokenKind::greater, kTypeListStops}, [this] {
        if (peek() == TokenKind::number) return bump();
        parse_type();
      });
    }
    finish(NodeKind::type_path, mark, first);
  }

  // Patterns.
  void parse_pattern() {
    const TokenKind k = peek();
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep();
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    if (k == TokenKind::identifier) {
      const std::string_view name = text_now();
      const bool variant = name == "Left" || name == "Right" || name == "Some" || name == "None";
      bump();
      if (variant && peek() == TokenKind::l_paren) {
        const auto inner_mark = mark_now();
        const std::uint32_t inner_first = pos_;
        list({TokenKind::r_paren, kVariantListStops}, [this] {
          parse_pattern();
          if (peek() == TokenKind::colon) {
            bump();
            parse_type();
          }
        });
        finish(NodeKind::tuple_pattern, inner_mark, inner_first);
      }
      finish(variant ? NodeKind::variant_pattern : NodeKind::binding_pattern, mark, first);
    } else if (k == TokenKind::kw_true || k == TokenKind::kw_false || k == TokenKind::number) {
      bump();
      finish(NodeKind::literal_pattern, mark, first);
    } else if (k == TokenKind::l_paren) {
      list({TokenKind::r_paren, kPatternListStops}, [this] { parse_pattern(); });
      finish(NodeKind::tuple_pattern, mark, first);
    }
  }

  // Statements.
  void parse_block() {
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep();
    const auto mark = mark_now();
    const std::uint32_t opener = pos_;
    bump();
    open_.push_back(TokenKind::r_brace);
    for (;;) {
      const TokenKind k = peek();
      if (k == TokenKind::r_brace) {
        bump();
        break;
      }
      if (k == kEnd || at_item_boundary() || (is_closer(k) && is_open(k))) {
        unclosed(opener);
        break;
      }
      if (is_closer(k)) {
        unexpected_closer();
      } else if (k == TokenKind::semicolon) {
        bump();
      } else if (k == TokenKind::comma || k == TokenKind::fat_arrow) {
        syntax_error("unexpected between statements: remove it");
        bump();
      } else if (k == TokenKind::kw_let) {
        parse_let();
      } else {
        const auto statement_mark = mark_now();
        const std::uint32_t first = pos_;
        parse_expression(false, true);
        if (peek() == TokenKind::semicolon) bump();
        finish(NodeKind::expr_statement, statement_mark, first);
      }
    }
    open_.pop_back();
    finish(NodeKind::block, mark, opener);
  }

  void parse_let() {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    bump();
    const std::uint32_t before = pos_;
    parse_pattern();
    if (pos_ == before) syntax_error("`let` needs a name or a tuple of names: let NAME: TYPE = VALUE;");
    if (peek() == TokenKind::colon) {
      bump();
      parse_type();
    }
    if (peek() == TokenKind::equals) {
      bump();
      parse_expression(false);
    } else {
      syntax_error("`let` needs `=` and a value: let NAME: TYPE = VALUE;");
      skip_as_error();
    }
    if (peek() == TokenKind::semicolon) bump();
    finish(NodeKind::let_statement, mark, first);
  }

  // Skips to the next `;`, `,` or closer of this level as one error node.
  void skip_as_error() {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    parse_expression(false);
    if (pos_ != first) finish(NodeKind::error, mark, first);
  }

  // Expressions.
  bool expression_stops(TokenKind k, bool no_block) const {
    if ((kExpressionStops & stop(k)) != 0 || k == kEnd) return true;
    if (no_block && k == TokenKind::l_brace) return true;
    return at_item_boundary();
  }

  // Operands and whatever stands between them, up to a stop: a lone operand is the expression itself, more
  // than that is wrapped in an `expression` node. `no_block` stops at `{` (a match's scrutinee); a
  // `statement` ends after a block or a match that begins it.
  void parse_expression(bool no_block, bool statement = false) {
    if (expression_stops(peek(), no_block)) return;
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep(no_block);
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    int operands = 0;
    int others = 0;
    for (TokenKind k = peek(); !expression_stops(k, no_block); k = peek()) {
      if (parse_primary()) {
        ++operands;
        const NodeKind made = nodes_.back().kind;
        if (statement && operands == 1 && others == 0 && (made == NodeKind::block || made == NodeKind::match)) break;
      } else {
        bump();
        ++others;
      }
    }
    if (operands != 1 || others != 0) finish(NodeKind::expression, mark, first);
  }

  bool parse_primary() {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    switch (peek()) {
      case TokenKind::number:
      case TokenKind::kw_true:
      case TokenKind::kw_false:
      case TokenKind::ellipsis: bump(); return finish(NodeKind::literal, mark, first), true;
      case TokenKind::identifier:
        bump();
        while (peek() == TokenKind::colon_colon) {
          bump();
          if (peek() == TokenKind::identifier) bump();
        }
        finish(NodeKind::path, mark, first);
        if (peek() == TokenKind::l_paren) {
          parse_arguments(NodeKind::arguments);
          finish(NodeKind::call, mark, first);
        }
        return true;
      case TokenKind::macro_name:
        bump();
        if (peek() == TokenKind::l_paren) parse_arguments(NodeKind::arguments);
        return finish(NodeKind::macro_call, mark, first), true;
      case TokenKind::l_paren: parse_arguments(NodeKind::tuple); return true;
      case TokenKind::l_bracket: {
        const DepthGuard guard(*this);
        if (guard.too_deep) return skip_too_deep(), true;
        list({TokenKind::r_bracket, kExpressionListStops & ~stop(TokenKind::semicolon), true},
             [this] { parse_expression(false); });
        return finish(NodeKind::array, mark, first), true;
      }
      case TokenKind::l_brace: parse_block(); return true;
      case TokenKind::kw_match: parse_match(); return true;
      default: return false;
    }
  }

  void parse_arguments(NodeKind kind) {
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep();
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    list({TokenKind::r_paren, kExpressionListStops}, [this] { parse_expression(false); });
    finish(kind, mark, first);
  }

  void parse_match() {
    const DepthGuard guard(*this);
    if (guard.too_deep) return skip_too_deep();
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    bump();
    parse_expression(true);
    if (peek() == TokenKind::l_brace) {
      const auto arms_mark = mark_now();
      const std::uint32_t arms_first = pos_;
      list({TokenKind::r_brace, stop(TokenKind::kw_let)}, [this] { parse_arm(); });
      finish(NodeKind::match_arms, arms_mark, arms_first);
    } else {
      syntax_error("`match` needs its arms in braces: match VALUE { PATTERN => EXPRESSION, ... }");
    }
    finish(NodeKind::match, mark, first);
  }

  void parse_arm() {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    parse_pattern();
    if (peek() == TokenKind::fat_arrow) {
      bump();
      parse_expression(false);
    } else if (pos_ != first) {
      syntax_error("a match arm needs `=>` and an expression: PATTERN => EXPRESSION");
      skip_as_error();
    }
    if (pos_ != first) finish(NodeKind::match_arm, mark, first);
  }

  // Past the depth limit: the rest of this nesting, up to a stop of the level where it began, as one error
  // node; delimiters are counted, not parsed. `no_block`: a `{` at that level is a stop too (a match's
  // scrutinee); `in_type`: `<` and `>` count as delimiters.
  void skip_too_deep(bool no_block = false, bool in_type = false) {
    const auto mark = mark_now();
    const std::uint32_t first = pos_;
    std::size_t level = 0;
    for (;;) {
      const TokenKind k = peek();
      if (k == kEnd) break;
      const bool opens = is_opener(k) || (in_type && k == TokenKind::less);
      const bool closes = is_closer(k) || (in_type && k == TokenKind::greater);
      if (level == 0 &&
          (closes || k == TokenKind::comma || k == TokenKind::semicolon || k == TokenKind::fat_arrow ||
           k == TokenKind::kw_let || (no_block && k == TokenKind::l_brace) || (in_type && k == TokenKind::equals))) {
        break;
      }
      if (at_item_boundary()) break;
      if (opens) ++level;
      if (closes) --level;
      bump();
    }
    if (pos_ == first) return;
    finish(NodeKind::error, mark, first);
    add_problem(ProblemKind::too_deep, {tokens_.starts[first], tokens_.starts[last_end_]},
                "nested too deeply to be analysed: split it into functions");
  }

  std::string_view text_;
  const Tokens& tokens_;
  const std::uint32_t count_;
  std::uint32_t pos_ = 0;
  std::uint32_t last_end_ = 0;
  int depth_ = 0;
  mutable std::uint32_t line_start_token_ = UINT32_MAX;
  mutable bool line_start_ = false;
  std::vector<TokenKind> open_;
  std::vector<Node> nodes_;
  std::vector<Problem> problems_;
  std::vector<std::uint32_t> problem_marks_;
};

}  // namespace

namespace {

std::shared_ptr<const Tree::Structure> structure_of(std::vector<Node> nodes) {
  auto structure = std::make_shared<Tree::Structure>();
  structure->nodes = std::move(nodes);
  const auto& all = structure->nodes;
  for (auto child = static_cast<std::uint32_t>(all.size() - 1); child > 0;) {
    --child;
    structure->root_children.push_back(child);
    child -= all[child].size - 1;
  }
  std::reverse(structure->root_children.begin(), structure->root_children.end());
  return structure;
}

}  // namespace

Tree::Tree(std::string_view text, Tokens tokens, std::vector<Node> nodes, std::vector<Problem> problems,
           std::vector<std::uint32_t> problem_marks, std::optional<ItemReuse> reuse)
    : Tree(text, std::move(tokens), structure_of(std::move(nodes)), std::move(problems), std::move(problem_marks),
           reuse) {}

Tree::Tree(std::string_view text, Tokens tokens, std::shared_ptr<const Structure> structure,
           std::vector<Problem> problems, std::vector<std::uint32_t> problem_marks, std::optional<ItemReuse> reuse)
    : text_(text),
      tokens_(std::move(tokens)),
      structure_(std::move(structure)),
      nodes_(structure_->nodes.data()),
      problems_(std::move(problems)),
      problem_marks_(std::move(problem_marks)),
      reuse_(reuse) {}

void Tree::children(std::uint32_t index, std::vector<std::uint32_t>& out) const {
  out.clear();
  append_children(index, out);
}

// Post-order: the last child sits right before its parent, and each earlier one `size` nodes before the next.
void Tree::append_children(std::uint32_t index, std::vector<std::uint32_t>& out) const {
  if (index == root()) {
    out.insert(out.end(), structure_->root_children.begin(), structure_->root_children.end());
    return;
  }
  const std::size_t base = out.size();
  const std::uint32_t first = index + 1 - nodes_[index].size;
  for (std::uint32_t child = index; child > first;) {
    --child;
    out.push_back(child);
    child -= nodes_[child].size - 1;
  }
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(base), out.end());
}

std::size_t Tree::memory_bytes() const {
  return tokens_.starts.capacity() * sizeof(std::uint32_t) + tokens_.kinds.capacity() * sizeof(TokenKind) +
         tokens_.unterminated_comments.capacity() * sizeof(Span) + structure_->nodes.capacity() * sizeof(Node) +
         problems_.capacity() * sizeof(Problem) +
         (problem_marks_.capacity() + structure_->root_children.capacity()) * sizeof(std::uint32_t);
}

ItemsParse parse_items_from(std::string_view text, const Tokens& tokens, std::uint32_t start, std::uint32_t tokens_hint,
                            const std::function<bool(std::uint32_t, std::uint32_t)>& resumes) {
  Parser parser(text, tokens, start, tokens_hint);
  parser.parse_file_items(resumes);
  return {parser.take_nodes(), parser.take_problems(), parser.take_problem_marks()};
}

Tree parse_tokens(std::string_view text, Tokens tokens) {
  ItemsParse parsed =
      parse_items_from(text, tokens, 0, tokens.size(), [](std::uint32_t, std::uint32_t) { return false; });
  std::vector<Node>& nodes = parsed.nodes;
  nodes.push_back({NodeKind::file, 0, tokens.size(), static_cast<std::uint32_t>(nodes.size() + 1)});
  std::vector<Problem>& problems = parsed.problems;
  for (const Span& comment : tokens.unterminated_comments) {
    problems.push_back({ProblemKind::unterminated_comment, comment, 0, "close this comment with */"});
  }
  std::stable_sort(problems.begin(), problems.end(), by_start);
  fit(nodes);
  fit(tokens.starts);
  fit(tokens.kinds);
  return Tree(text, std::move(tokens), std::move(nodes), std::move(problems), std::move(parsed.marks));
}

Tree parse(std::string_view text) { return parse_tokens(text, lex(text)); }

}  // namespace tarnu::syntax
