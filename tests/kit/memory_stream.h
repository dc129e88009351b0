// An in-memory byte source and sink for a connection. The sink cuts what the server writes into frames; the
// source hands over its input in steps, each once the sink holds a given number of frames, as an editor that
// waits for answers before it writes on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jsonrpc/stream.h"

namespace tarnu::kit {

class MemorySink final : public jsonrpc::ByteSink {
 public:
  struct Options {
    bool keep_bytes = true;                               // keep everything written, for bytes()
    bool keep_frames = true;                              // keep the bodies, for frames()
    std::function<void(std::string_view body)> on_frame;  // called for each body as its frame completes
  };

  MemorySink() : MemorySink(Options{}) {}
  explicit MemorySink(Options options);
  ~MemorySink() override;

  asio::awaitable<void> write_all(std::span<const char> bytes) override;

  const std::string& bytes() const;
  const std::vector<std::string>& frames() const;
  std::size_t frame_count() const;
  std::size_t writes() const;
  // Bytes after the last whole frame, and whether the output stopped being frames (see FrameCutter).
  std::string_view partial() const;
  bool malformed() const;

  // Completes once `count` frames have been written.
  asio::awaitable<void> wait_for_frames(std::size_t count);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A part of the input, handed over in one piece once the sink holds `after_frames` frames.
struct Step {
  std::string input;
  std::size_t after_frames = 0;
};

class MemorySource final : public jsonrpc::ByteSource {
 public:
  struct Options {
    std::size_t max_read = 0;  // bytes per read at most; 0 for as many as the reader asks for
    int pause_turns = 0;       // turns of the loop before each step, so that work in progress moves on
    // What follows the last step: the end of the input, or nothing at all (a read then waits until more is
    // pushed or the input is closed).
    bool end_after_steps = true;
  };

  // Steps that the caller keeps alive for as long as the source reads them. `sink` may be null when no step
  // waits for frames.
  MemorySource(std::span<const Step> steps, MemorySink* sink, Options options);
  MemorySource(std::vector<Step> steps, MemorySink* sink, Options options);
  // All of `bytes` at once, then the end of the input.
  explicit MemorySource(std::string bytes);
  ~MemorySource() override;

  asio::awaitable<std::size_t> read_some(std::span<char> buffer) override;

  // More input, after the steps given so far; wakes a waiting read.
  void push(std::string input, std::size_t after_frames = 0);
  // The input ends once everything pushed has been read.
  void close();

  // For each step handed over so far, the number of frames the sink held at that moment.
  const std::vector<std::size_t>& frames_at_steps() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarnu::kit
