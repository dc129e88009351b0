// Decoding results put side by side: what a message body decodes to, in words that tell every difference.
#pragma once

#include <optional>
#include <string>

#include "jsonrpc/message.h"

namespace tarnu::kit {

// The kind of the result and all it holds: the method, the id's kind and value, the params' compact text and
// kind, the error's code, message and data. Two results that describe alike decode alike.
std::string describe(const jsonrpc::Decoded& decoded);

}  // namespace tarnu::kit
