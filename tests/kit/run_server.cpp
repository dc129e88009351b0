/*
 * Runs the server's connection coroutine on a one-thread loop over an in-memory source and sink,
 * then copies what the sink collected into the result. By default the source hands the steps over
 * itself and reports the frame counts. In settle mode the loop is polled until idle before each
 * step is pushed by hand.
 */
#include "kit/run_server.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "server/server.h"

namespace tarnu::kit {

RunResult run_server(std::span<const Step> steps, const RunOptions& options) {
  asio::io_context loop(1);
  MemorySink sink({.keep_bytes = false, .keep_frames = options.keep_frames, .on_frame = options.on_frame});
  const bool settle = options.settle_between_steps;
  MemorySource::Options source_options = options.source;
  // The source starts with no steps in settle mode, so it must not end the input on its own when
  // that empty list runs out.
  if (settle) source_options.end_after_steps = false;
  MemorySource source(settle ? std::span<const Step>() : steps, &sink, source_options);
  RunResult result;
  asio::co_spawn(loop, server::serve_connection(source, sink), [&](std::exception_ptr fault) {
    result.fault = fault;
    result.ended = true;
  });
  if (settle) {
    for (const auto& step : steps) {
      loop.restart();
      loop.poll();
      result.frames_at_steps.push_back(sink.frame_count());
      source.push(step.input);
    }
    // The source is closed only when the caller asked for the input to end after the steps;
    // otherwise the deadline ends the run.
    if (options.source.end_after_steps) source.close();
  }
  // restart is needed because poll may have left the loop stopped; run_for then bounds whatever
  // remains by the deadline.
  loop.restart();
  loop.run_for(options.deadline);
  result.frames = sink.frames();
  result.frame_count = sink.frame_count();
  result.partial = sink.partial();
  result.malformed = sink.malformed();
  if (!settle) result.frames_at_steps = source.frames_at_steps();
  return result;
}

}  // namespace tarnu::kit
