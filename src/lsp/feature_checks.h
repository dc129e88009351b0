// Decoding of the parameters of every method but the busiest few, compiled apart from the method table.
// The table sees only these declarations; the decoding of the many structures is instantiated in
// feature_checks_*.cpp, which need no asynchronous machinery and compile in parallel.
#pragma once

#include "jsonrpc/message.h"
#include "support/expected.h"

namespace tarnu::lsp {

// Decodes `params` into `out`, or describes the first mismatch.
template <class P> support::Expected<void> decode_params(jsonrpc::Params& params, P& out);

struct InitializeParams;
// Reads the client's options as well, from the same params (lsp/client_options.h).
template <> support::Expected<void> decode_params<InitializeParams>(jsonrpc::Params& params, InitializeParams& out);

// Whether `params` fit P, or the description of the first mismatch: methods the server does not implement
// decode their parameters all the same, so that a malformed request is told what is wrong with it rather
// than that the method is missing.
template <class P> support::Expected<void> check_params(jsonrpc::Params& params) {
  P decoded{};
  return decode_params(params, decoded);
}

}  // namespace tarnu::lsp
