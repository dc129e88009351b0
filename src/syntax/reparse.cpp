// Reparsing an edited text from the tree of the version before: the lexer resumes where an old token started
// in the unchanged end (see relex), the parser where an old item ended, or began, in unchanged tokens; what
// lies before and after is copied, moved. Between two items of the file the parser's state is only where
// the last one ended, which is what makes such a point safe to resume from.
#include <algorithm>

#include "syntax/item_parse.h"

namespace tarnu::syntax {
namespace {

// Where the parse of an item ending at token `end` stopped looking: past the two significant tokens after
// it, which tell whether it goes on (`;`, a body) or another item starts (`pub fn`).
std::uint32_t lookahead_end(const Tokens& tokens, std::uint32_t end) {
  int significant = 0;
  while (end < tokens.size() && significant < 2) {
    if (!is_trivia(tokens.kinds[end])) ++significant;
    ++end;
  }
  return end;
}

// Whether every token in [first, end) is white space or a comment.
bool all_trivia(const Tokens& tokens, std::uint32_t first, std::uint32_t end) {
  return std::all_of(tokens.kinds.begin() + first, tokens.kinds.begin() + end, is_trivia);
}

// Whether the parse of `old`'s root child `item`, which ends before an edit of white space and comments only,
// sees after it what it saw: the significant tokens it may have looked at lie past the edit, and each is
// first on its line or not as it was. Its problems must lie before the edit too, since they are kept as
// they are (a missing `;` is reported where the next token begins).
bool sees_the_same_after(const Tree& old, std::uint32_t item, std::string_view text, const Tokens& tokens,
                         const TokenEdit& edit) {
  const Tokens& before = old.tokens();
  const Node& node = old.node(old.root_children()[item]);
  if (node.end_token > edit.first) return false;
  const std::uint32_t edit_begin = before.starts[edit.first];
  const std::uint32_t problems_begin = item == 0 ? 0 : old.problem_marks()[item - 1];
  for (std::uint32_t p = problems_begin; p < old.problem_marks()[item]; ++p) {
    const Problem& problem = old.problems()[p];
    if (problem.span.end > edit_begin) return false;
    if (problem.kind == ProblemKind::unclosed_delimiter && problem.closed_at > edit_begin) return false;
  }
  const std::uint32_t token_shift = edit.new_end - edit.old_end;  // modulo 2^32
  int significant = 0;
  for (std::uint32_t t = node.end_token; t < before.size() && significant < 2; ++t) {
    if (is_trivia(before.kinds[t])) continue;
    ++significant;
    const std::uint32_t now = t < edit.first ? t : t + token_shift;
    if (starts_line(old.text(), before.starts[t]) != starts_line(text, tokens.starts[now])) return false;
  }
  return true;
}

}  // namespace

ItemReuse compose(const ItemReuse& newer, const Tree& newest, const Tree& middle, const ItemReuse& older,
                  const Tree& oldest) {
  const auto items = [](const Tree& tree) { return static_cast<std::uint32_t>(tree.root_children().size()); };
  const std::uint32_t items_new = items(newest);
  const std::uint32_t items_middle = items(middle);
  const std::uint32_t same_after = std::min(items_new - newer.new_after, items_middle - older.new_after);
  const auto tokens_after = [](const ItemReuse& reuse, const Tree& tree) {
    return reuse.resume == UINT32_MAX ? 0 : tree.tokens().size() - reuse.resume;
  };
  const std::uint32_t tokens_same_after = std::min(tokens_after(newer, newest), tokens_after(older, middle));
  return {.kept = std::min(newer.kept, older.kept),
          .old_after = items(oldest) - same_after,
          .new_after = items_new - same_after,
          .byte_shift = newer.byte_shift + older.byte_shift,
          .start = std::min(newer.start, older.start),
          .resume = tokens_same_after == 0 ? UINT32_MAX : newest.tokens().size() - tokens_same_after};
}

Tree reparse(const Tree& old, std::string_view text) { return reparse(old, text, text_edit(old.text(), text)); }

Tree reparse(const Tree& old, std::string_view text, const TextEdit& change) {
  // A comment left open runs to the end of the text and takes the items after it: parse it all.
  if (!old.tokens().unterminated_comments.empty()) return parse(text);
  TokenEdit edit;
  Tokens tokens = relex(old.text(), old.tokens(), text, change, edit);
  if (!tokens.unterminated_comments.empty()) return parse_tokens(text, std::move(tokens));

  // The items before the edit whose parse looked at none of the changed tokens are kept as they are.
  const std::vector<std::uint32_t>& items = old.root_children();
  // (Searched for: items come in order, and so do where their parses stopped looking.)
  std::size_t kept = static_cast<std::size_t>(
      std::partition_point(
          items.begin(), items.end(),
          [&](std::uint32_t item) { return lookahead_end(old.tokens(), old.node(item).end_token) <= edit.first; }) -
      items.begin());
  // So is the one whose parse looked past an edit of white space and comments only (typing in a comment
  // between two items), when what it looked at is as it was.
  if (all_trivia(old.tokens(), edit.first, edit.old_end) && all_trivia(tokens, edit.first, edit.new_end)) {
    while (kept < items.size() && sees_the_same_after(old, static_cast<std::uint32_t>(kept), text, tokens, edit)) {
      ++kept;
    }
  }
  const std::uint32_t start = kept == 0 ? 0 : old.node(items[kept - 1]).end_token;

  // Parse from there until an item ends where an old item ended, in tokens that did not change, or until the
  // next item would begin where an old item began, there: the parse goes on from such a point as it did
  // before, so the old items after it are kept too, moved. (An item's parse looks at the tokens from its
  // first on, and back over the doc comments above it only to find that first one.)
  const std::uint32_t token_shift = edit.new_end - edit.old_end;  // modulo 2^32, as the byte shift
  std::size_t ending = kept;    // the first old item that ends at or after the token looked for
  std::size_t starting = kept;  // the same for where they begin
  std::size_t moved_from = items.size();
  std::uint32_t resumed_at = UINT32_MAX;
  const auto resumes = [&](std::uint32_t end, std::uint32_t next_first) {
    if (end >= edit.new_end) {
      const std::uint32_t old_end = end - token_shift;
      while (ending < items.size() && old.node(items[ending]).end_token < old_end) ++ending;
      if (ending < items.size() && old.node(items[ending]).end_token == old_end) {
        moved_from = ending + 1;
        resumed_at = end;
        return true;
      }
    }
    if (next_first != kNoItemStart && next_first >= edit.new_end) {
      const std::uint32_t old_first = next_first - token_shift;
      while (starting < items.size() && old.node(items[starting]).first_token < old_first) ++starting;
      // Unless a stray closer lay before that item: its problem would be reported twice.
      const std::uint32_t problems_before = starting == 0 ? 0 : old.problem_marks()[starting - 1];
      if (starting < items.size() && old.node(items[starting]).first_token == old_first &&
          (problems_before == old.problem_marks()[starting] ||
           old.problems()[problems_before].span.begin >= old.tokens().starts[old_first])) {
        moved_from = starting;
        resumed_at = next_first;
        return true;
      }
    }
    return false;
  };
  ItemsParse parsed = parse_items_from(text, tokens, start, edit.new_end - std::min(start, edit.new_end) + 64, resumes);

  const std::uint32_t nodes_kept = kept == 0 ? 0 : items[kept - 1] + 1;
  const std::uint32_t problems_kept = kept == 0 ? 0 : old.problem_marks()[kept - 1];
  const std::vector<Node>& middle = parsed.nodes;
  std::vector<Problem>& middle_problems = parsed.problems;
  std::stable_sort(middle_problems.begin(), middle_problems.end(), by_start);
  const std::uint32_t middle_end = problems_kept + static_cast<std::uint32_t>(middle_problems.size());

  // As many tokens as before, and the items parsed again as they were (typing inside a name, a number or a
  // comment): the nodes, which hold token numbers only, are those of the tree before.
  const bool resumed = resumed_at != UINT32_MAX;
  const std::uint32_t nodes_after = !resumed ? old.root() : moved_from == 0 ? 0 : items[moved_from - 1] + 1;
  const bool same_nodes = token_shift == 0 && middle.size() == nodes_after - nodes_kept &&
                          std::equal(middle.begin(), middle.end(), old.nodes().begin() + nodes_kept);
  std::vector<Node> nodes;
  std::vector<Problem> problems(old.problems().begin(), old.problems().begin() + problems_kept);
  problems.insert(problems.end(), middle_problems.begin(), middle_problems.end());
  std::vector<std::uint32_t> marks(old.problem_marks().begin(), old.problem_marks().begin() + kept);
  for (const std::uint32_t mark : parsed.marks) marks.push_back(problems_kept + mark);
  if (!same_nodes) {
    nodes.reserve(nodes_kept + middle.size() + (old.root() - nodes_after) + 1);
    nodes.assign(old.nodes().begin(), old.nodes().begin() + nodes_kept);
    nodes.insert(nodes.end(), middle.begin(), middle.end());
    if (token_shift == 0) {
      nodes.insert(nodes.end(), old.nodes().begin() + nodes_after, old.nodes().begin() + old.root());
    } else {
      const std::size_t at = nodes.size();
      nodes.resize(at + (old.root() - nodes_after));
      Node* moved = nodes.data() + at;
      const Node* from = old.nodes().data() + nodes_after;
      // Each node is read once and written whole: adding to the fields of a node just copied reads back part
      // of a wider store, which the processor cannot forward from its store buffer.
      for (std::size_t n = 0, count = old.root() - nodes_after; n < count; ++n) {
        Node node = from[n];
        node.first_token += token_shift;
        node.end_token += token_shift;
        moved[n] = node;
      }
    }
    nodes.push_back({NodeKind::file, 0, tokens.size(), static_cast<std::uint32_t>(nodes.size() + 1)});
  }
  if (resumed) {
    const auto byte_shift = static_cast<std::uint32_t>(edit.shift);
    const std::uint32_t old_mark = moved_from == 0 ? 0 : old.problem_marks()[moved_from - 1];
    for (std::size_t p = old_mark; p < old.problems().size(); ++p) {
      Problem problem = old.problems()[p];
      problem.span = {problem.span.begin + byte_shift, problem.span.end + byte_shift};
      if (problem.kind == ProblemKind::unclosed_delimiter) problem.closed_at += byte_shift;
      problems.push_back(problem);
    }
    for (std::size_t m = moved_from; m < items.size(); ++m) {
      marks.push_back(old.problem_marks()[m] - old_mark + middle_end);
    }
  }
  fit(tokens.starts);
  fit(tokens.kinds);
  const std::size_t items_after = resumed ? items.size() - moved_from : 0;
  const auto count_before = [&](std::size_t count) { return static_cast<std::uint32_t>(count - items_after); };
  const ItemReuse reuse{.kept = static_cast<std::uint32_t>(kept),
                        .old_after = count_before(items.size()),
                        .new_after = count_before(marks.size()),
                        .byte_shift = static_cast<std::uint32_t>(edit.shift),
                        .start = start,
                        .resume = resumed_at};
  if (same_nodes) return Tree(text, std::move(tokens), old.structure(), std::move(problems), std::move(marks), reuse);
  return Tree(text, std::move(tokens), std::move(nodes), std::move(problems), std::move(marks), reuse);
}

}  // namespace tarnu::syntax
