// The parameters of every method beyond the handshake, the documents, hover and completion, as plain values
// with the protocol's names: those of the language features, and those of the methods the server does not
// implement, which are decoded all the same, so that a malformed request is told what is wrong with it
// rather than that the method is missing. Results reuse the structures they share with parameters.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lsp/types.h"

namespace tarnu::lsp {

// ---- Shapes with no C++ counterpart ----

template <std::size_t N> struct FixedString {
  // Holds every character of the literal, the terminating null included, so N is one more than the
  // text's length. The member is public so that the type can serve as a template argument, as
  // Literal<"create"> uses it.
  char text[N];
  // Implicit, so that a literal is written as the protocol writes it: Literal<"create">.
  constexpr FixedString(const char (&literal)[N]) {
    // Copies each byte, the null included, in a loop that runs at compile time when the literal is
    // a template argument, since arrays cannot be assigned whole.
    for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
  }
  // Leaves out the terminator: for "create", N is 7 and the view is the 6 characters that both
  // encoders write between quotes.
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A string member that may hold one text only, such as the `kind` of a file operation.
template <FixedString Text> struct Literal { static constexpr std::string_view value = Text.view(); };

// An object used as a dictionary ({ [key: K]: V }), in the order the editor wrote it.
template <class K, class V> struct Map { std::vector<std::pair<K, V>> entries; };

using LSPAny = Ignored;
using URI = DocumentUri;
using Decimal = double;
using ChangeAnnotationIdentifier = std::string;

// Enumerations are read as their underlying type: editors send values of newer protocol versions.
using TextDocumentSaveReason = UInteger;
using CompletionItemKind = UInteger;
using CompletionItemTag = UInteger;
using InsertTextFormat = UInteger;
using InsertTextMode = UInteger;
using SymbolKind = UInteger;
using SymbolTag = UInteger;
using DiagnosticSeverity = UInteger;
using DiagnosticTag = UInteger;
using InlayHintKind = UInteger;
using SignatureHelpTriggerKind = UInteger;
using CodeActionTriggerKind = UInteger;
using CodeActionKind = std::string;
using FileChangeType = UInteger;

// ---- Structures that several methods' parameters and results share ----

struct TextDocumentPositionParams {
  // position_params in decode_direct.cpp reads this and the position in either order, fails if
  // either is missing, and fails if either appears twice.
  TextDocumentIdentifier textDocument;
  Position position;
};

struct WorkDoneProgressParams {
  // PlainReader::token in decode_direct.cpp leaves it empty when the member is missing or null,
  // and otherwise holds a string or an integer. When empty it is left out of written objects
  // rather than written as null.
  std::optional<ProgressToken> workDoneToken;
};

struct PartialResultParams {
  std::optional<ProgressToken> partialResultToken;
};

struct Location {
  // Both encoders write it as the string in its href.
  DocumentUri uri;
  // Written with one append: start (0,0) and end (0,4) give
  // {"end":{"character":4,"line":0},"start":{"character":0,"line":0}}.
  Range range;
};

struct Command {
  std::string title;
  std::string command;
  // LSPAny is Ignored, which encode turns into a JSON null and write_text writes through that
  // tree, so every argument present is written as null.
  std::optional<std::vector<LSPAny>> arguments;
};

struct TextEdit {
  Range range;
  std::string newText;
};

struct AnnotatedTextEdit : TextEdit {
  // Required, unlike the optional annotationId of the file operations; the range and the new text
  // are inherited from TextEdit.
  ChangeAnnotationIdentifier annotationId;
};

struct InsertReplaceEdit {
  std::string newText;
  Range insert;
  Range replace;
};

using MarkupOrText = std::variant<std::string, MarkupContent>;

struct CodeDescription {
  URI href;
};

struct DiagnosticRelatedInformation {
  Location location;
  std::string message;
};

struct Diagnostic {
  Range range;
  std::optional<DiagnosticSeverity> severity;
  // Written as whichever alternative it holds: the integer 42 as 42, the string "E42" in quotes.
  // When empty, the member is left out.
  std::optional<std::variant<Integer, std::string>> code;
  std::optional<CodeDescription> codeDescription;
  std::optional<std::string> source;
  std::string message;
  std::optional<std::vector<DiagnosticTag>> tags;
  std::optional<std::vector<DiagnosticRelatedInformation>> relatedInformation;
  // Like every LSPAny here, it is written as null when present.
  std::optional<LSPAny> data;
};

// ---- Workspace edits ----

struct OptionalVersionedTextDocumentIdentifier {
  DocumentUri uri;
  // An empty version is left out by both encoders rather than written as null.
  std::optional<Integer> version;  // integer | null
};

struct TextDocumentEdit {
  OptionalVersionedTextDocumentIdentifier textDocument;
  // Each edit is written as the alternative it holds, and an AnnotatedTextEdit adds its
  // annotationId to the range and the text.
  std::vector<std::variant<TextEdit, AnnotatedTextEdit>> edits;
};

struct CreateFileOptions {
  std::optional<bool> overwrite;
  std::optional<bool> ignoreIfExists;
};

struct CreateFile {
  // Holds no data: both encoders write the fixed string "create" from the type itself, so every
  // CreateFile carries the same kind.
  Literal<"create"> kind;
  DocumentUri uri;
  std::optional<CreateFileOptions> options;
  std::optional<ChangeAnnotationIdentifier> annotationId;
};

struct RenameFileOptions {
  std::optional<bool> overwrite;
  std::optional<bool> ignoreIfExists;
};

struct RenameFile {
  Literal<"rename"> kind;
  DocumentUri oldUri;
  DocumentUri newUri;
  std::optional<RenameFileOptions> options;
  std::optional<ChangeAnnotationIdentifier> annotationId;
};

struct DeleteFileOptions {
  std::optional<bool> recursive;
  std::optional<bool> ignoreIfNotExists;
};

struct DeleteFile {
  Literal<"delete"> kind;
  DocumentUri uri;
  std::optional<DeleteFileOptions> options;
  std::optional<ChangeAnnotationIdentifier> annotationId;
};

struct ChangeAnnotation {
  std::string label;
  std::optional<bool> needsConfirmation;
  std::optional<std::string> description;
};

struct WorkspaceEdit {
  // The entries keep the editor's order, but write_text writes maps through an nlohmann::json
  // tree, so the written keys, each a URI's href, come out sorted.
  std::optional<Map<DocumentUri, std::vector<TextEdit>>> changes;
  // The protocol allows either text edits only or text edits mixed with file operations; a list of the
  // mixed kind admits both.
  std::optional<std::vector<std::variant<TextDocumentEdit, CreateFile, RenameFile, DeleteFile>>> documentChanges;
  // Keyed by plain strings, and written like changes, with the keys sorted.
  std::optional<Map<ChangeAnnotationIdentifier, ChangeAnnotation>> changeAnnotations;
};

// ---- Document synchronisation ----

struct WillSaveTextDocumentParams {
  TextDocumentIdentifier textDocument;
  // Zero until decoded. check_params builds P{}, so members start at these defaults before
  // decode_params fills them.
  TextDocumentSaveReason reason = 0;
};

struct DidSaveTextDocumentParams {
  TextDocumentIdentifier textDocument;
  std::optional<std::string> text;
};

struct DidCloseTextDocumentParams {
  TextDocumentIdentifier textDocument;
};

// ---- Language features ----

struct CompletionItemLabelDetails {
  std::optional<std::string> detail;
  std::optional<std::string> description;
};

// The whole item as the editor sends it back to be resolved; CompletionItem is the part the server sends.
struct CompletionItemToResolve {
  // The one member an item must have. Every other member may be absent, and an absent member is
  // left out when the item is written.
  std::string label;
  std::optional<CompletionItemLabelDetails> labelDetails;
  std::optional<CompletionItemKind> kind;
  std::optional<std::vector<CompletionItemTag>> tags;
  std::optional<std::string> detail;
  std::optional<MarkupOrText> documentation;
  std::optional<bool> deprecated;
  std::optional<bool> preselect;
  std::optional<std::string> sortText;
  std::optional<std::string> filterText;
  std::optional<std::string> insertText;
  std::optional<InsertTextFormat> insertTextFormat;
  std::optional<InsertTextMode> insertTextMode;
  // Written as whichever of the two edit shapes it holds.
  std::optional<std::variant<TextEdit, InsertReplaceEdit>> textEdit;
  std::optional<std::string> textEditText;
  std::optional<std::vector<TextEdit>> additionalTextEdits;
  std::optional<std::vector<std::string>> commitCharacters;
  std::optional<Command> command;
  std::optional<LSPAny> data;
};

// Every member comes from the three bases, so P decoded{} in check_params value-initializes each
// base and leaves both tokens empty.
struct DeclarationParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};
struct DefinitionParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};
struct TypeDefinitionParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};
struct ImplementationParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};

