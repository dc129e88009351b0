// How the structures of feature_params.h are laid out, for the decoder in lsp/decode.h and the encoder in
// lsp/encode.h. Structures that extend others list the members of their bases first (members_of).
#pragma once

#include "lsp/decode.h"
#include "lsp/feature_checks.h"
#include "lsp/feature_params.h"
#include "lsp/structures.h"

namespace tarnu::lsp {

// ---- Structures that several methods' parameters and results share ----

template <> struct Structure<TextDocumentPositionParams> {
  // The base that most position-based requests pull in through members_of; its two keys,
  // textDocument then position, come first in every list built on it.
  static constexpr auto members = Members{
      member("textDocument", &TextDocumentPositionParams::textDocument),
      member("position", &TextDocumentPositionParams::position),
  };
};

// Only an optional progress token; nearly every request below lists it among its bases, so a
// change here reaches all of them.
template <> struct Structure<WorkDoneProgressParams> {
  static constexpr auto members = Members{
      member("workDoneToken", &WorkDoneProgressParams::workDoneToken),
  };
};

// Lists the one token for streamed results; prepare-style requests such as
// CallHierarchyPrepareParams leave this base out and so never read partialResultToken.
template <> struct Structure<PartialResultParams> {
  static constexpr auto members = Members{
      member("partialResultToken", &PartialResultParams::partialResultToken),
  };
};

// Shared by DiagnosticRelatedInformation, InlayHintLabelPart and WorkspaceSymbol, and written
// directly for the vector<Location> results, so its two keys appear in many outputs.
template <> struct Structure<Location> {
  static constexpr auto members = Members{
      member("uri", &Location::uri),
      member("range", &Location::range),
  };
};

// A command is a title, a command identifier and optional arguments; CodeLens, InlayHintLabelPart,
// CompletionItemToResolve and CodeAction all nest this list.
template <> struct Structure<Command> {
  static constexpr auto members = Members{
      member("title", &Command::title),
      member("command", &Command::command),
      member("arguments", &Command::arguments),
  };
};

// Two keys only; AnnotatedTextEdit below builds on this list, so adding a member here also adds it
// there.
template <> struct Structure<TextEdit> {
  static constexpr auto members = Members{
      member("range", &TextEdit::range),
      member("newText", &TextEdit::newText),
  };
};

// members_of<TextEdit> with one extra gives three keys in order: range, newText, annotationId.
template <> struct Structure<AnnotatedTextEdit> {
  static constexpr auto members = members_of<TextEdit>(member("annotationId", &AnnotatedTextEdit::annotationId));
};

// Unlike TextEdit this has no range member; it carries two ranges, insert and replace, next to the
// same newText key.
template <> struct Structure<InsertReplaceEdit> {
  static constexpr auto members = Members{
      member("newText", &InsertReplaceEdit::newText),
      member("insert", &InsertReplaceEdit::insert),
      member("replace", &InsertReplaceEdit::replace),
  };
};

// Used for documentation in completion items, parameters and signatures, so each of those reads a
// kind and a value through this list.
template <> struct Structure<MarkupContent> {
  static constexpr auto members = Members{
      member("kind", &MarkupContent::kind),
      member("value", &MarkupContent::value),
  };
};

template <> struct Structure<CodeDescription> {
  static constexpr auto members = Members{
      member("href", &CodeDescription::href),
  };
};

// Nests Location, so each related entry is written as {location:{uri,range},message}.
template <> struct Structure<DiagnosticRelatedInformation> {
  static constexpr auto members = Members{
      member("location", &DiagnosticRelatedInformation::location),
      member("message", &DiagnosticRelatedInformation::message),
  };
};

// Nine members; the two-per-line layout is only formatting, and the order is the order of the
// list. PublishDiagnosticsParams, DocumentDiagnosticReport and CodeActionContext all reuse this
// list.
template <> struct Structure<Diagnostic> {
  static constexpr auto members = Members{
      member("range", &Diagnostic::range),   member("severity", &Diagnostic::severity),
      member("code", &Diagnostic::code),     member("codeDescription", &Diagnostic::codeDescription),
      member("source", &Diagnostic::source), member("message", &Diagnostic::message),
      member("tags", &Diagnostic::tags),     member("relatedInformation", &Diagnostic::relatedInformation),
      member("data", &Diagnostic::data),
  };
};

// ---- Workspace edits ----

template <> struct Structure<OptionalVersionedTextDocumentIdentifier> {
  // The version member here is the identifier's own; TextDocumentEdit below nests this as its
  // textDocument.
  static constexpr auto members = Members{
      member("uri", &OptionalVersionedTextDocumentIdentifier::uri),
      member("version", &OptionalVersionedTextDocumentIdentifier::version),
  };
};

// Pairs one document with its list of edits; WorkspaceEdit's documentChanges reach this list.
template <> struct Structure<TextDocumentEdit> {
  static constexpr auto members = Members{
      member("textDocument", &TextDocumentEdit::textDocument),
      member("edits", &TextDocumentEdit::edits),
  };
};

// Options for creating a file; CreateFile nests these under options.
template <> struct Structure<CreateFileOptions> {
  static constexpr auto members = Members{
      member("overwrite", &CreateFileOptions::overwrite),
      member("ignoreIfExists", &CreateFileOptions::ignoreIfExists),
  };
};

// kind is an ordinary listed member here, read and written like the rest rather than chosen by the
// type.
template <> struct Structure<CreateFile> {
  static constexpr auto members = Members{
      member("kind", &CreateFile::kind),
      member("uri", &CreateFile::uri),
      member("options", &CreateFile::options),
      member("annotationId", &CreateFile::annotationId),
  };
};

template <> struct Structure<RenameFileOptions> {
  static constexpr auto members = Members{
      member("overwrite", &RenameFileOptions::overwrite),
      member("ignoreIfExists", &RenameFileOptions::ignoreIfExists),
  };
};

// The only file operation with two URIs, oldUri and newUri, and five keys in all.
template <> struct Structure<RenameFile> {
  static constexpr auto members = Members{
      member("kind", &RenameFile::kind),
      member("oldUri", &RenameFile::oldUri),
      member("newUri", &RenameFile::newUri),
      member("options", &RenameFile::options),
      member("annotationId", &RenameFile::annotationId),
  };
};

// Its flags, recursive and ignoreIfNotExists, differ from the overwrite and ignoreIfExists of the
// create and rename options.
template <> struct Structure<DeleteFileOptions> {
  static constexpr auto members = Members{
      member("recursive", &DeleteFileOptions::recursive),
      member("ignoreIfNotExists", &DeleteFileOptions::ignoreIfNotExists),
  };
};

// Same four-key shape as CreateFile, with DeleteFileOptions under options.
template <> struct Structure<DeleteFile> {
  static constexpr auto members = Members{
      member("kind", &DeleteFile::kind),
      member("uri", &DeleteFile::uri),
      member("options", &DeleteFile::options),
      member("annotationId", &DeleteFile::annotationId),
  };
};

// Describes one change annotation; WorkspaceEdit's changeAnnotations holds these, and annotationId
// members elsewhere refer to them.
template <> struct Structure<ChangeAnnotation> {
  static constexpr auto members = Members{
      member("label", &ChangeAnnotation::label),
      member("needsConfirmation", &ChangeAnnotation::needsConfirmation),
      member("description", &ChangeAnnotation::description),
  };
};

// Three alternative ways of listing edits, all in one list; the vector<CodeAction> and
// optional<WorkspaceEdit> results reach it.
template <> struct Structure<WorkspaceEdit> {
  static constexpr auto members = Members{
      member("changes", &WorkspaceEdit::changes),
      member("documentChanges", &WorkspaceEdit::documentChanges),
      member("changeAnnotations", &WorkspaceEdit::changeAnnotations),
  };
};

// ---- Document synchronisation ----

template <> struct Structure<WillSaveTextDocumentParams> {
  // Plain Members with no bases: this notification carries no progress token.
  static constexpr auto members = Members{
      member("textDocument", &WillSaveTextDocumentParams::textDocument),
      member("reason", &WillSaveTextDocumentParams::reason),
  };
};

// text is listed like any other member; whether it is present is left to the client's message.
template <> struct Structure<DidSaveTextDocumentParams> {
  static constexpr auto members = Members{
      member("textDocument", &DidSaveTextDocumentParams::textDocument),
      member("text", &DidSaveTextDocumentParams::text),
  };
};

// A single key; the identifier's own layout comes from its own Structure.
template <> struct Structure<DidCloseTextDocumentParams> {
  static constexpr auto members = Members{
      member("textDocument", &DidCloseTextDocumentParams::textDocument),
  };
};

// ---- Language features ----

template <> struct Structure<CompletionItemLabelDetails> {
  // Nested by CompletionItemToResolve as labelDetails.
  static constexpr auto members = Members{
      member("detail", &CompletionItemLabelDetails::detail),
      member("description", &CompletionItemLabelDetails::description),
  };
};

template <> struct Structure<CompletionItemToResolve> {
  using T = CompletionItemToResolve;
  // Nineteen members, every completion item key the resolve request can send back. The alias T
  // only shortens the pointers-to-member.
  static constexpr auto members = Members{
      member("label", &T::label),
      member("labelDetails", &T::labelDetails),
      member("kind", &T::kind),
      member("tags", &T::tags),
      member("detail", &T::detail),
      member("documentation", &T::documentation),
      member("deprecated", &T::deprecated),
      member("preselect", &T::preselect),
      member("sortText", &T::sortText),
      member("filterText", &T::filterText),
      member("insertText", &T::insertText),
      member("insertTextFormat", &T::insertTextFormat),
      member("insertTextMode", &T::insertTextMode),
      member("textEdit", &T::textEdit),
      member("textEditText", &T::textEditText),
      member("additionalTextEdits", &T::additionalTextEdits),
      member("commitCharacters", &T::commitCharacters),
      member("command", &T::command),
      member("data", &T::data),
  };
};

// No members of its own: textDocument, position, workDoneToken and partialResultToken, in that
// order, from the three bases.
template <> struct Structure<DeclarationParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// Same four keys as DeclarationParams; the types differ only so each request gets its own decode.
template <> struct Structure<DefinitionParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// Again only the three bases' four keys.
template <> struct Structure<TypeDefinitionParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// Again only the three bases' four keys.
template <> struct Structure<ImplementationParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// One flag; ReferenceParams nests it as context.
template <> struct Structure<ReferenceContext> {
  static constexpr auto members = Members{
      member("includeDeclaration", &ReferenceContext::includeDeclaration),
  };
};

// Bases first, then the extra: textDocument, position, workDoneToken, partialResultToken, context,
// so five keys in all.
template <> struct Structure<ReferenceParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>(
      member("context", &ReferenceParams::context));
};

