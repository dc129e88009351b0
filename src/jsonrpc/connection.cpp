#include "jsonrpc/connection.h"

#include <exception>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "jsonrpc/framing.h"

namespace tarnu::jsonrpc {
namespace {

// Replies that may queue for the writer between two of its turns while it is not writing; it takes them
// all at its next turn, and the limit on work in progress keeps the figure far below this.
constexpr std::size_t replies_between_writes = 1024;

}  // namespace

Outbound::Outbound(std::size_t notification_capacity)
    : replies_(replies_between_writes, writer_wakeup_), notifications_(notification_capacity, writer_wakeup_) {}

// Not a coroutine: the text is written before this returns, so the arguments need not outlive the wait.
asio::awaitable<bool> Outbound::notify(std::string_view method, const json& params) {
  return notifications_.push(MessageText{encode_notification(method, params)});
}

asio::awaitable<bool> Outbound::notify_text(std::string_view method, std::string_view params) {
  return notifications_.push(MessageText{encode_notification_text(method, params)});
}

asio::awaitable<void> Outbound::written() {
  ++waiting_for_written_;
  while (!writer_done_ && !(writer_waiting_ && replies_.empty() && notifications_.empty())) {
    co_await written_wakeup_.wait();
  }
  --waiting_for_written_;
}

class Connection {
 public:
  Connection(ByteSource& source, ByteSink& sink, MessageHandler& handler, Outbound& outbound, ConnectionLimits limits,
             const asio::any_io_executor& executor)
      : source_(source),
        sink_(sink),
        handler_(handler),
        outbound_(outbound),
        limits_(limits),
        executor_(executor),
        work_(limits.waiting, runner_wakeup_) {}

  asio::awaitable<void> run() {
    using namespace asio::experimental::awaitable_operators;
    co_await (read_loop() && run_loop() && write_loop());
    if (fault_) std::rethrow_exception(fault_);
  }

 private:
  asio::awaitable<void> read_loop();
  asio::awaitable<void> run_loop();
  asio::awaitable<void> write_loop();
  void start_ready();
  void start(WorkItem item);
  asio::awaitable<void> perform(asio::awaitable<std::optional<Reply>> task);
  void finished_one();
  asio::awaitable<void> deliver(MessageText reply);
  struct Batch;
  // Writes what the batch gathered, and empties it.
  asio::awaitable<void> flush(Batch& batch);

  ByteSource& source_;
  ByteSink& sink_;
  MessageHandler& handler_;
  Outbound& outbound_;
  ConnectionLimits limits_;
  asio::any_io_executor executor_;

  support::Signal runner_wakeup_;  // new work, or the last work item finished
  support::AsyncQueue<WorkItem> work_;
  std::size_t in_progress_ = 0;
  bool output_broken_ = false;  // the sink failed: stop reading, drop what would be written
  std::exception_ptr fault_;
};

asio::awaitable<void> Connection::read_loop() {
  FrameReader frames;
  std::optional<Error> failure;
  for (;;) {
    std::string_view body;
    auto status = frames.next(body);
    if (status == FrameReader::Status::body) {
      if (body.empty()) continue;  // an empty body carries no message
      auto decoded = decode_message(body);
      frames.shed();
      if (auto* error = std::get_if<Error>(&decoded)) {
        failure = std::move(*error);
        break;
      }
      if (!handler_.accepts_messages()) break;
      if (auto* response = std::get_if<Response>(&decoded)) {
        handler_.on_response(std::move(*response));
      } else {
        co_await work_.push(handler_.dispatch(std::move(std::get<Call>(decoded))));
      }
      // After `exit` nothing more is read: the connection ends now, not at the editor's next message.
      if (output_broken_ || !handler_.accepts_messages()) break;
      continue;
    }
    if (status == FrameReader::Status::malformed) {
      failure = errors::parse();
      break;
    }
    if (output_broken_) break;
    // Every message of the last read has been dispatched. When the next read will wait, the work they
    // brought starts now rather than from the runner, a turn of the loop later.
    if (source_.drained()) start_ready();
    std::size_t count = 0;
    try {
      count = co_await source_.read_some(frames.prepare());
    } catch (const std::system_error&) {
      failure = errors::parse();
      break;
    }
    if (count == 0) {
      if (frames.has_partial()) failure = errors::parse();
      break;
    }
    frames.commit(count);
  }
  if (failure) {
    MessageText reply{encode_error(Id{nullptr}, *failure)};
    co_await outbound_.replies_.push(std::move(reply));
  }
  work_.close(false);  // what is queued still runs
}

// Starts the work that the reader queues, once the reader waits: every message of one read has been
// dispatched by then, so a request cancelled in the same read never starts. Later work starts as earlier
// work finishes (finished_one), without waking this loop, which otherwise waits for the end.
asio::awaitable<void> Connection::run_loop() {
  for (;;) {
    start_ready();
    if (work_.finished() && in_progress_ == 0) break;
    co_await runner_wakeup_.wait();
  }
  // The reader has handed over its last reply before closing the work queue, so no reply is left to come.
  outbound_.replies_.close(false);
  // Notifications sent by the work that has run are still written; none can follow.
  outbound_.notifications_.close(false);
}

// In arrival order, as far as the limit on work in progress allows.
void Connection::start_ready() {
  while (in_progress_ < limits_.in_progress) {
    auto item = work_.try_pop();
    if (!item) break;
    start(std::move(*item));
  }
}

void Connection::finished_one() {
  --in_progress_;
  start_ready();
  if (in_progress_ == 0 && work_.finished()) runner_wakeup_.notify();
}

void Connection::start(WorkItem item) {
  ++in_progress_;
  // An item that cannot be cancelled gets a slot that nothing emits on.
  const asio::cancellation_slot slot = item.cancel ? item.cancel->slot() : asio::cancellation_slot();
  asio::co_spawn(executor_, perform(std::move(item.task)), asio::bind_cancellation_slot(slot, asio::detached));
}

// Runs a work item and hands its reply over as soon as it is made, within the same turn of the loop: a
// completion handler would be one turn later.
asio::awaitable<void> Connection::perform(asio::awaitable<std::optional<Reply>> task) {
  std::optional<MessageText> text;
  try {
    if (auto reply = co_await std::move(task)) text = reply_text(std::move(*reply));
  } catch (...) {
    if (!fault_) fault_ = std::current_exception();
  }
  // The reply joins the writer's queue at once unless the writer is busy writing; then it waits its turn in
  // a coroutine of its own, as waiting here could be cut short by the item's cancellation and lose it.
  if (!text || outbound_.replies_.try_push(*text)) {
    finished_one();
  } else {
    asio::co_spawn(executor_, deliver(std::move(*text)), asio::detached);
  }
}

asio::awaitable<void> Connection::deliver(MessageText reply) {
  co_await outbound_.replies_.push(std::move(reply));
  finished_one();
}

// What the writer has gathered for its next write: small messages copied one after the other, and large
// ones held whole, to be written where their parts lie.
struct Connection::Batch {
  struct Run {
    std::string copied;                  // headers, and the text of small messages
    std::optional<MessageText> message;  // then a large one, held
  };
  std::vector<Run> runs;
  std::size_t bytes = 0;

