// The string reader of the JSON reader against the byte loop it replaces: on every input both refuse, or
// both end at the same byte with the same contents. An input whose first byte is odd is read behind a
// quarter MiB of plain bytes, so that the method for long contents sees the bytes that follow. The same
// literal is also read as the last part of a body that arrived in reads of sizes drawn from the input, its
// contents decoded while it arrived (LiteralPredecoder): the bytes not yet arrived are control characters,
// so reading ahead of the input would show.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsonrpc/json_reader_strings.h"
#include "jsonrpc/message.h"

namespace {

using namespace tarnu::jsonrpc;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "json_string_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input;
  if (size > 0 && (data[0] & 1) != 0) input.assign(256 * 1024, 'a');
  input.append(reinterpret_cast<const char*>(data), size);
  const char* begin = input.data();
  const char* end = begin + input.size();
  std::string fast;
  std::string reference;
  const char* fast_end = read_string_contents(begin, end, fast);
  const char* reference_end = read_string_contents_bytewise(begin, end, reference);
  if (fast_end != reference_end || (fast_end && fast != reference)) fail("the readers disagree");

  const std::string body = "[\"" + input;
  std::string arrival(body.size(), '\x01');
  LiteralPredecoder predecoder(body.size(), params_tree_depth);
  std::uint32_t state = size > 1 ? data[1] * 2654435761u + 1 : 1;
  for (std::size_t arrived = 0; arrived < body.size();) {
    state = state * 1664525u + 1013904223u;
    const std::size_t count = std::min<std::size_t>(1 + (state >> 8) % 70000, body.size() - arrived);
    body.copy(arrival.data() + arrived, count, arrived);
    arrived += count;
    // Literals this short are never cut.
    if (predecoder.advance(std::string_view(arrival).substr(0, arrived))) fail("a short literal was cut");
  }
  std::string ahead;
  const char* ahead_end = nullptr;
  {
    ReadOnceInput once(arrival, &predecoder);
    ahead_end = read_string_contents(arrival.data() + 2, arrival.data() + arrival.size(), ahead);
  }
  if ((ahead_end == nullptr) != (reference_end == nullptr) ||
      (ahead_end && (ahead_end - arrival.data() - 2 != reference_end - begin || ahead != reference)))
    fail("the literal decoded while it arrived differs");
  return 0;
}