// Leaves out PartialResultParams, so this prepare request lists three keys: textDocument,
// position, workDoneToken.
template <> struct Structure<CallHierarchyPrepareParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams>();
};

// Eight members; the incoming and outgoing call requests nest this list as their item.
template <> struct Structure<CallHierarchyItem> {
  using T = CallHierarchyItem;
  static constexpr auto members = Members{
      member("name", &T::name),
      member("kind", &T::kind),
      member("tags", &T::tags),
      member("detail", &T::detail),
      member("uri", &T::uri),
      member("range", &T::range),
      member("selectionRange", &T::selectionRange),
      member("data", &T::data),
  };
};

// No document position: the item, which carries its own uri and ranges, says where to look.
template <> struct Structure<CallHierarchyIncomingCallsParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("item", &CallHierarchyIncomingCallsParams::item));
};

// Same shape as the incoming calls params, with the same item layout.
template <> struct Structure<CallHierarchyOutgoingCallsParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("item", &CallHierarchyOutgoingCallsParams::item));
};

// Like CallHierarchyPrepareParams, position plus progress token only.
template <> struct Structure<TypeHierarchyPrepareParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams>();
};

// The same eight keys as CallHierarchyItem, listed separately because it is a separate type.
template <> struct Structure<TypeHierarchyItem> {
  using T = TypeHierarchyItem;
  static constexpr auto members = Members{
      member("name", &T::name),
      member("kind", &T::kind),
      member("tags", &T::tags),
      member("detail", &T::detail),
      member("uri", &T::uri),
      member("range", &T::range),
      member("selectionRange", &T::selectionRange),
      member("data", &T::data),
  };
};

