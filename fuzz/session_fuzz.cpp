// A whole connection: a valid initialize, and once it is answered, arbitrary bytes. Whatever they hold, the
// connection ends when they do, nothing crashes or escapes as an exception, and everything written is a
// sequence of whole frames, each holding one JSON-RPC 2.0 message object.
//
// Input: the first byte, then the bytes that follow initialize. If the first byte is odd, every line of the
// rest is a message body that the harness frames, so that the fuzzer reaches the methods without having to
// count bytes; otherwise the rest goes in as it is. Its next three bits set how many turns the loop gets
// between two reads, so that the fuzzer also chooses how the reader and the work interleave, and its fifth bit
// turns every language feature on (with the client capabilities that change their answers' shapes).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/run_server.h"
#include "kit/wire.h"

namespace {

using namespace tarnu;

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "session_fuzz: %s %.*s\n", what, static_cast<int>(std::min<std::size_t>(detail.size(), 500)),
               detail.data());
  std::abort();
}

// Each frame the server writes holds one JSON-RPC 2.0 message object.
void check_body(std::string_view body) {
  auto message = nlohmann::json::parse(body, nullptr, false);
  if (!message.is_object() || message.value("jsonrpc", "") != "2.0") fail("a body that is no JSON-RPC message", body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The initialize request, then, once it has been answered as an editor would wait for, the pieces of the
  // rest, one per read.
  const bool features = data[0] & 0x10;
  std::vector<kit::Step> pieces{
      {kit::frame(features
                      ? R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{)"
                        R"("general":{"positionEncodings":["utf-8"]},"textDocument":{)"
                        R"("documentSymbol":{"hierarchicalDocumentSymbolSupport":true},)"
                        R"("definition":{"linkSupport":true},"completion":{"completionItem":{"snippetSupport":true}}},)"
                        R"("workspace":{"workspaceEdit":{"documentChanges":true}}},)"
                        R"("initializationOptions":{"features":"all"}}})"
                      : R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})"),
       0}};
  if (data[0] & 1) {
    // one body per line, each framed and read on its own
    while (!rest.empty()) {
      auto feed = rest.find('\n');
      pieces.push_back({kit::frame(rest.substr(0, feed)), 1});
      rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
    }
  } else if (!rest.empty()) {
    pieces.push_back({std::string(rest), 1});
  }

  kit::RunOptions options;
  options.deadline = std::chrono::seconds(10);
  // Turns of the loop before each read, so that work in progress moves on as it would while the editor types.
  options.source.pause_turns = (data[0] >> 1) % 8;
  options.keep_frames = false;
  options.on_frame = check_body;
  const auto result = kit::run_server(pieces, options);

  if (result.fault) {
    try {
      std::rethrow_exception(result.fault);
    } catch (const std::exception& e) {
      fail("the connection ended with an exception:", e.what());
    } catch (...) {
      fail("the connection ended with an exception");
    }
  }
  if (!result.ended) fail("the connection did not end at the end of its input");
  if (result.frame_count == 0) fail("initialize was not answered");
  if (result.malformed) fail("a frame header other than Content-Length", result.partial);
  if (!result.partial.empty()) fail("output ends inside a frame", result.partial);
  return 0;
}
