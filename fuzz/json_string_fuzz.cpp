// The string reader of the JSON reader against the byte loop it replaces: on every input both refuse, or
// both end at the same byte with the same contents. An input whose first byte is odd is read behind a
// chunk of plain bytes, so that the bytes that follow land across the reader's chunk boundary.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsonrpc/json_reader_strings.h"

namespace {

using namespace tarnu::jsonrpc;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "json_string_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input;
  if (size > 0 && (data[0] & 1) != 0) input.assign(16 * 1024, 'a');
  input.append(reinterpret_cast<const char*>(data), size);
  const char* begin = input.data();
  const char* end = begin + input.size();
  std::string fast;
  std::string reference;
  const char* fast_end = read_string_contents(begin, end, fast);
  const char* reference_end = read_string_contents_bytewise(begin, end, reference);
  if (fast_end != reference_end || (fast_end && fast != reference)) fail("the readers disagree");
  return 0;
}