// The progress and partial-result tokens, then the item.
template <> struct Structure<TypeHierarchySupertypesParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("item", &TypeHierarchySupertypesParams::item));
};

// Mirrors the supertypes params exactly.
template <> struct Structure<TypeHierarchySubtypesParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("item", &TypeHierarchySubtypesParams::item));
};

// The full three-base set, four keys, as for definition.
template <> struct Structure<DocumentHighlightParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// Here the document follows the tokens: workDoneToken, partialResultToken, textDocument.
template <> struct Structure<DocumentLinkParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &DocumentLinkParams::textDocument));
};

// target and tooltip follow range; data is listed last here.
template <> struct Structure<DocumentLink> {
  static constexpr auto members = Members{
      member("range", &DocumentLink::range),
      member("target", &DocumentLink::target),
      member("tooltip", &DocumentLink::tooltip),
      member("data", &DocumentLink::data),
  };
};

// Tokens first, then textDocument, as for document links.
template <> struct Structure<CodeLensParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("textDocument", &CodeLensParams::textDocument));
};

// range, command and data; command nests the Command list above.
template <> struct Structure<CodeLens> {
  static constexpr auto members = Members{
      member("range", &CodeLens::range),
      member("command", &CodeLens::command),
      member("data", &CodeLens::data),
  };
};

