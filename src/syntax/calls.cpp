// Call sites from the tree: `call` nodes (a path, then its arguments) and `macro_call` nodes. The argument
// separators are the arguments node's own commas, so that nested lists never count.
#include "syntax/calls.h"

#include <algorithm>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

// The arguments node of a call or macro call, or nothing when the macro has no list.
std::optional<std::uint32_t> arguments_of(const Tree& tree, std::uint32_t call) {
  const std::uint32_t last = call - 1;
  if (tree.node(call).size < 2 || tree.node(last).kind != NodeKind::arguments) return std::nullopt;
  return last;
}

// Where the list ends for the cursor: the position of its `)`, or where the parser closed it (the next
// token that is not part of it, or the end of the text).
std::uint32_t list_end(const Tree& tree, std::uint32_t arguments) {
  const Tokens& tokens = tree.tokens();
  const Node& list = tree.node(arguments);
  if (is_closed(tree, arguments)) return tokens.starts[list.end_token - 1];
  return tokens.starts[next_significant(tree, list.end_token, tokens.size())];
}

CallSite site(const Tree& tree, std::uint32_t call, std::uint32_t arguments) {
  const Tokens& tokens = tree.tokens();
  const Node& node = tree.node(call);
  const Node& list = tree.node(arguments);
  CallSite out{};
  if (node.kind == NodeKind::macro_call) {
    out.kind = CalleeKind::macro;
    out.callee = tokens.span(next_significant(tree, node.first_token, list.first_token));
    const std::string_view text = tree.span_text(out.callee);
    out.name = text.substr(0, text.size() - 1);
  } else {
    const std::uint32_t path = call + 1 - node.size;  // the first child: the callee's path
    out.callee = tree.span(path);
    std::vector<std::uint32_t> segments;
    for (std::uint32_t t = tree.node(path).first_token; t < tree.node(path).end_token; ++t) {
      if (tokens.kinds[t] == TokenKind::identifier) segments.push_back(t);
    }
    const std::string_view first = segments.empty() ? std::string_view() : tree.token_text(segments[0]);
    out.name = segments.empty() ? first : tree.token_text(segments.back());
    if (segments.size() == 1 && !is_variant(first)) {
      out.kind = CalleeKind::function;
    } else if (segments.size() == 2 && first == "jet") {
      out.kind = CalleeKind::jet;
    } else {
      out.kind = CalleeKind::other;
    }
  }
  out.arguments = {tree.span(arguments).begin, list_end(tree, arguments)};
  const bool closed = is_closed(tree, arguments);
  if (closed) ++out.arguments.end;
  // Arguments: the slots between the list's own commas.
  std::vector<std::uint32_t> children;
  tree.children(arguments, children);
  std::size_t next = 0;
  Span slot{out.arguments.begin + 1, out.arguments.begin + 1};
  bool filled = false;
  const std::uint32_t end = closed ? list.end_token - 1 : list.end_token;
  for (std::uint32_t t = list.first_token + 1; t < end;) {
    if (next < children.size() && tree.node(children[next]).first_token == t) {
      const Span child = tree.span(children[next]);
      slot = filled ? Span{slot.begin, child.end} : child;
      filled = true;
      t = tree.node(children[next++]).end_token;
      continue;
    }
    if (tokens.kinds[t] == TokenKind::comma) {
      out.argument_spans.push_back(slot);
      slot = {tokens.span(t).end, tokens.span(t).end};
      filled = false;
    }
    ++t;
  }
  if (filled) out.argument_spans.push_back(slot);
  return out;
}

}  // namespace

std::vector<CallSite> calls(const Tree& tree) {
  std::vector<CallSite> out;
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
    const NodeKind kind = tree.node(i).kind;
    if (kind != NodeKind::call && kind != NodeKind::macro_call) continue;
    if (const auto arguments = arguments_of(tree, i)) out.push_back(site(tree, i, *arguments));
  }
  // Post-order puts a call after the calls in its arguments.
  std::stable_sort(out.begin(), out.end(),
                   [](const CallSite& a, const CallSite& b) { return a.callee.begin < b.callee.begin; });
  return out;
}

std::optional<ActiveCall> call_at(const Tree& tree, std::size_t offset) {
  // The innermost list holding the offset is the one that begins last.
  std::uint32_t best_call = 0;
  std::optional<std::uint32_t> best;
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
    const NodeKind kind = tree.node(i).kind;
    if (kind != NodeKind::call && kind != NodeKind::macro_call) continue;
    const auto arguments = arguments_of(tree, i);
    if (!arguments) continue;
    const std::uint32_t begin = tree.span(*arguments).begin;
    if (offset <= begin || offset > list_end(tree, *arguments)) continue;
    if (best && begin < tree.span(*best).begin) continue;
    best = arguments;
    best_call = i;
  }
  if (!best) return std::nullopt;
  // The list's own commas before the offset.
  const Tokens& tokens = tree.tokens();
  const Node& list = tree.node(*best);
  std::vector<std::uint32_t> children;
  tree.children(*best, children);
  std::uint32_t commas = 0;
  std::size_t next = 0;
  for (std::uint32_t t = list.first_token + 1; t < list.end_token && tokens.starts[t] < offset;) {
    if (next < children.size() && tree.node(children[next]).first_token == t) {
      t = tree.node(children[next++]).end_token;
      continue;
    }
    commas += tokens.kinds[t] == TokenKind::comma;
    ++t;
  }
  return ActiveCall{site(tree, best_call, *best), commas};
}

}  // namespace tarnu::syntax
