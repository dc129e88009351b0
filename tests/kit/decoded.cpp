#include "kit/decoded.h"

#include <type_traits>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/json_text.h"
#include "kit/wire.h"
#include "lsp/decode.h"
#include "lsp/structures.h"

namespace tarnu::kit {
namespace {

std::string describe(const jsonrpc::Id& id) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          return "null";
        } else if constexpr (std::is_same_v<V, std::string>) {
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
  if (params->is_empty_container()) kind += " empty";
  return kind + " " + params->compact_text();
}

template <class T> std::optional<std::string> mismatch(const std::string& text, const char* type) {
  auto parsed = jsonrpc::read_json(text);
  if (!parsed) return std::string("not JSON: ") + text;
  T from_tree{};
  auto expected = lsp::decode(parsed->value, from_tree);
  auto why = [&](const std::string& what) { return std::optional<std::string>(std::string(type) + ": " + what); };

  auto held = jsonrpc::Params::from_text(text);
  T from_text{};
  auto got = lsp::decode(held, from_text);
  if (got != expected) {
    return why("\"" + (got ? std::string() : got.error()) + "\" where the tree gives \"" +
               (expected ? std::string() : expected.error()) + "\"");
  }
  if (expected && !(from_text == from_tree)) return why("decoded to another value than the tree's");

  auto fresh = jsonrpc::Params::from_text(text);
  T direct{};
  if (fresh.held_as_text() && lsp::decode_direct(fresh.text(), direct)) {
    if (!expected) return why("read directly where the tree refuses");
    if (!(direct == from_tree)) return why("read directly to another value than the tree's");
  }
  return std::nullopt;
}

}  // namespace

std::string describe(const jsonrpc::Decoded& decoded) {
  if (const auto* call = std::get_if<jsonrpc::Call>(&decoded)) {
    return "call method " + json_string(call->method) + ", id " + (call->id ? describe(*call->id) : "none") +
           ", params " + describe(call->params);
  }
  if (const auto* response = std::get_if<jsonrpc::Response>(&decoded)) return "response id " + describe(response->id);
  const auto& error = std::get<jsonrpc::Error>(decoded);
  return "error " + std::to_string(error.code) + " " + error.message +
         (error.data ? ", data " + jsonrpc::to_json_text(*error.data) : "");
}

std::optional<std::string> direct_params_mismatch(const std::string& text) {
  if (auto found = mismatch<lsp::HoverParams>(text, "HoverParams")) return found;
  if (auto found = mismatch<lsp::CompletionParams>(text, "CompletionParams")) return found;
  return mismatch<lsp::CancelParams>(text, "CancelParams");
}

}  // namespace tarnu::kit
