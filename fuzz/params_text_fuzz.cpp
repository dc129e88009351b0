// Params held as text against the tree read from the same text: on every JSON value, writing the text
// compact gives what writing the tree gives, a message decodes to the same params whichever form they
// take, and what the decoder says from the kind of the text alone is what it says on the tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/json_text.h"
#include "jsonrpc/message.h"
#include "lsp/feature_structures.h"
#include "lsp/structures.h"

namespace {

using namespace tarnu;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "params_text_fuzz: %s\n", what);
  std::abort();
}

template <class T> void check_decoding(const std::string& text) {
  nlohmann::json tree = jsonrpc::read_json(text)->value;
  T from_tree{};
  auto expected = lsp::decode(tree, from_tree);
  auto held = jsonrpc::Params::from_text(text);
  if (auto shallow = lsp::shallow_mismatch<T>(held); shallow && (expected || *shallow != expected.error()))
    fail("the description from the kind of the text differs from the decoder's on the tree");
  T from_text{};
  if (lsp::decode(held, from_text) != expected) fail("decoding params held as text differs from the tree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = jsonrpc::read_json(text);

  // In a message, params kept as text are accepted and refused exactly as when read whole.
  const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"m","params":)" + text + "}";
  auto whole = jsonrpc::decode_message(body, 1 << 20);
  auto held = jsonrpc::decode_message(body, 0);
  if (whole.index() != held.index()) fail("a message decodes differently with its params held as text");
  if (!parsed) {
    if (jsonrpc::compact_json(text)) fail("text the reader refuses has a compact form");
    return 0;
  }

  const std::string from_text = jsonrpc::compact_json(text).value_or("");
  if (from_text != jsonrpc::to_json_text(parsed->value)) fail("the compact text differs from writing its tree");
  auto* call = std::get_if<jsonrpc::Call>(&held);
  if (!call || !call->params) fail("a message with valid params is not a call with params");
  if (call->params->compact_text() != from_text) fail("params held as text write differently");

  check_decoding<lsp::HoverParams>(text);
  check_decoding<lsp::CancelParams>(text);
  check_decoding<std::vector<lsp::Position>>(text);
  check_decoding<std::variant<lsp::Integer, std::vector<lsp::Integer>>>(text);
  check_decoding<lsp::Map<std::string, lsp::Integer>>(text);
  return 0;
}
