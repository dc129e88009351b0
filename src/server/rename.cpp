// Rename: of a name the document declares, every occurrence at once, refused with the reason when the name
// is not the document's own or the new name would change what any name stands for.
#include "server/backend.h"
#include "syntax/cursor.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

// Built piece by piece: g++ 12 at -O3 reports a false -Wrestrict for "`" + std::string(...) + "`".
std::string quoted(std::string_view text) {
  std::string out;
  // Room for the text and both backticks, so no append reallocates: `ab` needs 4 characters.
  out.reserve(text.size() + 2);
  out += '`';
  out += text;
  out += '`';
  return out;
}

// Why the word at the cursor cannot be renamed, when it is not a name the document declares.
std::string why_not(const syntax::Word& word) {
  // Each kind but name returns its own reason. A name breaks out of the switch to the message
  // below.
  switch (word.kind) {
    case syntax::WordKind::none: return "There is no name here to rename.";
    case syntax::WordKind::comment: return "This is a comment: there is no name in it to rename.";
    case syntax::WordKind::keyword: return quoted(word.text) + " is a keyword of the language and cannot be renamed.";
    case syntax::WordKind::jet: return quoted(word.text) + " is a jet, built into the language: it cannot be renamed.";
    case syntax::WordKind::builtin_type: return quoted(word.text) + " is a built-in type and cannot be renamed.";
    case syntax::WordKind::constructor:
      return quoted(word.text) + " is a constructor of the language and cannot be renamed.";
    case syntax::WordKind::macro: return quoted(word.text) + " is built into the language and cannot be renamed.";
    case syntax::WordKind::number: return "A number is not a name and cannot be renamed.";
    // A name comes here only when no declaration was found at its offset.
    case syntax::WordKind::name: break;
  }
  return quoted(word.text) + " is not declared in this document, so there is nothing to rename.";
}

// The declaration's index into names.declarations(), and the span of the word at the cursor that
// resolved to it.
struct Target {
  std::uint32_t declaration;
  syntax::Span name;
};

// The declaration to rename at `offset`, or the reason there is none.
std::variant<Target, std::string> rename_target(document::Document& document, std::size_t offset) {
  const auto word = syntax::word_at(document.tree(), offset);
  const auto& names = document.names();
  // Only a word classified as a name is looked up. A keyword, jet, number or comment never
  // resolves to a declaration, so it gets its own reason instead.
  const auto declaration = word.kind == syntax::WordKind::name ? names.at(offset) : std::nullopt;
  if (!declaration) return why_not(word);
  // A module is declared in the document yet is still refused, with its own reason, before any
  // occurrence is looked at.
  if (names.declarations()[*declaration].kind == syntax::DeclarationKind::module) {
    return quoted(word.text) + " is a module, whose name the language gives meaning to: it cannot be renamed.";
  }
  return Target{*declaration, word.span};
}

}  // namespace

asio::awaitable<lsp::Answer<std::optional<lsp::PrepareRenameResult>>> Backend::prepare_rename(
    lsp::PrepareRenameParams params) {
  // Without the rename feature the method is unknown. An unknown document yields a null result,
  // not an error.
  if (!offers(lsp::Feature::rename)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::PrepareRenameResult>();
  const Positions at = positions(*document);
  // Positions turns the cursor into a byte offset, clamped to its line. It is resolved exactly as
  // rename resolves it, so both requests refuse the same words.
  auto target = rename_target(*document, at.offset(params.position));
  if (auto* reason = std::get_if<std::string>(&target)) co_return lsp::Refusal::invalid_params(std::move(*reason));
  const auto name = std::get<Target>(target).name;
  // Both the range and the placeholder come from the word at the cursor.
  co_return std::optional(lsp::PrepareRenameResult{at.range(name), std::string(document->tree().span_text(name))});
}

asio::awaitable<lsp::Answer<std::optional<lsp::WorkspaceEdit>>> Backend::rename(lsp::RenameParams params) {
  if (!offers(lsp::Feature::rename)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::WorkspaceEdit>();
  const Positions at = positions(*document);
  auto target = rename_target(*document, at.offset(params.position));
  if (auto* reason = std::get_if<std::string>(&target)) co_return lsp::Refusal::invalid_params(std::move(*reason));
  const auto declaration = std::get<Target>(target).declaration;
  const auto& names = document->names();
  // A conflict refuses the whole rename before any edit is built, so the client never gets part of
  // the edits.
  if (auto conflict = names.rename_conflict(declaration, params.newName))
    co_return lsp::Refusal::invalid_params(std::move(*conflict));

  std::vector<lsp::TextEdit> edits;
  // One edit per occurrence listed for the declaration, each replacing only the name's span with
  // the new text.
  for (const auto& occurrence : names.occurrences_of(declaration)) {
    edits.push_back({at.range(occurrence.name), params.newName});
  }
  lsp::WorkspaceEdit edit;
  // A client that takes document changes gets one edit tagged with the document's version. Any
  // other client gets the plain changes map keyed by the URI.
  if (options_.document_changes) {
    lsp::TextDocumentEdit change{.textDocument = {params.textDocument.uri, document->version()}};
    for (auto& text_edit : edits) change.edits.emplace_back(std::move(text_edit));
    edit.documentChanges.emplace();
    edit.documentChanges->emplace_back(std::move(change));
  } else {
    edit.changes.emplace();
    edit.changes->entries.emplace_back(params.textDocument.uri, std::move(edits));
  }
  co_return std::optional(std::move(edit));
}

}  // namespace tarnu::server
