// Folding ranges and selection ranges: the regions of a document's structure, in lines or as a chain.
#include <algorithm>
#include <memory>

#include "lsp/array_parts.h"
#include "server/backend.h"
#include "syntax/structure.h"

namespace tarnu::server {

namespace {

// A delimited region ends on the line of its closing delimiter, which stays visible: a client that folds
// whole lines only gets the region up to the line before it.
void add_range(const syntax::Fold& fold, std::string_view text, const Positions& at, bool line_folding_only,
               std::vector<lsp::FoldingRange>& out) {
  // Most lists open and close on one line: they fold nothing, and need no positions.
  const auto inside = text.substr(fold.span.begin, fold.span.end - fold.span.begin);
  // A plain loop: find_first_of asks memchr of the set once a byte.
  if (std::none_of(inside.begin(), inside.end(), [](char c) { return c == '\n' || c == '\r'; })) return;
  if (fold.kind == syntax::FoldKind::comment) {
    const auto start = at.position(fold.span.begin);
    const auto end = at.position(fold.span.end > fold.span.begin ? fold.span.end - 1 : fold.span.end);
    if (end.line > start.line) out.push_back({.startLine = start.line, .endLine = end.line, .kind = "comment"});
    return;
  }
  const auto open = at.position(fold.span.begin + (fold.delimited ? 1 : 0));
  const auto close = at.position(fold.span.end);
  if (line_folding_only) {
    const std::uint32_t end_line = fold.delimited && close.line > 0 ? close.line - 1 : close.line;
    if (end_line > open.line) out.push_back({.startLine = open.line, .endLine = end_line});
  } else if (close.line > open.line) {
    out.push_back({.startLine = open.line,
                   .startCharacter = open.character,
                   .endLine = close.line,
                   .endCharacter = close.character});
  }
}

// The folding ranges as written for one version, one part per stretch of the text: before the first child
// of the root, then from each child to the next. A stretch between two children that the reparse kept, or
// two it moved, is the same text; at the same line and character its folds are the same, unless one of its
// delimiters is unclosed (that fold ends at the end of the text) or a run of line comments from the stretch
// before, which changed, may go on into it (it begins with a line comment).
struct WrittenFolds final : document::Derived {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Stretch {
    lsp::Position start;
    std::uint32_t begin = 0;    // the offset of its first token
    bool line_comment = false;  // whether that token is a line comment, which may go on a run from before
    bool open_ended = false;
  };
  std::vector<Stretch> stretches;
  lsp::ArrayParts parts;                  // one per stretch
  std::size_t lines = 0;                  // of the text written for
  std::vector<std::uint32_t> open_ended;  // the stretches with a fold that runs to the end of the text, in order

