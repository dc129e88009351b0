#include "server/server.h"

#include <malloc.h>

#include "lsp/session.h"
#include "server/backend.h"

namespace tarnu::server {
namespace {

// mallopt(M_MMAP_THRESHOLD) sets the allocator of the whole process, the Python interpreter that hosts us
// included. It is fixed at 1 MiB because glibc otherwise raises the threshold to the size of each large block
// freed: after one large document, the next ones would come from the heap and stay there once freed. With
// the fixed threshold every block of a MiB or more is mapped apart and unmapped as soon as it is freed.
void give_large_blocks_back() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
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
