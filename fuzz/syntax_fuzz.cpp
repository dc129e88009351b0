// The syntax layer on any bytes: the parse holds together (syntax/verify.h), and the queries answer within
// the text: calls in order with their arguments inside their lists, the active call around the cursor, the
// completion word touching it, semantic tokens in order and not overlapping, folds sorted, outline ranges
// around their names and children, selection chains of strictly growing ranges up to the whole text.
// Positions survive byte offset -> (line, character) -> byte offset on character boundaries, in UTF-8 and
// UTF-16.
//
// A text edited is parsed again from the tree before the edit to the very tree a parse gives, both ways:
// with a run of bytes taken out, picked by the first and last bytes, and with it put back; the line starts
// likewise.
//
// Input: the text itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "syntax/calls.h"
#include "syntax/checks.h"
#include "syntax/context.h"
#include "syntax/line_index.h"
#include "syntax/names.h"
#include "syntax/structure.h"
#include "syntax/verify.h"

namespace {

using namespace tarnu::syntax;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "syntax_fuzz: %s\n", what);
  std::abort();
}

bool inside(Span inner, Span outer) { return outer.begin <= inner.begin && inner.end <= outer.end; }

void check_symbols(const std::vector<Symbol>& symbols, Span parent) {
  std::uint32_t previous_end = parent.begin;
  for (const Symbol& symbol : symbols) {
    if (!inside(symbol.range, parent) || !inside(symbol.selection, symbol.range)) fail("a symbol out of place");
    if (symbol.range.begin < previous_end) fail("symbols overlap or are out of order");
    if (symbol.name.empty()) fail("a symbol without a name");
    previous_end = symbol.range.end;
    check_symbols(symbol.children, symbol.range);
  }
}

bool same_findings(const std::vector<Finding>& a, const std::vector<Finding>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || !(a[i].span == b[i].span) || a[i].message != b[i].message ||
        a[i].related != b[i].related || a[i].related_message != b[i].related_message ||
        a[i].suggested_type != b[i].suggested_type) {
      return false;
    }
  }
  return true;
}

bool same_lines(const LineIndex& a, const LineIndex& b) {
  if (a.line_count() != b.line_count()) return false;
  for (std::uint32_t line = 0; line < a.line_count(); ++line) {
    if (a.line_start(line) != b.line_start(line) || a.is_ascii(line) != b.is_ascii(line)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Span whole{0, static_cast<std::uint32_t>(size)};
  const Tree tree = parse(text);
  if (const std::string fault = verify(tree); !fault.empty()) fail(fault.c_str());
  if (size > 0) {
    const std::size_t at = size * data[0] / 256;
    const std::string shorter = text.substr(0, at) + text.substr(std::min(size, at + 1 + data[size - 1] % 32));
    const Tree shorter_tree = parse(shorter);
    const Tree edited = reparse(tree, shorter);
    if (const std::string fault = difference(edited, shorter_tree); !fault.empty()) fail(fault.c_str());
    if (const std::string fault = difference(reparse(shorter_tree, text), tree); !fault.empty()) fail(fault.c_str());
    // Names, checks and semantic tokens made from those of the version before are those made afresh.
    const Names names(tree);
    const Names edited_names(edited, names);
    const Names fresh_names(edited);
    if (const std::string fault = difference(edited_names, fresh_names); !fault.empty()) fail(fault.c_str());
    if (!same_findings(check(edited, edited_names, check(tree, names)), check(edited, fresh_names))) {
      fail("checks made from the version before differ");
    }
    const SemanticTokenSet classified = classify(edited, classify(tree));
    const SemanticTokenSet fresh_set = classify(edited);
    if (classified.tokens != fresh_set.tokens) fail("semantic tokens made from the version before differ");
    if (classified.items != fresh_set.items || classified.item_ends != fresh_set.item_ends) {
      fail("the items of semantic tokens made from the version before differ");
    }
    const LineIndex lines(text);
    const LineIndex shorter_lines(shorter);
    if (!same_lines(LineIndex(shorter, lines), shorter_lines) || !same_lines(LineIndex(text, shorter_lines), lines)) {
      fail("line starts made from an earlier version differ");
    }
  }

  std::uint32_t previous_end = 0;
  for (const SemanticToken& token : semantic_tokens(tree)) {
    if (token.span.begin >= token.span.end || !inside(token.span, whole)) fail("an empty token or one outside");
    if (token.span.begin < previous_end) fail("semantic tokens overlap or are out of order");
    previous_end = token.span.end;
  }

  std::uint32_t previous_begin = 0;
  for (const Fold& fold : folds(tree)) {
    if (fold.span.begin > fold.span.end || !inside(fold.span, whole)) fail("a fold outside the text");
    if (fold.span.begin < previous_begin) fail("folds out of order");
    previous_begin = fold.span.begin;
  }

  check_symbols(outline(tree), whole);

  std::uint32_t previous_callee = 0;
  for (const CallSite& call : calls(tree)) {
    if (call.callee.begin < previous_callee) fail("calls out of order");
    previous_callee = call.callee.begin;
    if (!inside(call.arguments, whole) || call.callee.end > call.arguments.begin) fail("a call's spans out of place");
    for (const Span& argument : call.argument_spans) {
      if (!inside(argument, call.arguments)) fail("an argument outside its list");
    }
  }

  // A few offsets spread over the text for the selection chain and the positions: each query walks a line,
  // so every offset of a long line would make one input quadratic.
  const LineIndex index(text);
  const std::size_t step = size / 64 + 1;
  for (std::size_t offset = 0; offset <= size; offset += step) {
    if (const auto active = call_at(tree, offset)) {
      if (offset <= active->call.arguments.begin || offset > active->call.arguments.end) fail("call_at off its list");
      if (active->active_argument > active->call.argument_spans.size()) fail("an active argument past the list");
    }
    const CursorContext context = context_at(tree, offset);
    if (!inside(context.word, whole) || context.word.begin > offset || context.word.end < offset) {
      fail("a completion word away from the cursor");
    }

    const std::vector<Span> chain = selection_chain(tree, offset);
    if (chain.empty() || !(chain.back() == whole)) fail("a selection chain that does not end at the whole text");
    for (std::size_t i = 1; i < chain.size(); ++i) {
      if (!inside(chain[i - 1], chain[i]) || chain[i - 1] == chain[i]) fail("a selection range that does not grow");
    }

    // The character boundary at or before `offset`, not inside a "\r\n".
    std::size_t boundary = index.line_start(index.line_of(offset));
    for (std::size_t at = boundary; at < offset && at < index.line_end(index.line_of(offset));) {
      at += character_length(text.data() + at, text.data() + size);
      if (at <= offset) boundary = at;
    }
    for (const Encoding encoding : {Encoding::utf8, Encoding::utf16}) {
      const LineColumn position = index.position(boundary, encoding);
      if (index.offset(position, encoding) != boundary) fail("a position does not map back to its offset");
      // Inside a character or a line's terminator: the position of where that begins.
      if (!(index.position(offset, encoding) == position)) fail("an offset inside a character is not clamped");
    }
  }
  for (const Encoding encoding : {Encoding::utf8, Encoding::utf16}) {
    if (!(index.position(size + 7, encoding) == index.position(size, encoding))) fail("past the end is not clamped");
    if (index.offset({static_cast<std::uint32_t>(index.line_count()), 0}, encoding) != size) fail("past the last line");
  }
  return 0;
}
