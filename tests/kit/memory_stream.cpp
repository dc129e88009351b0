/*
 * MemorySink counts each write, optionally keeps the raw bytes, and runs them through a
 * FrameCutter, counting, reporting and keeping every complete body before waking waiters.
 * MemorySource hands out steps, borrowed ones before owned ones, each held back until the sink's
 * frame count reaches the step's threshold and any pause turns have passed. At each hand-over it
 * records the sink's frame count. read_some returns 0 only when no step remains and the input is
 * closed.
 */
#include "kit/memory_stream.h"

#include <algorithm>
#include <deque>

#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "kit/wire.h"
#include "support/signal.h"

namespace tarnu::kit {

struct MemorySink::State {
  explicit State(Options options) : options(std::move(options)) {}
  Options options;
  std::string bytes;
  std::vector<std::string> frames;
  std::size_t frame_count = 0;
  std::size_t writes = 0;
  FrameCutter cutter;
  support::Signal written;
};

MemorySink::MemorySink(Options options) : state_(std::make_unique<State>(std::move(options))) {}

MemorySink::~MemorySink() = default;

asio::awaitable<void> MemorySink::write_all(std::span<const char> bytes) {
  State& s = *state_;
  const std::string_view text(bytes.data(), bytes.size());
  ++s.writes;
  if (s.options.keep_bytes) s.bytes += text;
  // One write can complete zero, one or several frames; an unfinished frame stays in the cutter.
  for (auto& body : s.cutter.feed(text)) {
    ++s.frame_count;
    if (s.options.on_frame) s.options.on_frame(body);
    if (s.options.keep_frames) s.frames.push_back(std::move(body));
  }
  // Waiters are woken after every write, even one that completed no frame, so wait_for_frames
  // rechecks the count in a loop.
  s.written.notify();
  co_return;
}

const std::string& MemorySink::bytes() const { return state_->bytes; }
const std::vector<std::string>& MemorySink::frames() const { return state_->frames; }
std::size_t MemorySink::frame_count() const { return state_->frame_count; }
std::size_t MemorySink::writes() const { return state_->writes; }
std::string_view MemorySink::partial() const { return state_->cutter.partial(); }
bool MemorySink::malformed() const { return state_->cutter.malformed(); }

// A count already reached, including 0, completes without waiting.
asio::awaitable<void> MemorySink::wait_for_frames(std::size_t count) {
  while (state_->frame_count < count) co_await state_->written.wait();
}

struct MemorySource::State {
  State(MemorySink* sink, Options options) : sink(sink), options(options) {}
  std::deque<Step> owned;          // pushed steps, and the steps of the owning constructors
  std::span<const Step> borrowed;  // steps read before the owned ones
  std::size_t next_borrowed = 0;
  MemorySink* sink;
  Options options;
  bool closed = false;
  support::Signal more;
  std::string current;    // an owned step being read
  std::string_view rest;  // what is left of the step being read
  std::vector<std::size_t> frames_at_steps;
};

MemorySource::MemorySource(std::span<const Step> steps, MemorySink* sink, Options options)
    : state_(std::make_unique<State>(sink, options)) {
  state_->borrowed = steps;
  // With end_after_steps the source ends after these steps, but steps pushed before that point are
  // still read first.
  state_->closed = options.end_after_steps;
}

MemorySource::MemorySource(std::vector<Step> steps, MemorySink* sink, Options options)
    : state_(std::make_unique<State>(sink, options)) {
  state_->owned.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  state_->closed = options.end_after_steps;
}

MemorySource::MemorySource(std::string bytes)
    : MemorySource(std::vector<Step>{{std::move(bytes), 0}}, nullptr, Options{}) {}

MemorySource::~MemorySource() = default;

void MemorySource::push(std::string input, std::size_t after_frames) {
  state_->owned.push_back({std::move(input), after_frames});
  state_->more.notify();
}

void MemorySource::close() {
  state_->closed = true;
  state_->more.notify();
}

const std::vector<std::size_t>& MemorySource::frames_at_steps() const { return state_->frames_at_steps; }

asio::awaitable<std::size_t> MemorySource::read_some(std::span<char> buffer) {
  State& s = *state_;
  // Loops because a step may have empty input: it is still recorded in frames_at_steps, then the
  // next step is taken.
  while (s.rest.empty()) {
    const Step* step = nullptr;
    if (s.next_borrowed < s.borrowed.size()) {
      step = &s.borrowed[s.next_borrowed];
    } else if (!s.owned.empty()) {
      step = &s.owned.front();
    } else if (s.closed) {
      co_return 0;
    } else {
      co_await s.more.wait();
      continue;
    }
    // With no sink the threshold is ignored.
    if (step->after_frames > 0 && s.sink != nullptr) co_await s.sink->wait_for_frames(step->after_frames);
    for (int turn = 0; turn < s.options.pause_turns; ++turn) co_await asio::post(asio::use_awaitable);
    s.frames_at_steps.push_back(s.sink != nullptr ? s.sink->frame_count() : 0);
    if (s.next_borrowed < s.borrowed.size()) {
      s.rest = s.borrowed[s.next_borrowed++].input;
    } else {
      // The input is moved into current so rest stays valid after the deque's front is popped.
      s.current = std::move(s.owned.front().input);
      s.owned.pop_front();
      s.rest = s.current;
    }
  }
  std::size_t count = std::min(buffer.size(), s.rest.size());
  // With a 4096-byte buffer, 100 bytes left and max_read 10, 10 bytes are copied and 90 remain.
  if (s.options.max_read > 0) count = std::min(count, s.options.max_read);
  std::copy_n(s.rest.data(), count, buffer.data());
  s.rest.remove_prefix(count);
  co_return count;
}

}  // namespace tarnu::kit
