// The structures of the handshake, the documents, hover and completion, as plain values with the protocol's
// names. They know nothing of JSON: lsp/structures.h describes them for the decoder, lsp/results.cpp writes
// the results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/client_options.h"

namespace tarnu::lsp {

// A document URI, already normalised as a URL; its text is the key of the document.
struct DocumentUri {
  std::string href;
  friend bool operator==(const DocumentUri&, const DocumentUri&) = default;
};

// Accepts any JSON value and keeps nothing of it (LSPAny where the server reads nothing).
struct Ignored {};

// Accepts any JSON object and keeps nothing of it.
struct IgnoredObject {};

using Integer = std::int32_t;
using UInteger = std::uint32_t;
using ProgressToken = std::variant<Integer, std::string>;

struct Position {
  UInteger line = 0;
  UInteger character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

struct TextDocumentIdentifier {
  DocumentUri uri;
  friend bool operator==(const TextDocumentIdentifier&, const TextDocumentIdentifier&) = default;
};

struct VersionedTextDocumentIdentifier {
  DocumentUri uri;
  Integer version = 0;
};

struct TextDocumentItem {
  DocumentUri uri;
  std::string languageId;
  Integer version = 0;
  std::string text;
};

struct ClientInfo {
  std::string name;
  std::optional<std::string> version;
};

struct WorkspaceFolder {
  DocumentUri uri;
  std::string name;
};

struct InitializeParams {
  std::optional<ProgressToken> workDoneToken;
  std::optional<Integer> processId;
  std::optional<ClientInfo> clientInfo;
  std::optional<std::string> locale;
  std::optional<std::string> rootPath;
  std::optional<DocumentUri> rootUri;
  std::optional<Ignored> initializationOptions;
  IgnoredObject capabilities;
  std::optional<std::string> trace;
  std::optional<std::vector<WorkspaceFolder>> workspaceFolders;
  // Not a member on the wire: what `initializationOptions` and `capabilities` ask for, read leniently
  // after the members above were decoded.
  ClientOptions options;
};

struct InitializedParams {};

struct DidOpenTextDocumentParams {
  TextDocumentItem textDocument;
};

// Either a whole new text or, with `range`, the replacement of a part of it.
struct TextDocumentContentChangeEvent {
  std::optional<Range> range;
  std::optional<UInteger> rangeLength;
  std::string text;
};

struct DidChangeTextDocumentParams {
  VersionedTextDocumentIdentifier textDocument;
  std::vector<TextDocumentContentChangeEvent> contentChanges;
};

struct HoverParams {
  TextDocumentIdentifier textDocument;
  Position position;
  std::optional<ProgressToken> workDoneToken;
  friend bool operator==(const HoverParams&, const HoverParams&) = default;
};

struct CompletionContext {
  UInteger triggerKind = 0;
  std::optional<std::string> triggerCharacter;
  friend bool operator==(const CompletionContext&, const CompletionContext&) = default;
};

struct CompletionParams {
  TextDocumentIdentifier textDocument;
  Position position;
  std::optional<ProgressToken> workDoneToken;
  std::optional<ProgressToken> partialResultToken;
  std::optional<CompletionContext> context;
  friend bool operator==(const CompletionParams&, const CompletionParams&) = default;
};

struct CancelParams {
  std::variant<Integer, std::string> id;
  friend bool operator==(const CancelParams&, const CancelParams&) = default;
};

// ---- Results ----

// A view of constant text that lives as long as the program, such as a page of the built-in reference.
// A result holding one is passed on without copying the text, and its reply text can be encoded once.
struct StaticText {
  std::string_view text;
};

struct MarkupContent {
  std::string kind;
  std::string value;
};

// MarkupContent as a result carries it: its text made for this reply, or constant.
struct MarkupText {
  std::string kind;
  std::variant<std::string, StaticText> value;
};

struct Hover {
  MarkupText contents;
  std::optional<Range> range;  // the word the page is about; given only with the language features
};

struct CompletionItem {
  std::string label;
  std::optional<std::string> detail;
};

// Completion items shared rather than copied: a list that does not change once made, such as the
// catalogue offered for every request. The reply text of one list is encoded once.
using CompletionItems = std::shared_ptr<const std::vector<CompletionItem>>;

struct CompletionOptions {
  std::optional<bool> resolveProvider;
  std::optional<std::vector<std::string>> triggerCharacters;
};

enum class TextDocumentSyncKind { None = 0, Full = 1, Incremental = 2 };

struct SignatureHelpOptions {
  std::optional<std::vector<std::string>> triggerCharacters;
  std::optional<std::vector<std::string>> retriggerCharacters;
};

struct CodeActionOptions {
  std::optional<std::vector<std::string>> codeActionKinds;
};

struct RenameOptions {
  std::optional<bool> prepareProvider;
};

struct SemanticTokensLegend {
  std::vector<std::string> tokenTypes;
  std::vector<std::string> tokenModifiers;
};

struct SemanticTokensOptions {
  SemanticTokensLegend legend;
  std::optional<bool> range;
  std::optional<bool> full;
};

struct DiagnosticOptions {
  std::optional<std::string> identifier;
  bool interFileDependencies = false;
  bool workspaceDiagnostics = false;
};

// Members in the protocol's declaration order, which the text of the host's query keeps; only those the
// server can offer are here. Without the language features only the first three are set.
struct ServerCapabilities {
  std::optional<std::string> positionEncoding;
  std::optional<TextDocumentSyncKind> textDocumentSync;
  std::optional<bool> selectionRangeProvider;
  std::optional<bool> hoverProvider;
  std::optional<CompletionOptions> completionProvider;
  std::optional<SignatureHelpOptions> signatureHelpProvider;
  std::optional<bool> definitionProvider;
  std::optional<bool> referencesProvider;
  std::optional<bool> documentHighlightProvider;
  std::optional<bool> documentSymbolProvider;
  std::optional<bool> workspaceSymbolProvider;
  std::optional<CodeActionOptions> codeActionProvider;
  std::optional<RenameOptions> renameProvider;
  std::optional<bool> foldingRangeProvider;
  std::optional<bool> declarationProvider;
  std::optional<SemanticTokensOptions> semanticTokensProvider;
  std::optional<bool> inlayHintProvider;
  std::optional<DiagnosticOptions> diagnosticProvider;
};

struct ServerInfo {
  std::string name;
  std::optional<std::string> version;
};

struct InitializeResult {
  ServerCapabilities capabilities;
  std::optional<ServerInfo> serverInfo;
};

enum class MessageType { Error = 1, Warning = 2, Info = 3, Log = 4 };

}  // namespace tarnu::lsp
