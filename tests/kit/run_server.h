// A whole server connection run in memory, on one single-threaded loop as the server runs it, until the
// connection ends or a deadline passes.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memory_stream.h"

namespace tarnu::kit {

struct RunOptions {
  // A server that never writes what a step waits for would keep the input waiting for good.
  std::chrono::milliseconds deadline = std::chrono::seconds(20);
  MemorySource::Options source;
  bool keep_frames = true;
  std::function<void(std::string_view body)> on_frame;
  // Instead of waiting for the frames that each step names, hand a step over once the loop has nothing
  // left to run: for finding out what the server writes, when the steps' counts may be wrong.
  bool settle_between_steps = false;
};

struct RunResult {
  std::vector<std::string> frames;  // the bodies written, in order (unless not kept)
  std::size_t frame_count = 0;
  std::string partial;                       // bytes written after the last whole frame
  bool malformed = false;                    // the output stopped being frames
  bool ended = false;                        // the connection ended before the deadline
  std::exception_ptr fault;                  // what the connection ended with, if it threw
  std::vector<std::size_t> frames_at_steps;  // frames written when each step was handed over
};

// Runs the server's connection over `steps` (see MemorySource): the Backend, the session and the transport,
// exactly as a process serves its standard streams.
RunResult run_server(std::span<const Step> steps, const RunOptions& options = {});

}  // namespace tarnu::kit