// Tokens first, then textDocument.
template <> struct Structure<FoldingRangeParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &FoldingRangeParams::textDocument));
};

// Tokens first, then textDocument and the list of positions; the optional<vector<SelectionRange>>
// result gives one range chain per position.
template <> struct Structure<SelectionRangeParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &SelectionRangeParams::textDocument),
      member("positions", &SelectionRangeParams::positions));
};

// Tokens first, then textDocument.
template <> struct Structure<DocumentSymbolParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &DocumentSymbolParams::textDocument));
};

// Same three keys as DocumentSymbolParams; optional<SemanticTokens> is the result it leads to.
template <> struct Structure<SemanticTokensParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &SemanticTokensParams::textDocument));
};

// Adds previousResultId after textDocument, four keys in all.
template <> struct Structure<SemanticTokensDeltaParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &SemanticTokensDeltaParams::textDocument),
      member("previousResultId", &SemanticTokensDeltaParams::previousResultId));
};

// Adds a range after textDocument instead of a previous result id.
template <> struct Structure<SemanticTokensRangeParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &SemanticTokensRangeParams::textDocument),
      member("range", &SemanticTokensRangeParams::range));
};

// frameId and stoppedLocation; InlineValueParams nests this as context.
template <> struct Structure<InlineValueContext> {
  static constexpr auto members = Members{
      member("frameId", &InlineValueContext::frameId),
      member("stoppedLocation", &InlineValueContext::stoppedLocation),
  };
};

// Only the progress token as a base, so no partialResultToken is listed; then textDocument, range,
// context.
template <> struct Structure<InlineValueParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams>(
      member("textDocument", &InlineValueParams::textDocument), member("range", &InlineValueParams::range),
      member("context", &InlineValueParams::context));
};

