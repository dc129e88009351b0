/*
 * Turns a decoded JSON-RPC message into one sentence naming its alternative and each field, so two
 * decodings can be compared as strings. Ids and params get their own helpers that state the kind
 * before the value.
 */
#include "kit/decoded.h"

#include <type_traits>

#include "jsonrpc/json_text.h"
#include "kit/wire.h"

namespace tarnu::kit {
namespace {

std::string describe(const jsonrpc::Id& id) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          return "null";
        } else if constexpr (std::is_same_v<V, std::string>) {
          // The string is requoted, so id "1" reads as string "1" and id 1 as integer 1, keeping
          // the two apart.
          return "string " + json_string(v);
        } else {
          return "integer " + std::to_string(v);
        }
      },
      id.value);
}

std::string describe(const std::optional<jsonrpc::Params>& params) {
  if (!params) return "none";
  std::string kind = params->is_null()     ? "null"
                     : params->is_array()  ? "array"
                     : params->is_object() ? "object"
                                           : "scalar";
  // Marks empty arrays and objects, e.g. an empty object reads "object empty {}".
  if (params->is_empty_container()) kind += " empty";
  return kind + " " + params->compact_text();
}

}  // namespace

std::string describe(const jsonrpc::Decoded& decoded) {
  if (const auto* call = std::get_if<jsonrpc::Call>(&decoded)) {
    return "call method " + json_string(call->method) + ", id " + (call->id ? describe(*call->id) : "none") +
           ", params " + describe(call->params);
  }
  if (const auto* response = std::get_if<jsonrpc::Response>(&decoded)) return "response id " + describe(response->id);
  // Anything that is neither a Call nor a Response is read as an Error.
  const auto& error = std::get<jsonrpc::Error>(decoded);
  // Data is appended only when present, as its JSON text.
  return "error " + std::to_string(error.code) + " " + error.message +
         (error.data ? ", data " + jsonrpc::to_json_text(*error.data) : "");
}

}  // namespace tarnu::kit
