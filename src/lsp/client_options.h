// What a client asked for at `initialize`: the language features it turned on with `initializationOptions`
// and the parts of its capabilities those features adapt to. Read once; a value of the wrong type counts
// as absent, so no option can make the handshake fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnu::lsp {

enum class Feature : std::uint8_t {
  symbols,
  folding,
  semanticTokens,
  navigation,
  rename,
  signatureHelp,
  completion,
  diagnostics,
  inlayHints,
};

// How positions count characters on the wire: UTF-16 code units (the protocol's default) or bytes.
enum class PositionEncoding : std::uint8_t { utf16, utf8 };

struct ClientOptions {
  std::uint32_t features = 0;  // one bit per Feature
  PositionEncoding encoding = PositionEncoding::utf16;

  // Capabilities of the client that change the shape of an answer.
  bool hierarchical_symbols = false;             // textDocument.documentSymbol.hierarchicalDocumentSymbolSupport
  bool line_folding_only = false;                // textDocument.foldingRange.lineFoldingOnly
  bool multiline_tokens = false;                 // textDocument.semanticTokens.multilineTokenSupport
  bool definition_links = false;                 // textDocument.definition.linkSupport
  bool declaration_links = false;                // textDocument.declaration.linkSupport
  bool document_changes = false;                 // workspace.workspaceEdit.documentChanges
  bool snippets = false;                         // textDocument.completion.completionItem.snippetSupport
  bool pull_diagnostics = false;                 // textDocument.diagnostic present
  std::vector<std::string> ignored_diagnostics;  // initializationOptions.ignoredDiagnostics

  bool has(Feature feature) const { return (features >> static_cast<unsigned>(feature)) & 1u; }
  // At least one feature on: positions follow the negotiated encoding and closing a document forgets it.
  bool extended() const { return features != 0; }
};

// The name of each feature as `initializationOptions.features` lists it.
const char* feature_name(Feature feature);

// Reads the options from the `initialize` params object; anything missing or ill-typed leaves the default.
ClientOptions read_client_options(const nlohmann::json& params);

}  // namespace tarnu::lsp