// Progress token, textDocument, range: three keys, no partial-result token.
template <> struct Structure<InlayHintParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams>(
      member("textDocument", &InlayHintParams::textDocument), member("range", &InlayHintParams::range));
};

// A label part may point at a Location and a Command, both nested through their own lists.
template <> struct Structure<InlayHintLabelPart> {
  static constexpr auto members = Members{
      member("value", &InlayHintLabelPart::value),
      member("tooltip", &InlayHintLabelPart::tooltip),
      member("location", &InlayHintLabelPart::location),
      member("command", &InlayHintLabelPart::command),
  };
};

// Eight members; this is the layout the optional<vector<InlayHint>> result is written with.
template <> struct Structure<InlayHint> {
  static constexpr auto members = Members{
      member("position", &InlayHint::position),
      member("label", &InlayHint::label),
      member("kind", &InlayHint::kind),
      member("textEdits", &InlayHint::textEdits),
      member("tooltip", &InlayHint::tooltip),
      member("paddingLeft", &InlayHint::paddingLeft),
      member("paddingRight", &InlayHint::paddingRight),
      member("data", &InlayHint::data),
  };
};

// The three-base set with nothing added.
template <> struct Structure<MonikerParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams>();
};

// Tokens, then textDocument, identifier and previousResultId: five keys.
template <> struct Structure<DocumentDiagnosticParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &DocumentDiagnosticParams::textDocument),
      member("identifier", &DocumentDiagnosticParams::identifier),
      member("previousResultId", &DocumentDiagnosticParams::previousResultId));
};

// Pairs a document with the result id last reported for it; WorkspaceDiagnosticParams holds a list
// of these.
template <> struct Structure<PreviousResultId> {
  static constexpr auto members = Members{
      member("uri", &PreviousResultId::uri),
      member("value", &PreviousResultId::value),
  };
};

// identifier and the list of PreviousResultId follow the two tokens.
template <> struct Structure<WorkspaceDiagnosticParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("identifier", &WorkspaceDiagnosticParams::identifier),
      member("previousResultIds", &WorkspaceDiagnosticParams::previousResultIds));
};

// label and documentation only; SignatureInformation nests a list of these.
template <> struct Structure<ParameterInformation> {
  static constexpr auto members = Members{
      member("label", &ParameterInformation::label),
      member("documentation", &ParameterInformation::documentation),
  };
};

// Four members, with parameters holding ParameterInformation entries.
template <> struct Structure<SignatureInformation> {
  static constexpr auto members = Members{
      member("label", &SignatureInformation::label),
      member("documentation", &SignatureInformation::documentation),
      member("parameters", &SignatureInformation::parameters),
      member("activeParameter", &SignatureInformation::activeParameter),
  };
};

// Written for optional<SignatureHelp> results, and also nested by SignatureHelpContext below as
// activeSignatureHelp.
template <> struct Structure<SignatureHelp> {
  static constexpr auto members = Members{
      member("signatures", &SignatureHelp::signatures),
      member("activeSignature", &SignatureHelp::activeSignature),
      member("activeParameter", &SignatureHelp::activeParameter),
  };
};

// Four members, the last reusing the SignatureHelp list above.
template <> struct Structure<SignatureHelpContext> {
  static constexpr auto members = Members{
      member("triggerKind", &SignatureHelpContext::triggerKind),
      member("triggerCharacter", &SignatureHelpContext::triggerCharacter),
      member("isRetrigger", &SignatureHelpContext::isRetrigger),
      member("activeSignatureHelp", &SignatureHelpContext::activeSignatureHelp),
  };
};

// Position and progress token, then context; no partial-result token.
template <> struct Structure<SignatureHelpParams> {
  static constexpr auto members =
      members_of<TextDocumentPositionParams, WorkDoneProgressParams>(member("context", &SignatureHelpParams::context));
};

// diagnostics reuses the full nine-key Diagnostic list.
template <> struct Structure<CodeActionContext> {
  static constexpr auto members = Members{
      member("diagnostics", &CodeActionContext::diagnostics),
      member("only", &CodeActionContext::only),
      member("triggerKind", &CodeActionContext::triggerKind),
  };
};