  // Whether none of the stretches [first, end) is open-ended.
  bool closed_between(std::uint32_t first, std::uint32_t end) const {
    const auto at = std::lower_bound(open_ended.begin(), open_ended.end(), first);
    return at == open_ended.end() || *at >= end;
  }
};

// The index in the tree the reparse began from of stretch `index` of `children` root children, when it is
// the same text.
std::uint32_t reused_stretch(const syntax::ItemReuse& reuse, std::uint32_t index, std::uint32_t children,
                             std::uint32_t old_children) {
  if (index == 0) return reuse.kept > 0 ? 0 : WrittenFolds::kNone;
  const std::uint32_t child = index - 1;
  const bool last = child + 1 == children;
  if (child + 1 < reuse.kept) return index;  // this child and the next kept
  if (child >= reuse.new_after) {            // moved, and so is the next one, or the end after it
    const std::uint32_t old = *reuse.old_child(child);
    if (last && old + 1 != old_children) return WrittenFolds::kNone;
    return old + 1;
  }
  return WrittenFolds::kNone;
}

WrittenFolds write_folds(const syntax::Tree& tree, const Positions& at, bool line_folding_only,
                         const document::Earlier<WrittenFolds>& earlier) {
  const WrittenFolds* before = earlier.piece;
  const auto& children = tree.root_children();
  const syntax::Tokens& tokens = tree.tokens();
  const bool reusing = before && tokens.unterminated_comments.empty();
  WrittenFolds out;
  out.lines = at.lines().line_count();
  out.stretches.reserve(children.size() + 1);
  // Where the text and its positions are known to be as they were (see same_positions_from): a stretch that
  // starts there starts where it started.
  const std::uint32_t edit_begin = reusing ? tokens.starts[earlier.reuse.start] : 0;
  const std::size_t same_from =
      reusing ? same_positions_from(at.lines(), before->lines, tree, earlier.reuse) : SIZE_MAX;
  ForwardPositions starts(at);
  std::optional<lsp::PartRuns> copied;
  if (reusing) copied.emplace(out.parts, before->parts);
  std::vector<lsp::FoldingRange> ranges;
  std::vector<syntax::Fold> folds;
  bool last_reused = false;
  for (std::uint32_t index = 0; index <= children.size(); ++index) {
    const std::uint32_t old = reusing
                                  ? reused_stretch(earlier.reuse, index, static_cast<std::uint32_t>(children.size()),
                                                   static_cast<std::uint32_t>(before->stretches.size() - 1))
                                  : WrittenFolds::kNone;
    const WrittenFolds::Stretch* was =
        old != WrittenFolds::kNone && old < before->stretches.size() ? &before->stretches[old] : nullptr;
    // A stretch kept or moved starts where it started, moved or not, and with the same token: when its start
    // is known to be at the same line and character, nothing of it is looked up in the tree.
    if (was) {
      const std::uint32_t begin = index <= earlier.reuse.kept ? was->begin : was->begin + earlier.reuse.byte_shift;
      if (begin < edit_begin || begin >= same_from) {
        last_reused = !was->open_ended && (last_reused || !was->line_comment);
        if (last_reused) {
          copied->copy(old);
          out.stretches.push_back({.start = was->start, .begin = begin, .line_comment = was->line_comment});
          // Kept, and so are the stretches after it up to the edit (none of them open-ended): they are copied
          // in one go.
          if (index + 1 < earlier.reuse.kept && earlier.reuse.kept <= before->stretches.size() &&
              before->closed_between(index + 1, earlier.reuse.kept)) {
            out.stretches.insert(out.stretches.end(), before->stretches.begin() + index + 1,
                                 before->stretches.begin() + earlier.reuse.kept);
            copied->copy(index + 1, earlier.reuse.kept);
            index = earlier.reuse.kept - 1;
            continue;
          }
          // Moved, and so is every stretch after it (none of them open-ended): they are copied in one go.
          const auto old_end = static_cast<std::uint32_t>(before->stretches.size());
          if (index > earlier.reuse.new_after && old + (children.size() - index) + 1 == old_end &&
              before->closed_between(old, old_end)) {
            for (std::uint32_t moved = old + 1; moved < old_end; ++moved) {
              const WrittenFolds::Stretch& after = before->stretches[moved];
              out.stretches.push_back({.start = after.start,
                                       .begin = after.begin + earlier.reuse.byte_shift,
                                       .line_comment = after.line_comment});
            }
            copied->copy(old + 1, old_end);
            break;
          }
          continue;
        }
      }
    }
    const std::uint32_t first_token = index == 0 ? 0 : tree.node(children[index - 1]).first_token;
    const std::uint32_t end_token = index < children.size() ? tree.node(children[index]).first_token : tokens.size();
    const std::uint32_t begin = tokens.starts[first_token];
    const bool continues_run =
        first_token < end_token && (tokens.kinds[first_token] == syntax::TokenKind::line_comment ||
                                    tokens.kinds[first_token] == syntax::TokenKind::doc_line_comment);
    WrittenFolds::Stretch stretch{.start = starts.position(begin), .begin = begin, .line_comment = continues_run};
    last_reused = was && was->start == stretch.start && !was->open_ended && (last_reused || !continues_run);
    if (last_reused) {
      copied->copy(old);
    } else {
      std::uint32_t first_node = 0;
      std::uint32_t end_node = 0;
      if (index > 0) {
        const std::uint32_t child = children[index - 1];
        first_node = child + 1 - tree.node(child).size;
        end_node = child + 1;
      }
      ranges.clear();
      const auto size = static_cast<std::uint32_t>(tree.text().size());
      syntax::folds_in(tree, first_node, end_node, first_token, end_token, folds);
      for (const auto& fold : folds) {
        if (fold.delimited && fold.span.end == size && !stretch.open_ended) {
          stretch.open_ended = true;
          out.open_ended.push_back(index);
        }
        add_range(fold, tree.text(), at, line_folding_only, ranges);
      }
      if (copied) copied->flush();
      out.parts.write(ranges);
    }
    out.stretches.push_back(stretch);
  }
  copied.reset();
  return out;
}

}  // namespace

asio::awaitable<lsp::Answer<lsp::Written<std::optional<std::vector<lsp::FoldingRange>>>>> Backend::folding_range(
    lsp::FoldingRangeParams params) {
  if (!offers(lsp::Feature::folding)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return lsp::written(std::optional<std::vector<lsp::FoldingRange>>());
  const auto& folds = document->derived<WrittenFolds>([&](document::Version& version, const auto& earlier) {
    return write_folds(version.tree(), positions(version), options_.line_folding_only, earlier);
  });
  co_return lsp::written_folds(folds.parts);
}

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::SelectionRange>>>> Backend::selection_range(
    lsp::SelectionRangeParams params) {
  if (!offers(lsp::Feature::folding)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::SelectionRange>>();
  const Positions at = positions(*document);
  std::vector<lsp::SelectionRange> ranges;
  for (const auto& position : params.positions) {
    const auto chain = syntax::selection_chain(document->tree(), at.offset(position));
    std::shared_ptr<const lsp::SelectionRange> parent;
    for (auto span = chain.rbegin(); span != chain.rend(); ++span) {
      if (std::next(span) == chain.rend()) {
        ranges.push_back({at.range(*span), parent});
      } else {
        parent = std::make_shared<const lsp::SelectionRange>(lsp::SelectionRange{at.range(*span), parent});
      }
    }
    if (chain.empty()) ranges.push_back({at.range({}), nullptr});
  }
  co_return std::optional(std::move(ranges));
}

}  // namespace tarnu::server
