#include "server/server.h"

#include <malloc.h>

#include <mutex>

#include "lsp/session.h"
#include "server/backend.h"

namespace tarnu::server {
namespace {

// Documents and message bodies of many MiB come and go with opens and changes. The allocator maps such
// blocks apart and unmaps them when they are freed, but after the first is freed it raises its threshold
// to that block's size, so that the next ones come from the heap and stay there once freed. A fixed
// threshold keeps every large block mapped, and so given back to the system as soon as it is freed.
void give_large_blocks_back() {
#ifdef M_MMAP_THRESHOLD
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

}  // namespace

asio::awaitable<void> serve_connection(jsonrpc::ByteSource& input, jsonrpc::ByteSink& output) {
  give_large_blocks_back();
  auto outbound = std::make_shared<jsonrpc::Outbound>();
  lsp::ClientHandle client(outbound);
  Backend backend(client);  // the client handle exists first: the backend talks through it
  lsp::Session session(backend, client);
  co_await jsonrpc::run_connection(input, output, session, *outbound, {.in_progress = 4, .waiting = 100});
}

}  // namespace tarnu::server
