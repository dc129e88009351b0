/*
 * Builds the outline, folding ranges and selection chains from the post-order syntax tree.
 * make_symbol turns one item node into a Symbol: it reads the item's children for the detail text,
 * and for a module it recurses through add_symbols into the item_list. outline starts that walk at
 * the root. folds_in gathers delimited node folds, block comments and runs of line comments, then
 * sorts them by begin. selection_chain finds the token at an offset, adds the nodes from
 * nodes_around innermost first, keeping only spans that grow, and ends with the whole text.
 */
#include "syntax/structure.h"

#include <algorithm>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

// The text of `span` with every run of white space made one space.
std::string collapsed(const Tree& tree, Span span) {
  std::string out;
  bool in_space = false;
  for (const char c : tree.span_text(span)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      in_space = true;
      continue;
    }
    // A space is written only before the next non-space character, so leading and trailing white
    // space disappear: "(a:\n  u8) " becomes "(a: u8)".
    if (in_space && !out.empty()) out += ' ';
    in_space = false;
    out += c;
  }
  return out;
}

void add_symbols(const Tree& tree, std::uint32_t parent, std::vector<Symbol>& out);

bool make_symbol(const Tree& tree, std::uint32_t item, Symbol& symbol) {
  const NodeKind kind = tree.node(item).kind;
  if (!is_item(kind)) return false;
  const std::uint32_t name = item_name_token(tree, item);
  if (name == kNoToken) return false;
  // Every field is assigned here, so a Symbol reused by the caller carries nothing over; the kind
  // stays function unless the switch below changes it.
  symbol = {SymbolKind::function, std::string(tree.token_text(name)), {},
            tree.span(item),      tree.tokens().span(name),           {}};
  std::vector<std::uint32_t> parts;
  tree.children(item, parts);
  switch (kind) {
    case NodeKind::function: {
      // From the parameter list to the return type, as written.
      Span signature{0, 0};
      for (const std::uint32_t part : parts) {
        const NodeKind part_kind = tree.node(part).kind;
        if (part_kind != NodeKind::parameters && !is_type(part_kind)) continue;
        const Span span = tree.span(part);
        // An end of 0 means no part has been seen yet. With parameters at [10,20) and a type at
        // [24,28) the signature is [10,28); with neither, {0,0} gives an empty detail.
        if (signature.end == 0) signature.begin = span.begin;
        signature.end = span.end;
      }
      symbol.detail = collapsed(tree, signature);
      break;
    }
    case NodeKind::constant:
    case NodeKind::type_alias:
      symbol.kind = kind == NodeKind::constant ? SymbolKind::constant : SymbolKind::type_alias;
      for (const std::uint32_t part : parts) {
        if (is_type(tree.node(part).kind)) {
          symbol.detail = collapsed(tree, tree.span(part));
          break;
        }
      }
      break;
    // Any other item kind is made a module, and only its item_list children add nested symbols.
    default:
      symbol.kind = SymbolKind::module;
      for (const std::uint32_t part : parts) {
        if (tree.node(part).kind == NodeKind::item_list) add_symbols(tree, part, symbol.children);
      }
      break;
  }
  return true;
}

void add_symbols(const Tree& tree, std::uint32_t parent, std::vector<Symbol>& out) {
  std::vector<std::uint32_t> items;
  tree.children(parent, items);
  // One Symbol is reused for every item; make_symbol reassigns it entirely before each push.
  Symbol symbol;
  for (const std::uint32_t item : items) {
    if (make_symbol(tree, item, symbol)) out.push_back(std::move(symbol));
  }
}

// Line comments alone on their lines and on consecutive lines, two or more to a run.
void add_comment_runs(const Tree& tree, std::uint32_t first, std::uint32_t end, std::vector<Fold>& out) {
  const Tokens& tokens = tree.tokens();
  const std::string_view text = tree.text();
  auto alone = [&](std::uint32_t token) {
    std::size_t at = tokens.starts[token];
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
    // Only spaces and tabs may lie between the comment and the previous line break or the start of
    // the text.
    return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
  };
  auto one_line_break = [&](std::uint32_t token) {
    if (tokens.kinds[token] != TokenKind::whitespace) return false;
    const std::string_view space = tree.token_text(token);
    int breaks = 0;
    for (std::size_t k = 0; k < space.size(); ++k) {
      // "\r\n" counts as one break, while "\n\n" counts two, so a blank line ends a run.
      if (space[k] == '\r' && k + 1 < space.size() && space[k + 1] == '\n') ++k;  // "\r\n" is one break
      if (space[k] == '\n' || space[k] == '\r') ++breaks;
    }
    return breaks == 1;
  };
  auto is_line_comment = [&](std::uint32_t token) {
    return tokens.kinds[token] == TokenKind::line_comment || tokens.kinds[token] == TokenKind::doc_line_comment;
  };
  // A run may have begun before `first`: the scan starts where the comments on consecutive lines up to
  // `first` begin, and keeps only the runs that begin from `first` on.
  std::uint32_t start = first;
  // Comments on consecutive lines alternate with one white-space token, hence the steps of two.
  // Backing up lets a run begun before `first` be walked whole, so its later comments are not
  // taken as a new run.
  while (start >= 2 && start < end && is_line_comment(start) && one_line_break(start - 1) &&
         is_line_comment(start - 2)) {
    start -= 2;
  }
  for (std::uint32_t i = start; i < end; ++i) {
    if (!is_line_comment(i) || !alone(i)) continue;
    std::uint32_t last = i;
    while (last + 2 < tokens.size() && one_line_break(last + 1) && is_line_comment(last + 2)) last += 2;
    // last > i keeps runs of two or more; the span ends where the token after the last comment
    // starts, which is the comment's end.
    if (last > i && i >= first) out.push_back({{tokens.starts[i], tokens.starts[last + 1]}, FoldKind::comment, false});
    i = last;
  }
}

}  // namespace

