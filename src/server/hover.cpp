// Hover. Without the navigation feature, the page for the word at the position as it always was: the
// document's own definitions, the reference, the general page. With it, the word is the lexer's token and
// a name is first resolved through the scopes, so that a local shows its own declaration.
#include "hover/hover.h"

#include "docs/reference.h"
#include "hover/user_symbols.h"
#include "server/backend.h"
#include "server/describe.h"
#include "syntax/cursor.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

// Above this size a hover scans the text rather than index it: making the index reads the text at about
// 2.5 GB/s where the scans read it at about 8 (bench/hover_bench), so for a text beyond the size envelope
// the index costs its first hover three scans, and such texts are not hovered often enough to earn it back.
constexpr std::size_t kIndexedUpTo = 4 << 20;

const document::DefinitionIndex* definitions(document::Document& document) {
  return document.text().size() <= kIndexedUpTo ? &document.definitions() : nullptr;
}

std::string local_page(const syntax::Names& names, std::uint32_t index) {
  const auto& tree = names.tree();
  const auto& declaration = names.declarations()[index];
  const std::string_view name = tree.span_text(declaration.name);
  const char* title = "Local Variable";
  if (declaration.kind == syntax::DeclarationKind::parameter) title = "Parameter";
  if (declaration.kind == syntax::DeclarationKind::match_binder) title = "Match Binding";
  std::string page = "# `";
  page += name;
  page += "` - ";
  page += title;
  page += "\n\n```simplicity\n";
  page += tree.span_text(declaration.full);
  page += "\n```\n";
  if (declaration.container != syntax::kNoDeclaration) {
    page += "\nIn the function `";
    page += tree.span_text(names.declarations()[declaration.container].name);
    page += "`.\n";
  }
  return page;
}

std::string type_alias_page(const syntax::Names& names, std::uint32_t index) {
  const auto& tree = names.tree();
  const auto& declaration = names.declarations()[index];
  const std::string_view item = tree.span_text(declaration.full);
  const std::size_t keyword = declaration.name.begin - declaration.full.begin;
  std::string page = "# `";
  page += tree.span_text(declaration.name);
  page += "` - Type Alias\n\n";
  const std::string doc = doc_comment_text(item.substr(0, keyword));
  if (!doc.empty()) page += doc + "\n\n";
  page += "```simplicity\n";
  const std::size_t start = item.rfind("type", keyword);
  page += item.substr(start == std::string_view::npos ? 0 : start);
  page += "\n```\n";
  return page;
}

// The reference page of `key`, or the general page.
hover::Page reference_page(std::string_view key) {
  if (auto page = docs::get_doc(key)) return hover::Page(*page);
  return hover::Page(docs::general_reference_page());
}

}  // namespace

asio::awaitable<std::optional<lsp::Hover>> Backend::hover(lsp::HoverParams params) {
  std::optional<lsp::Hover> hover;
  std::optional<hover::Page> page;
  if (offers(lsp::Feature::navigation)) {
    auto reader = co_await documents_.read();
    document::Document* document = reader.find(params.textDocument.uri.href);
    if (!document) co_return std::nullopt;
    const Positions at = positions(*document);
    const std::size_t offset = at.offset(params.position);
    const auto word = syntax::word_at(document->tree(), offset);
    page = scoped_page(*document, word, offset);
    if (page) hover = lsp::Hover{.range = at.range(word.span)};
  } else {
    page = co_await get_hover_information(params.textDocument.uri, params.position);
    if (page) hover.emplace();
  }
  if (!page) co_return std::nullopt;
  if (auto* constant = std::get_if<std::string_view>(&*page)) {
    hover->contents = lsp::MarkupText{"markdown", lsp::StaticText{*constant}};
  } else {
    hover->contents = lsp::MarkupText{"markdown", std::move(std::get<std::string>(*page))};
  }
  co_return hover;
}

// A word in a comment, and a name that stands for nothing and has no page, get no hover.
std::optional<hover::Page> Backend::scoped_page(document::Document& document, const syntax::Word& word,
                                                std::size_t offset) {
  switch (word.kind) {
    case syntax::WordKind::none:
    case syntax::WordKind::comment: return std::nullopt;
    case syntax::WordKind::number: return hover::find_page_at(document.text(), definitions(document), offset);
    case syntax::WordKind::keyword:
    case syntax::WordKind::jet:
    case syntax::WordKind::builtin_type:
    case syntax::WordKind::constructor:
    case syntax::WordKind::macro: return reference_page(word.text);
    case syntax::WordKind::name: break;
  }
  const auto& names = document.names();
  const auto index = names.at(offset);
  if (!index) {
    if (auto page = docs::get_doc(word.text)) return hover::Page(*page);
    std::string prefix(word.text);
    prefix += "::";
    if (auto page = docs::get_doc(prefix)) return hover::Page(*page);  // `witness` with no `mod witness`
    return std::nullopt;
  }
  switch (names.declarations()[*index].kind) {
    case syntax::DeclarationKind::parameter:
    case syntax::DeclarationKind::let_binding:
    case syntax::DeclarationKind::match_binder: return hover::Page(local_page(names, *index));
    case syntax::DeclarationKind::type_alias: return hover::Page(type_alias_page(names, *index));
    case syntax::DeclarationKind::module: {
      // The reference knows the conventional modules by their prefix: `witness::`, `param::`.
      std::string prefix(word.text);
      prefix += "::";
      if (auto page = docs::get_doc(prefix)) return hover::Page(*page);
      return reference_page(word.text);
    }
    case syntax::DeclarationKind::function:
    case syntax::DeclarationKind::constant:
    case syntax::DeclarationKind::module_constant: break;
  }
  // Functions and constants show the page of their definition, as found by the scan every hover uses.
  const auto* lines = definitions(document);
  if (auto page = lines ? hover::user_definition_page(document.text(), *lines, word.text)
                        : hover::find_user_definition(document.text(), word.text)) {
    return hover::Page(std::move(*page));
  }
  return std::nullopt;
}

// Without the language features `character` is a byte offset into the line; with them it counts in the
// negotiated encoding, and the position is first made a byte offset of the text.
asio::awaitable<std::optional<hover::Page>> Backend::get_hover_information(const lsp::DocumentUri& uri,
                                                                           lsp::Position position) {
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(uri.href);
  if (!document) co_return std::nullopt;
  const document::DefinitionIndex* index = definitions(*document);
  if (options_.extended()) {
    co_return hover::find_page_at(document->text(), index, positions(*document).offset(position));
  }
  if (!index) co_return hover::find_page(document->text(), position.line, position.character);
  co_return hover::find_page(document->text(), *index, position.line, position.character);
}

}  // namespace tarnu::server
