// Decoding results put side by side: what a message body decodes to, in words that tell every difference, and
// the params of the requests read straight from their text against the tree read from the same text. The
// differential tests and the fuzz target of the direct readers share them.
#pragma once

#include <optional>
#include <string>

#include "jsonrpc/message.h"

namespace tarnu::kit {

// The kind of the result and all it holds: the method, the id's kind and value, the params' compact text and
// kind, the error's code, message and data. Two results that describe alike decode alike.
std::string describe(const jsonrpc::Decoded& decoded);

// Decodes `text`, one valid JSON value, as the params of hover, completion and cancellation, each twice: held
// as text, where the direct reader goes first, and as the tree read from it. Nothing when every answer agrees
// (the error text, or the decoded values, and a direct reading that never accepts what the tree refuses), else
// which does not.
std::optional<std::string> direct_params_mismatch(const std::string& text);

}  // namespace tarnu::kit
