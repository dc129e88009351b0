// The JSON form of the results the server sends.
#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "jsonrpc/message.h"
#include "lsp/feature_results.h"
#include "lsp/types.h"

namespace tarnu::lsp {

nlohmann::json to_json(const ServerCapabilities& capabilities);
nlohmann::json to_json(const InitializeResult& result);

// Hover and completion results as their JSON text, without a value tree in between: members sorted by name,
// as write_json writes them. A hover on a StaticText page and a shared list of items are written once per
// thread and their text is shared by every later reply that carries them. An empty CompletionItems is an
// empty list.
jsonrpc::ResultText result_text(std::optional<Hover>&& hover);
jsonrpc::ResultText result_text(const CompletionItems& items);
template <class T> jsonrpc::ResultText result_text(Written<T>&& written) {
  if (written.pieces.empty()) return jsonrpc::ResultText(std::move(written.text));
  return jsonrpc::ResultText(jsonrpc::ResultText::Pieces{std::move(written.pieces), std::move(written.keeper)});
}

// The text of a result as the wire carries it (members sorted by name, absent members left out); an empty
// optional is null. Instantiated in feature_results.cpp for every result type a handler returns.
template <class T> jsonrpc::ResultText encode_result(const T& result);

// The params of a textDocument/publishDiagnostics notification, as compact JSON text: a document of many
// findings has them by the ten thousand, which as a value tree would cost several times the text.
std::string notification_params(const PublishDiagnosticsParams& params);
// The same params as above, with the diagnostics already written.
std::string notification_params(const DocumentUri& uri, std::optional<Integer> version,
                                const Written<std::vector<Diagnostic>>& diagnostics);

// The params of a window/logMessage notification, as compact JSON text (members by name).
std::string log_message_params(MessageType type, std::string_view message);

// Capabilities in the protocol's declaration order, for display rather than for the wire.
nlohmann::ordered_json to_ordered_json(const ServerCapabilities& capabilities);

}  // namespace tarnu::lsp
