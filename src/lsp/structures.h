// How the protocol's structures that the server decodes are laid out: member names, types and which
// members may be left out (std::optional). The decoder in lsp/decode.h reads these descriptions.
#pragma once

#include "lsp/decode.h"
#include "lsp/types.h"

namespace tarnu::lsp {

// Position is described by these two members, both UInteger and neither optional, so each must be
// present.
template <> struct Structure<Position> {
  static constexpr auto members = Members{
      member("line", &Position::line),
      member("character", &Position::character),
  };
};

// Each member is a Position, described by the structure above; both ends must be given.
template <> struct Structure<Range> {
  static constexpr auto members = Members{
      member("start", &Range::start),
      member("end", &Range::end),
  };
};

// The uri is the only member and is required.
template <> struct Structure<TextDocumentIdentifier> {
  static constexpr auto members = Members{
      member("uri", &TextDocumentIdentifier::uri),
  };
};

// Unlike TextDocumentIdentifier, the version is required here, as a signed 32-bit Integer.
template <> struct Structure<VersionedTextDocumentIdentifier> {
  static constexpr auto members = Members{
      member("uri", &VersionedTextDocumentIdentifier::uri),
      member("version", &VersionedTextDocumentIdentifier::version),
  };
};

// All four members are required: none is a std::optional.
template <> struct Structure<TextDocumentItem> {
  static constexpr auto members = Members{
      member("uri", &TextDocumentItem::uri),
      member("languageId", &TextDocumentItem::languageId),
      member("version", &TextDocumentItem::version),
      member("text", &TextDocumentItem::text),
  };
};

// Only the version may be left out; a ClientInfo without a name is refused.
template <> struct Structure<ClientInfo> {
  static constexpr auto members = Members{
      member("name", &ClientInfo::name),
      member("version", &ClientInfo::version),
  };
};

// Both members are required for each folder in the workspaceFolders list.
template <> struct Structure<WorkspaceFolder> {
  static constexpr auto members = Members{
      member("uri", &WorkspaceFolder::uri),
      member("name", &WorkspaceFolder::name),
  };
};

// The client's capabilities must be an object; what it holds is not checked, since refusing the
// handshake over one capability the server never reads would leave the editor without a server.
template <> struct Structure<InitializeParams> {
  // Only capabilities is not optional, so a params object holding just an empty capabilities
  // object decodes; `options` is not listed, since it is worked out after decoding rather than
  // read from the wire.
  static constexpr auto members = Members{
      member("workDoneToken", &InitializeParams::workDoneToken),
      member("processId", &InitializeParams::processId),
      member("clientInfo", &InitializeParams::clientInfo),
      member("locale", &InitializeParams::locale),
      member("rootPath", &InitializeParams::rootPath),
      member("rootUri", &InitializeParams::rootUri),
      member("initializationOptions", &InitializeParams::initializationOptions),
      member("capabilities", &InitializeParams::capabilities),
      member("trace", &InitializeParams::trace),
      member("workspaceFolders", &InitializeParams::workspaceFolders),
  };
};

// An empty member list for a structure with no fields.
template <> struct Structure<InitializedParams> { static constexpr auto members = Members{}; };

// The single member is required and decoded by Structure<TextDocumentItem> above.
template <> struct Structure<DidOpenTextDocumentParams> {
  static constexpr auto members = Members{
      member("textDocument", &DidOpenTextDocumentParams::textDocument),
  };
};

// Only text is required; leaving out range makes the event a whole new text rather than a partial
// replacement.
template <> struct Structure<TextDocumentContentChangeEvent> {
  static constexpr auto members = Members{
      member("range", &TextDocumentContentChangeEvent::range),
      member("rangeLength", &TextDocumentContentChangeEvent::rangeLength),
      member("text", &TextDocumentContentChangeEvent::text),
  };
};

// Both are required; each element of contentChanges is read by the structure above, and
// contentChanges is a plain vector, so an empty list is accepted as such.
template <> struct Structure<DidChangeTextDocumentParams> {
  static constexpr auto members = Members{
      member("textDocument", &DidChangeTextDocumentParams::textDocument),
      member("contentChanges", &DidChangeTextDocumentParams::contentChanges),
  };
};

// workDoneToken may be left out; when given it is a ProgressToken, either an Integer or a string.
template <> struct Structure<HoverParams> {
  static constexpr auto members = Members{
      member("textDocument", &HoverParams::textDocument),
      member("position", &HoverParams::position),
      member("workDoneToken", &HoverParams::workDoneToken),
  };
};

// triggerKind is required and unsigned; triggerCharacter may be left out.
template <> struct Structure<CompletionContext> {
  static constexpr auto members = Members{
      member("triggerKind", &CompletionContext::triggerKind),
      member("triggerCharacter", &CompletionContext::triggerCharacter),
  };
};

// The last three may be left out; context is read by Structure<CompletionContext> above.
template <> struct Structure<CompletionParams> {
  static constexpr auto members = Members{
      member("textDocument", &CompletionParams::textDocument),
      member("position", &CompletionParams::position),
      member("workDoneToken", &CompletionParams::workDoneToken),
      member("partialResultToken", &CompletionParams::partialResultToken),
      member("context", &CompletionParams::context),
  };
};

// The id is required and may be either an Integer or a string, matching the two forms a request id
// takes.
template <> struct Structure<CancelParams> {
  static constexpr auto members = Members{
      member("id", &CancelParams::id),
  };
};

}  // namespace tarnu::lsp
