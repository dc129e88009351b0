// The one encoder of results, instantiated for each result type a handler returns, and the two renderings of
// the capabilities.
#include "lsp/feature_results.h"

#include "lsp/encode.h"
#include "lsp/result_structures.h"
#include "lsp/results.h"

namespace tarnu::lsp {

// Writes the diagnostics array once into a Written that holds only text, with no pieces and no
// keeper, then hands it to the overload below so both paths build the object the same way.
std::string notification_params(const PublishDiagnosticsParams& params) {
  Written<std::vector<Diagnostic>> diagnostics;
  write_text(diagnostics.text, params.diagnostics);
  return notification_params(params.uri, params.version, diagnostics);
}

// The members in the order write_text gives them: by name.
std::string notification_params(const DocumentUri& uri, std::optional<Integer> version,
                                const Written<std::vector<Diagnostic>>& diagnostics) {
  std::string text = "{\"diagnostics\":";
  text += diagnostics.text;
  text += ",\"uri\":";
  write_text(text, uri);
  // An absent version leaves the key out entirely instead of writing null; a version of 3 ends the
  // object with ,"version":3}.
  if (version) {
    text += ",\"version\":";
    write_text(text, *version);
  }
  text += '}';
  return text;
}

// Keys go in name order, message before type, and the message goes through
// jsonrpc::write_json_string instead of being appended as raw text.
std::string log_message_params(MessageType type, std::string_view message) {
  std::string text = "{\"message\":";
  jsonrpc::write_json_string(text, message);
  text += ",\"type\":";
  write_text(text, type);
  text += '}';
  return text;
}

// Writes into a fresh string and moves it into the ResultText, so the encoded text is not copied
// again on the way out.
template <class T> jsonrpc::ResultText encode_result(const T& result) {
  std::string text;
  write_text(text, result);
  return jsonrpc::ResultText(std::move(text));
}

// nlohmann::json keeps object keys sorted, while the nlohmann::ordered_json below keeps insertion
// order, so the two renderings of the same capabilities may differ in key order.
nlohmann::json to_json(const ServerCapabilities& capabilities) { return encode<nlohmann::json>(capabilities); }

nlohmann::ordered_json to_ordered_json(const ServerCapabilities& capabilities) {
  return encode<nlohmann::ordered_json>(capabilities);
}

// One line per result type that a handler returns; a missing one fails at link time.
template jsonrpc::ResultText encode_result(const DocumentDiagnosticReport&);
template jsonrpc::ResultText encode_result(const std::vector<ContextCompletionItem>&);
template jsonrpc::ResultText encode_result(const std::vector<SymbolInformation>&);
template jsonrpc::ResultText encode_result(const std::optional<std::vector<SelectionRange>>&);
template jsonrpc::ResultText encode_result(const std::optional<SemanticTokens>&);
template jsonrpc::ResultText encode_result(const std::optional<Definition>&);
template jsonrpc::ResultText encode_result(const std::optional<std::vector<Location>>&);
template jsonrpc::ResultText encode_result(const std::optional<std::vector<DocumentHighlight>>&);
template jsonrpc::ResultText encode_result(const std::optional<PrepareRenameResult>&);
template jsonrpc::ResultText encode_result(const std::optional<WorkspaceEdit>&);
template jsonrpc::ResultText encode_result(const std::optional<SignatureHelp>&);
template jsonrpc::ResultText encode_result(const std::optional<std::vector<InlayHint>>&);
template jsonrpc::ResultText encode_result(const std::optional<std::vector<CodeAction>>&);

}  // namespace tarnu::lsp