struct ReferenceContext {
  // False until decoded. The context itself is a plain member of ReferenceParams, not an optional
  // one.
  bool includeDeclaration = false;
};

struct ReferenceParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {
  ReferenceContext context;
};

struct CallHierarchyPrepareParams : TextDocumentPositionParams, WorkDoneProgressParams {};

struct CallHierarchyItem {
  std::string name;
  SymbolKind kind = 0;
  std::optional<std::vector<SymbolTag>> tags;
  std::optional<std::string> detail;
  DocumentUri uri;
  Range range;
  Range selectionRange;
  // Written as null when present, as every LSPAny is.
  std::optional<LSPAny> data;
};

struct CallHierarchyIncomingCallsParams : WorkDoneProgressParams, PartialResultParams {
  CallHierarchyItem item;
};

struct CallHierarchyOutgoingCallsParams : WorkDoneProgressParams, PartialResultParams {
  CallHierarchyItem item;
};

struct TypeHierarchyPrepareParams : TextDocumentPositionParams, WorkDoneProgressParams {};

struct TypeHierarchyItem {
  std::string name;
  SymbolKind kind = 0;
  std::optional<std::vector<SymbolTag>> tags;
  std::optional<std::string> detail;
  DocumentUri uri;
  Range range;
  Range selectionRange;
  std::optional<LSPAny> data;
};

