// The string reader of the JSON reader against the byte loop it replaces: on every input both refuse, or
// both end at the same byte with the same contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsonrpc/json_reader_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* begin = reinterpret_cast<const char*>(data);
  const char* end = begin + size;
  std::string fast;
  std::string reference;
  const char* fast_end = tarnu::jsonrpc::read_string_contents(begin, end, fast);
  const char* reference_end = tarnu::jsonrpc::read_string_contents_bytewise(begin, end, reference);
  if (fast_end != reference_end || (fast_end && fast != reference)) {
    std::fprintf(stderr, "json_string_fuzz: the readers disagree\n");
    std::abort();
  }
  return 0;
}
