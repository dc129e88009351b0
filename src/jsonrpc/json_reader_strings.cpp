#include "jsonrpc/json_reader_strings.h"

#include <cstddef>

#include "jsonrpc/json_string_runs.h"

namespace tarnu::jsonrpc {

// Decoded a chunk at a time into a buffer on the stack and appended: `out` never holds more than the
// contents, and no byte of it is written twice.
const char* read_string_contents(const char* p, const char* end, std::string& out) {
  constexpr std::ptrdiff_t kChunk = 16 * 1024;
  char chunk[kChunk + kWideRoom + 4];
  out.clear();
  for (bool first = true;; first = false) {
    char* w = chunk;
    const Run run = decode_run(p, end, w, chunk + kChunk);
    if (run == Run::bad) return nullptr;
    // A literal longer than a chunk: its contents are at most as long as what is left of the input.
    if (run == Run::full && first) out.reserve(static_cast<std::size_t>(end - p) + kChunk);
    out.append(chunk, static_cast<std::size_t>(w - chunk));
    if (run == Run::closed) return p + 1;
  }
}

}  // namespace tarnu::jsonrpc