struct TypeHierarchySupertypesParams : WorkDoneProgressParams, PartialResultParams {
  TypeHierarchyItem item;
};

struct TypeHierarchySubtypesParams : WorkDoneProgressParams, PartialResultParams {
  TypeHierarchyItem item;
};

struct DocumentHighlightParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};

struct DocumentLinkParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct DocumentLink {
  Range range;
  std::optional<URI> target;
  std::optional<std::string> tooltip;
  std::optional<LSPAny> data;
};

struct CodeLensParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct CodeLens {
  Range range;
  std::optional<Command> command;
  std::optional<LSPAny> data;
};

struct FoldingRangeParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct SelectionRangeParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  std::vector<Position> positions;
};

struct DocumentSymbolParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct SemanticTokensParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct SemanticTokensDeltaParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  std::string previousResultId;
};

struct SemanticTokensRangeParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  Range range;
};

struct InlineValueContext {
  // Zero until decoded. It is a signed Integer, unlike the UInteger line and character of
  // positions.
  Integer frameId = 0;
  Range stoppedLocation;
};

struct InlineValueParams : WorkDoneProgressParams {
  TextDocumentIdentifier textDocument;
  Range range;
  InlineValueContext context;
};

struct InlayHintParams : WorkDoneProgressParams {
  TextDocumentIdentifier textDocument;
  Range range;
};

struct InlayHintLabelPart {
  std::string value;
  std::optional<MarkupOrText> tooltip;
  std::optional<Location> location;
  std::optional<Command> command;
};

struct InlayHint {
  Position position;
  // Written as a plain string or as an array of parts, whichever it holds.
  std::variant<std::string, std::vector<InlayHintLabelPart>> label;
  std::optional<InlayHintKind> kind;
  std::optional<std::vector<TextEdit>> textEdits;
  std::optional<MarkupOrText> tooltip;
  std::optional<bool> paddingLeft;
  std::optional<bool> paddingRight;
  std::optional<LSPAny> data;
};

struct MonikerParams : TextDocumentPositionParams, WorkDoneProgressParams, PartialResultParams {};

struct DocumentDiagnosticParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  std::optional<std::string> identifier;
  std::optional<std::string> previousResultId;
};

struct PreviousResultId {
  DocumentUri uri;
  std::string value;
};

struct WorkspaceDiagnosticParams : WorkDoneProgressParams, PartialResultParams {
  std::optional<std::string> identifier;
  std::vector<PreviousResultId> previousResultIds;
};

struct ParameterInformation {
  // The parameter's own text, or its start and end offsets in the signature's label.
  std::variant<std::string, std::array<UInteger, 2>> label;
  std::optional<MarkupOrText> documentation;
};

struct SignatureInformation {
  std::string label;
  std::optional<MarkupOrText> documentation;
  std::optional<std::vector<ParameterInformation>> parameters;
  std::optional<UInteger> activeParameter;
};

struct SignatureHelp {
  std::vector<SignatureInformation> signatures;
  std::optional<UInteger> activeSignature;
  std::optional<UInteger> activeParameter;
};

struct SignatureHelpContext {
  SignatureHelpTriggerKind triggerKind = 0;
  std::optional<std::string> triggerCharacter;
  bool isRetrigger = false;
  std::optional<SignatureHelp> activeSignatureHelp;
};

struct SignatureHelpParams : TextDocumentPositionParams, WorkDoneProgressParams {
  std::optional<SignatureHelpContext> context;
};

