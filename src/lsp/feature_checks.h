// Checks of the parameters of the methods the server does not implement. They are decoded all the same,
// so that a malformed request is told what is wrong with it rather than that the method is missing.
//
// The method table sees only this declaration. The decoding of the many structures is instantiated in
// feature_checks_*.cpp, which compile apart from the table and need no asynchronous machinery.
#pragma once

#include "jsonrpc/message.h"
#include "support/expected.h"

namespace tarnu::lsp {

// Whether `params` fit P, or the description of the first mismatch.
template <class P> support::Expected<void> check_params(jsonrpc::Params& params);

}  // namespace tarnu::lsp
