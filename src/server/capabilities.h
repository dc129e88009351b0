// What the server advertises: one capability value for the initialize reply and for the host's query.
#pragma once

#include <string>

#include "lsp/client_options.h"
#include "lsp/types.h"

namespace tarnu::server {

// Without any language feature turned on: textDocumentSync, hoverProvider and completionProvider only.
lsp::ServerCapabilities server_capabilities(const lsp::ClientOptions& options = {});
lsp::InitializeResult initialize_result(const lsp::ClientOptions& options = {});

// The capabilities of a client that turned nothing on, as pretty-printed JSON in declaration order
// (two-space indentation, no final newline). Throws std::exception when the value cannot be written.
std::string capabilities_text();

}  // namespace tarnu::server
