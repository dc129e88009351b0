// One JSON-RPC connection over a byte source and sink: a reader that frames, decodes and dispatches
// messages in arrival order, a work runner that keeps a few work items in progress and writes the reply each
// one yields, and a writer that frames replies and notifications onto the sink. It knows nothing of the
// methods; a MessageHandler does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>

#include "jsonrpc/message.h"
#include "jsonrpc/stream.h"
#include "support/async_queue.h"
#include "support/signal.h"
#include "support/wakeup.h"

namespace tarnu::jsonrpc {

// The work for one dispatched message: a task that yields its reply, or nothing, which the connection writes.
struct WorkItem {
  asio::awaitable<std::optional<Reply>> task;
  // Emitting it cancels the task at its next waiting point; null for work that cannot be cancelled. The
  // handler keeps it alive for as long as the task.
  asio::cancellation_signal* cancel = nullptr;
};

class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  // Asked before each message; once false, the connection reads no further.
  virtual bool accepts_messages() const = 0;
  virtual void on_response(Response response) = 0;
  // Runs in the reader, in input order, and must not wait.
  virtual WorkItem dispatch(Call call) = 0;
};

// The outgoing side of a connection, shared with whoever sends notifications.
class Outbound {
 public:
  explicit Outbound(std::size_t notification_capacity = 64);

  // Queues a notification, waiting while the queue is full. Returns false when it was dropped because the
  // queue is closed.
  asio::awaitable<bool> notify(std::string_view method, const json& params);
  // The same with params already written as compact JSON text.
  asio::awaitable<bool> notify_text(std::string_view method, std::string_view params);

  // Drops the notifications not yet written and every later one.
  void close_notifications() { notifications_.close(true); }

  // Completes once every message queued so far has been written (at once when there is none, or when
  // nothing more will be): work that nobody waits for lets what the editor waits for leave first.
  asio::awaitable<void> written();

 private:
  friend class Connection;
  bool writer_waiting_ = false;  // the writer has written all it had and waits for more
  bool writer_done_ = false;
  std::size_t waiting_for_written_ = 0;  // work in progress that waits in written()
  support::Wakeup written_wakeup_;
  support::Signal writer_wakeup_;
  support::AsyncQueue<MessageText> replies_;
  support::AsyncQueue<MessageText> notifications_;
};

struct ConnectionLimits {
  std::size_t in_progress = 4;  // work items running at once
  std::size_t waiting = 100;    // work items queued before the reader waits
};

// Runs until the input ends, a message cannot be decoded (after its error reply), or the handler stops
// accepting messages; then lets the work finish and writes out every reply.
asio::awaitable<void> run_connection(ByteSource& source, ByteSink& sink, MessageHandler& handler, Outbound& outbound,
                                     ConnectionLimits limits = {});

}  // namespace tarnu::jsonrpc