  bool empty() const { return runs.empty(); }
  void add(MessageText message, std::size_t large_from) {
    const std::size_t size = message.size();
    if (runs.empty() || runs.back().message) runs.emplace_back();
    std::string& copied = runs.back().copied;
    copied += "Content-Length: ";
    copied += std::to_string(size);
    copied += "\r\n\r\n";
    if (size >= large_from) {
      runs.back().message = std::move(message);
    } else {
      message.append_to(copied);
    }
    bytes += size;
  }
  std::vector<std::span<const char>> parts() const {
    std::vector<std::span<const char>> out;
    for (const Run& run : runs) {
      if (!run.copied.empty()) out.emplace_back(run.copied);
      if (run.message) run.message->add_parts(out);
    }
    return out;
  }
};

asio::awaitable<void> Connection::write_loop() {
  // Everything that is ready leaves in one write; only a burst larger than this is split.
  constexpr std::size_t batch_bytes = 256 * 1024;
  // Messages this large are written where they lie rather than copied into the write.
  constexpr std::size_t direct_bytes = 16 * 1024;
  auto& replies = outbound_.replies_;
  auto& notifications = outbound_.notifications_;
  Batch batch;
  bool reply_first = true;  // alternate between the two queues while both hold messages
  int idle_turns = 0;       // loop turns waited for replies of work still running
  // However the loop ends, nobody may stay waiting for it to write.
  struct Done {
    Outbound& outbound;
    ~Done() {
      outbound.writer_done_ = true;
      outbound.written_wakeup_.wake();
    }
  } done{outbound_};
  for (;;) {
    auto message = reply_first ? replies.try_pop() : notifications.try_pop();
    if (!message) message = reply_first ? notifications.try_pop() : replies.try_pop();
    if (message) {
      idle_turns = 0;
      reply_first = !reply_first;
      if (!output_broken_) {
        batch.add(std::move(*message), direct_bytes);
        if (batch.bytes >= batch_bytes) co_await flush(batch);
      }
      continue;
    }
    if (!batch.empty()) {
      // Give work that is about to finish a few turns of the loop: its replies can share this write. Work that
      // waits for this write to be done is not about to finish.
      const bool finishing = in_progress_ > outbound_.waiting_for_written_ || !work_.empty();
      if (finishing && idle_turns < 8) {
        ++idle_turns;
        co_await asio::post(executor_, asio::use_awaitable);
        continue;
      }
      idle_turns = 0;
      co_await flush(batch);  // nothing more is ready: write what has gathered
      continue;
    }
    if (replies.finished() && notifications.finished()) co_return;
    outbound_.writer_waiting_ = true;
    outbound_.written_wakeup_.wake();
    co_await outbound_.writer_wakeup_.wait();
    outbound_.writer_waiting_ = false;
  }
}

asio::awaitable<void> Connection::flush(Batch& batch) {
  // While a write waits for the editor to read, replies are handed over one by one, so that work waits
  // for the writer, and the reader for the work: the editor's pace is the server's.
  outbound_.replies_.set_capacity(0);
  try {
    const std::vector<std::span<const char>> parts = batch.parts();
    co_await sink_.write_parts(parts);
  } catch (const std::system_error&) {
    // The editor no longer reads what we write; finish quietly, without waiting for more input.
    output_broken_ = true;
    source_.stop();
  }
  outbound_.replies_.set_capacity(replies_between_writes);
  batch.runs.clear();
  batch.bytes = 0;
}

asio::awaitable<void> run_connection(ByteSource& source, ByteSink& sink, MessageHandler& handler, Outbound& outbound,
                                     ConnectionLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  Connection connection(source, sink, handler, outbound, limits, executor);
  co_await connection.run();
}

}  // namespace tarnu::jsonrpc