// Tokens, then textDocument, range, context: five keys.
template <> struct Structure<CodeActionParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &CodeActionParams::textDocument), member("range", &CodeActionParams::range),
      member("context", &CodeActionParams::context));
};

// A single reason string; CodeAction nests it as disabled.
template <> struct Structure<CodeActionDisabled> {
  static constexpr auto members = Members{
      member("reason", &CodeActionDisabled::reason),
  };
};

// Eight members; edit nests WorkspaceEdit and command nests Command, so one code action can reach
// most of the edit structures above.
template <> struct Structure<CodeAction> {
  static constexpr auto members = Members{
      member("title", &CodeAction::title),
      member("kind", &CodeAction::kind),
      member("diagnostics", &CodeAction::diagnostics),
      member("isPreferred", &CodeAction::isPreferred),
      member("disabled", &CodeAction::disabled),
      member("edit", &CodeAction::edit),
      member("command", &CodeAction::command),
      member("data", &CodeAction::data),
  };
};

// Tokens first, then textDocument.
template <> struct Structure<DocumentColorParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &DocumentColorParams::textDocument));
};

// Four channels, red, green, blue and alpha, read and written in that order.
template <> struct Structure<Color> {
  static constexpr auto members = Members{
      member("red", &Color::red),
      member("green", &Color::green),
      member("blue", &Color::blue),
      member("alpha", &Color::alpha),
  };
};

// Tokens, then textDocument, color and range.
template <> struct Structure<ColorPresentationParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams, PartialResultParams>(
      member("textDocument", &ColorPresentationParams::textDocument), member("color", &ColorPresentationParams::color),
      member("range", &ColorPresentationParams::range));
};

// The protocol lets formatting options carry further keys of any name; rest points at properties,
// the member meant for them. No other structure in this list has a rest member.
template <> struct Structure<FormattingOptions> {
  static constexpr auto members = Members{
      member("tabSize", &FormattingOptions::tabSize),
      member("insertSpaces", &FormattingOptions::insertSpaces),
      member("trimTrailingWhitespace", &FormattingOptions::trimTrailingWhitespace),
      member("insertFinalNewline", &FormattingOptions::insertFinalNewline),
      member("trimFinalNewlines", &FormattingOptions::trimFinalNewlines),
  };
  static constexpr auto rest = &FormattingOptions::properties;
};

// Progress token, textDocument, options.
template <> struct Structure<DocumentFormattingParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams>(member("textDocument", &DocumentFormattingParams::textDocument),
                                         member("options", &DocumentFormattingParams::options));
};

// As DocumentFormattingParams with range between textDocument and options.
template <> struct Structure<DocumentRangeFormattingParams> {
  static constexpr auto members =
      members_of<WorkDoneProgressParams>(member("textDocument", &DocumentRangeFormattingParams::textDocument),
                                         member("range", &DocumentRangeFormattingParams::range),
                                         member("options", &DocumentRangeFormattingParams::options));
};

// Plain Members with no bases, unlike the other two formatting params: four keys and no
// workDoneToken.
template <> struct Structure<DocumentOnTypeFormattingParams> {
  static constexpr auto members = Members{
      member("textDocument", &DocumentOnTypeFormattingParams::textDocument),
      member("position", &DocumentOnTypeFormattingParams::position),
      member("ch", &DocumentOnTypeFormattingParams::ch),
      member("options", &DocumentOnTypeFormattingParams::options),
  };
};

// Position and progress token, then newName.
template <> struct Structure<RenameParams> {
  static constexpr auto members =
      members_of<TextDocumentPositionParams, WorkDoneProgressParams>(member("newName", &RenameParams::newName));
};

// Position and progress token only; leads to the optional<PrepareRenameResult> result.
template <> struct Structure<PrepareRenameParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams>();
};

