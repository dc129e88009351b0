// The direct readers against the generic decoders on arbitrary input: a body decodes to the same Call,
// Response or Error whichever reads it, alone or as the params of a hover request; and params that are JSON
// decode, as hover, completion and cancellation params, to the same values or the same error text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/message.h"
#include "kit/decoded.h"

namespace {

using namespace tarnu;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "direct_decode_fuzz: %s\n", what.c_str());
  std::abort();
}

void compare_bodies(const std::string& body) {
  const std::string expected = kit::describe(jsonrpc::decode_message_generic(body));
  if (auto got = kit::describe(jsonrpc::decode_message(body)); got != expected)
    fail("decode_message gives " + got + " where the generic decoder gives " + expected);
  if (auto direct = jsonrpc::decode_call_direct(body)) {
    if (auto got = kit::describe(std::move(*direct)); got != expected)
      fail("the direct reader gives " + got + " where the generic decoder gives " + expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  compare_bodies(text);
  compare_bodies(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)" + text + "}");
  if (jsonrpc::read_json(text)) {
    if (auto mismatch = kit::direct_params_mismatch(text)) fail(*mismatch);
  }
  return 0;
}