struct CodeActionContext {
  // Required, though it may be empty. Each diagnostic's optional members are left out when
  // written.
  std::vector<Diagnostic> diagnostics;
  std::optional<std::vector<CodeActionKind>> only;
  std::optional<CodeActionTriggerKind> triggerKind;
};

struct CodeActionParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  Range range;
  CodeActionContext context;
};

// The unnamed `{ reason: string }` of CodeAction.disabled.
struct CodeActionDisabled {
  std::string reason;
};

struct CodeAction {
  std::string title;
  std::optional<CodeActionKind> kind;
  std::optional<std::vector<Diagnostic>> diagnostics;
  std::optional<bool> isPreferred;
  std::optional<CodeActionDisabled> disabled;
  std::optional<WorkspaceEdit> edit;
  std::optional<Command> command;
  std::optional<LSPAny> data;
};

struct DocumentColorParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
};

struct Color {
  // A double is neither integral nor a string, so write_text writes it through an nlohmann::json
  // value, and that library formats the number, 0.5 as 0.5.
  Decimal red = 0;
  Decimal green = 0;
  Decimal blue = 0;
  Decimal alpha = 0;
};

struct ColorPresentationParams : WorkDoneProgressParams, PartialResultParams {
  TextDocumentIdentifier textDocument;
  Color color;
  Range range;
};

struct FormattingOptions {
  // Zero until decoded. tabSize and insertSpaces are the options that are not optional.
  UInteger tabSize = 0;
  bool insertSpaces = false;
  std::optional<bool> trimTrailingWhitespace;
  std::optional<bool> insertFinalNewline;
  std::optional<bool> trimFinalNewlines;
  // Further properties of the editor's own ({ [key: string]: boolean | integer | string }).
  Map<std::string, std::variant<bool, Integer, std::string>> properties;
};

struct DocumentFormattingParams : WorkDoneProgressParams {
  TextDocumentIdentifier textDocument;
  FormattingOptions options;
};

struct DocumentRangeFormattingParams : WorkDoneProgressParams {
  TextDocumentIdentifier textDocument;
  Range range;
  FormattingOptions options;
};

struct DocumentOnTypeFormattingParams {
  TextDocumentIdentifier textDocument;
  Position position;
  // Held as a string, so a typed character of several UTF-8 bytes fits.
  std::string ch;
  FormattingOptions options;
};

struct RenameParams : TextDocumentPositionParams, WorkDoneProgressParams {
  std::string newName;
};

struct PrepareRenameParams : TextDocumentPositionParams, WorkDoneProgressParams {};

struct LinkedEditingRangeParams : TextDocumentPositionParams, WorkDoneProgressParams {};

// ---- Workspace features ----

struct WorkspaceSymbolParams : WorkDoneProgressParams, PartialResultParams {
  std::string query;
};

// The unnamed `{ uri: DocumentUri }` of WorkspaceSymbol.location, for symbols whose range the editor
// resolves later.
struct LocationUriOnly {
  DocumentUri uri;
};

struct WorkspaceSymbol {
  std::string name;
  SymbolKind kind = 0;
  std::optional<std::vector<SymbolTag>> tags;
  std::optional<std::string> containerName;
  // Either a full location or a URI alone; written as whichever it holds.
  std::variant<Location, LocationUriOnly> location;
  std::optional<LSPAny> data;
};

struct DidChangeConfigurationParams {
  // Any value fits here. encode writes it as null, as it writes every LSPAny.
  LSPAny settings;
};

struct WorkspaceFoldersChangeEvent {
  std::vector<WorkspaceFolder> added;
  std::vector<WorkspaceFolder> removed;
};

struct DidChangeWorkspaceFoldersParams {
  WorkspaceFoldersChangeEvent event;
};

// The file operations carry their URIs as plain strings in the protocol; they are file URIs all the
// same and are checked as such.
struct FileCreate {
  // The same DocumentUri type as document identifiers use, so both encoders write it as its href
  // string.
  URI uri;
};

struct CreateFilesParams {
  std::vector<FileCreate> files;
};

struct FileRename {
  URI oldUri;
  URI newUri;
};

struct RenameFilesParams {
  std::vector<FileRename> files;
};

struct FileDelete {
  URI uri;
};

struct DeleteFilesParams {
  std::vector<FileDelete> files;
};

struct FileEvent {
  DocumentUri uri;
  // Zero until decoded, and held as a number.
  FileChangeType type = 0;
};

struct DidChangeWatchedFilesParams {
  std::vector<FileEvent> changes;
};

struct ExecuteCommandParams : WorkDoneProgressParams {
  std::string command;
  // Optional, like Command's arguments. When present, each argument is written as null.
  std::optional<std::vector<LSPAny>> arguments;
};

}  // namespace tarnu::lsp