// Same three keys as PrepareRenameParams.
template <> struct Structure<LinkedEditingRangeParams> {
  static constexpr auto members = members_of<TextDocumentPositionParams, WorkDoneProgressParams>();
};

// ---- Workspace features ----

template <> struct Structure<WorkspaceSymbolParams> {
  // Tokens, then the query string.
  static constexpr auto members =
      members_of<WorkDoneProgressParams, PartialResultParams>(member("query", &WorkspaceSymbolParams::query));
};

// A location reduced to its uri.
template <> struct Structure<LocationUriOnly> {
  static constexpr auto members = Members{
      member("uri", &LocationUriOnly::uri),
  };
};

// Six members, two per line only for layout.
template <> struct Structure<WorkspaceSymbol> {
  static constexpr auto members = Members{
      member("name", &WorkspaceSymbol::name),         member("kind", &WorkspaceSymbol::kind),
      member("tags", &WorkspaceSymbol::tags),         member("containerName", &WorkspaceSymbol::containerName),
      member("location", &WorkspaceSymbol::location), member("data", &WorkspaceSymbol::data),
  };
};

// settings is the one member.
template <> struct Structure<DidChangeConfigurationParams> {
  static constexpr auto members = Members{
      member("settings", &DidChangeConfigurationParams::settings),
  };
};

// added and removed lists; DidChangeWorkspaceFoldersParams nests this as event.
template <> struct Structure<WorkspaceFoldersChangeEvent> {
  static constexpr auto members = Members{
      member("added", &WorkspaceFoldersChangeEvent::added),
      member("removed", &WorkspaceFoldersChangeEvent::removed),
  };
};

// The event is the one member.
template <> struct Structure<DidChangeWorkspaceFoldersParams> {
  static constexpr auto members = Members{
      member("event", &DidChangeWorkspaceFoldersParams::event),
  };
};

// One uri per created file.
template <> struct Structure<FileCreate> {
  static constexpr auto members = Members{
      member("uri", &FileCreate::uri),
  };
};

// A list of FileCreate under files.
template <> struct Structure<CreateFilesParams> {
  static constexpr auto members = Members{
      member("files", &CreateFilesParams::files),
  };
};

// oldUri and newUri per renamed file.
template <> struct Structure<FileRename> {
  static constexpr auto members = Members{
      member("oldUri", &FileRename::oldUri),
      member("newUri", &FileRename::newUri),
  };
};

// A list of FileRename under files.
template <> struct Structure<RenameFilesParams> {
  static constexpr auto members = Members{
      member("files", &RenameFilesParams::files),
  };
};

// One uri per deleted file.
template <> struct Structure<FileDelete> {
  static constexpr auto members = Members{
      member("uri", &FileDelete::uri),
  };
};

// A list of FileDelete under files.
template <> struct Structure<DeleteFilesParams> {
  static constexpr auto members = Members{
      member("files", &DeleteFilesParams::files),
  };
};

// uri and type per watched-file change.
template <> struct Structure<FileEvent> {
  static constexpr auto members = Members{
      member("uri", &FileEvent::uri),
      member("type", &FileEvent::type),
  };
};

// A list of FileEvent under changes.
template <> struct Structure<DidChangeWatchedFilesParams> {
  static constexpr auto members = Members{
      member("changes", &DidChangeWatchedFilesParams::changes),
  };
};

// Progress token, then command and arguments, the same pair of keys Command uses after its title.
template <> struct Structure<ExecuteCommandParams> {
  static constexpr auto members = members_of<WorkDoneProgressParams>(
      member("command", &ExecuteCommandParams::command), member("arguments", &ExecuteCommandParams::arguments));
};

// Instantiated in feature_checks_*.cpp.
template <class P> support::Expected<void> decode_params(jsonrpc::Params& params, P& out) {
  // One entry point per parameter type; which keys decode reads into out, and in what order, is
  // set by the Structure list for P above.
  return decode(params, out);
}

}  // namespace tarnu::lsp