std::optional<Symbol> item_symbol(const Tree& tree, std::uint32_t item) {
  Symbol symbol;
  if (!make_symbol(tree, item, symbol)) return std::nullopt;
  return symbol;
}

std::vector<Symbol> outline(const Tree& tree) {
  std::vector<Symbol> symbols;
  add_symbols(tree, tree.root(), symbols);
  return symbols;
}

std::vector<Fold> folds(const Tree& tree) {
  return folds_in(tree, 0, static_cast<std::uint32_t>(tree.nodes().size()), 0, tree.tokens().size());
}

std::vector<Fold> folds_in(const Tree& tree, std::uint32_t first_node, std::uint32_t end_node,
                           std::uint32_t first_token, std::uint32_t end_token) {
  std::vector<Fold> out;
  folds_in(tree, first_node, end_node, first_token, end_token, out);
  return out;
}

void folds_in(const Tree& tree, std::uint32_t first_node, std::uint32_t end_node, std::uint32_t first_token,
              std::uint32_t end_token, std::vector<Fold>& out) {
  out.clear();
  const auto size = static_cast<std::uint32_t>(tree.text().size());
  const Tokens& tokens = tree.tokens();
  for (std::uint32_t i = first_node; i < end_node; ++i) {
    const Node& node = tree.node(i);
    if (!is_delimited(node.kind)) continue;
    // A closed node ends at the start of its closing delimiter, its last token; an unclosed one
    // runs to the end of the text.
    const std::uint32_t end = is_closed(tree, i) ? tokens.starts[node.end_token - 1] : size;
    out.push_back({{tokens.starts[node.first_token], end}, FoldKind::region, true});
  }
  for (std::uint32_t i = first_token; i < end_token; ++i) {
    const TokenKind kind = tokens.kinds[i];
    if (kind == TokenKind::block_comment || kind == TokenKind::doc_block_comment) {
      out.push_back({tokens.span(i), FoldKind::comment, false});
    }
  }
  add_comment_runs(tree, first_token, end_token, out);
  // The stable sort keeps node folds ahead of comment folds that begin at the same offset, and
  // node order among equals.
  std::stable_sort(out.begin(), out.end(), [](const Fold& a, const Fold& b) { return a.span.begin < b.span.begin; });
}

std::vector<Span> selection_chain(const Tree& tree, std::size_t offset) {
  const Tokens& tokens = tree.tokens();
  const auto size = static_cast<std::uint32_t>(tree.text().size());
  std::vector<Span> chain;
  auto add = [&chain](Span span) {
    // An empty span is accepted only as the first entry.
    if (span.begin >= span.end && !chain.empty()) return;
    if (!chain.empty()) {
      const Span last = chain.back();
      // A span is kept only if it strictly contains the previous one, so an equal or inner node
      // span is skipped.
      if (span == last || span.begin > last.begin || span.end < last.end) return;
    }
    chain.push_back(span);
  };
  if (tokens.size() > 0) {
    const auto at = static_cast<std::uint32_t>(std::min<std::size_t>(offset, size));
    // The token holding `at`; the one ending there instead when `at` is in white space or at the end.
    std::uint32_t token = tokens.size();
    if (at < size) {
      // This gives the last token starting at or before `at`. With starts {0,3,4} and at=3,
      // upper_bound points at index 2, so the token is 1.
      token = static_cast<std::uint32_t>(std::upper_bound(tokens.starts.begin(), tokens.starts.end(), at) -
                                         tokens.starts.begin() - 1);
    }
    // At the start of a white-space token, or at the end of the text, the non-white-space token
    // ending at `at` is used.
    if ((token == tokens.size() || tokens.kinds[token] == TokenKind::whitespace) && token > 0 &&
        tokens.starts[token] == at && tokens.kinds[token - 1] != TokenKind::whitespace) {
      --token;
    }
    if (token < tokens.size() && tokens.kinds[token] != TokenKind::whitespace) add(tokens.span(token));
    // The nodes around the token, from the root down; then added innermost first.
    const std::vector<std::uint32_t> path = nodes_around(tree, token);
    for (auto it = path.rbegin(); it != path.rend(); ++it) add(tree.span(*it));
  }
  // The whole text always closes the chain, and it is the only entry when there are no tokens.
  add({0, size});
  return chain;
}

}  // namespace tarnu::syntax
