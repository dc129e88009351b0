// Quick fixes for the diagnostics a client hands back: `_` before a name never used, the constant a module
// lacks, the delimiter never closed. A fix is offered only when the text it makes has lost the diagnostic.
#include <algorithm>
#include <cctype>

#include "server/backend.h"
#include "server/diagnostic_codes.h"
#include "syntax/checks.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

// One insertion into the text.
struct Insertion {
  // A byte offset into the document text; `text` goes in before the character now at this offset.
  std::size_t offset;
  std::string text;
};

// Counts findings of `code` only, so a fix is judged by the one kind it targets even if it adds or
// removes findings of other kinds.
std::size_t count_of(const std::vector<syntax::Finding>& findings, syntax::CheckCode code) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [&](const syntax::Finding& f) { return f.code == code; }));
}

// Whether the text with `insertion` made has fewer findings of `code` than it had.
bool removes(std::string_view text, const Insertion& insertion, syntax::CheckCode code, std::size_t before) {
  // The fix is tried on a copy, which is reparsed and rechecked. With two unused names, prefixing
  // one drops the count from 2 to 1, which returns true.
  std::string changed(text);
  changed.insert(insertion.offset, insertion.text);
  const auto tree = syntax::parse(changed);
  const syntax::Names names(tree);
  return count_of(syntax::check(tree, names), code) < before;
}

// The module named right before `witness::X`'s `X`.
std::string_view module_before(std::string_view text, std::size_t name) {
  // Walks back over colons and spaces, then over identifier characters. In "witness::X" with the
  // name at 9, `end` stops at 7 and `begin` at 0, giving "witness".
  std::size_t end = name;
  while (end > 0 && (text[end - 1] == ':' || text[end - 1] == ' ')) --end;
  std::size_t begin = end;
  while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_')) --begin;
  return text.substr(begin, end - begin);
}

std::optional<Insertion> declare_constant(document::Document& document, const syntax::Finding& finding) {
  const auto& names = document.names();
  const std::string_view text = document.text();
  const std::string_view module = module_before(text, finding.span.begin);
  const std::string_view name = text.substr(finding.span.begin, finding.span.end - finding.span.begin);
  // The first module declaration with that name decides, even if its body turns out unusable.
  for (const auto& declaration : names.declarations()) {
    if (declaration.kind != syntax::DeclarationKind::module) continue;
    if (text.substr(declaration.name.begin, declaration.name.end - declaration.name.begin) != module) continue;
    const std::size_t close = declaration.full.end - 1;  // the module body's `}`
    // This rejects an end that falls outside the text or a span that does not end in `}`, so no
    // edit is offered.
    if (close >= text.size() || text[close] != '}') return std::nullopt;
    const std::string type =
        finding.suggested_type ? std::string(document.tree().span_text(*finding.suggested_type)) : std::string("TYPE");
    const std::string constant = "const " + std::string(name) + ": " + type + " = ...;";
    // On a line of its own, indented as the module's members usually are, when the `}` starts its line.
    const std::size_t line_start = text.rfind('\n', close) == std::string_view::npos ? 0 : text.rfind('\n', close) + 1;
    // When only blanks precede the `}` on its line, a new four-space-indented line is inserted
    // there. Otherwise the constant goes just before `}`, padded by spaces. For example, "mod
    // witness { }" becomes "mod witness {  const X: TYPE = ...; }".
    if (text.substr(line_start, close - line_start).find_first_not_of(" \t") == std::string_view::npos) {
      return Insertion{line_start, "    " + constant + "\n"};
    }
    return Insertion{close, " " + constant + " "};
  }
  return std::nullopt;
}

// Every opener other than `(`, `[` and `<`, including `{`, maps to `}`.
char closing_of(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '<': return '>';
    default: return '}';
  }
}

}  // namespace

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::CodeAction>>>> Backend::code_action(
    lsp::CodeActionParams params) {
  if (!offers(lsp::Feature::diagnostics)) co_return lsp::Refusal::method_not_found();
  // An empty kind is accepted along with "quickfix". Any other filter gets an empty list rather
  // than null.
  if (const auto& only = params.context.only) {
    const bool quickfix = std::any_of(only->begin(), only->end(),
                                      [](const std::string& kind) { return kind == "quickfix" || kind.empty(); });
    if (!quickfix) co_return std::optional(std::vector<lsp::CodeAction>());
  }
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  // An unknown document yields null rather than an empty list.
  if (!document) co_return std::optional<std::vector<lsp::CodeAction>>();
  const Positions at = positions(*document);
  // These findings exclude ignored codes, so a diagnostic of an ignored kind never matches below.
  const auto found = findings(document->current());
  const std::string_view text = document->text();
  std::vector<lsp::CodeAction> actions;
  for (const auto& diagnostic : params.context.diagnostics) {
    // Only string codes can match; numeric codes and diagnostics without a code are skipped.
    const auto* code = diagnostic.code ? std::get_if<std::string>(&*diagnostic.code) : nullptr;
    if (!code) continue;
    // A match needs the same code and the exact same range, so a diagnostic from an older text
    // whose range no longer lines up gets no action.
    const auto match = std::find_if(found.begin(), found.end(), [&](const syntax::Finding* f) {
      const auto range = at.range(f->span);
      return *code == diagnostic_code(f->code) && range.start == diagnostic.range.start &&
             range.end == diagnostic.range.end;
    });
    if (match == found.end()) continue;
    const syntax::Finding* finding = *match;
    std::optional<Insertion> insertion;
    std::string title;
    const std::string_view name = text.substr(finding->span.begin, finding->span.end - finding->span.begin);
    switch (finding->code) {
      case syntax::CheckCode::unused:
        insertion = Insertion{finding->span.begin, "_"};
        title = "Prefix `" + std::string(name) + "` with `_`";
        break;
      case syntax::CheckCode::undeclared_module_constant:
        insertion = declare_constant(*document, *finding);
        title = "Declare `" + std::string(name) + "` in the module";
        break;
      case syntax::CheckCode::unclosed_delimiter:
        // The related span is where the parser ended the unclosed construct; without it, no
        // insertion is offered.
        if (finding->related) {
          const char close = closing_of(text[finding->span.begin]);
          const std::size_t where = finding->related->begin;
          // Where the parser closed it at the start of the next item, on a line of its own.
          const bool line_start = where == 0 || text[where - 1] == '\n';
          insertion = Insertion{
              where, line_start && where < text.size() ? std::string(1, close) + "\n" : std::string(1, close)};
          title = "Insert the missing `" + std::string(1, close) + "`";
        }
        break;
      default: break;
    }
    // The count before the fix comes from the unfiltered findings, the same set `removes` counts
    // after it.
    if (!insertion || !removes(text, *insertion, finding->code, count_of(document->findings(), finding->code)))
      continue;
    const lsp::Position where = at.position(insertion->offset);
    lsp::WorkspaceEdit edit;
    // There is one change entry for the document, holding a single zero-width edit at the
    // insertion point.
    edit.changes.emplace();
    edit.changes->entries.emplace_back(params.textDocument.uri,
                                       std::vector<lsp::TextEdit>{{{where, where}, std::move(insertion->text)}});
    actions.push_back({.title = std::move(title),
                       .kind = "quickfix",
                       .diagnostics = std::vector<lsp::Diagnostic>{diagnostic},
                       .isPreferred = true,
                       .edit = std::move(edit)});
  }
  co_return std::optional(std::move(actions));
}

}  // namespace tarnu::server
