#include "jsonrpc/json_reader_strings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "jsonrpc/json_string_runs.h"
#include "support/pages.h"
#include "support/side_thread.h"

namespace tarnu::jsonrpc {
namespace {

// Contents up to this size are decoded into a buffer of the thread's, kept from one literal to the next,
// and copied from there into room of their size. Pages of the buffer that no literal reached cost nothing.
constexpr std::ptrdiff_t kShortLimit = 256 * 1024;

// Longer contents go to room reserved for all that is left of the input, which the contents cannot
// exceed (pages they do not reach are never touched), in steps; once kReleaseStep more of the input has been
// decoded, its pages are given back if they will not be read again. While a body is still arriving, that
// input is cut out of the reader's buffer instead (LiteralPredecoder): a quarter MiB keeps the buffer that
// the next reads land in small enough to stay in the processor's cache.
constexpr std::ptrdiff_t kStep = 16 * 1024;
constexpr std::ptrdiff_t kReleaseStep = 256 * 1024;

// Room reserved ahead of a literal that is still arriving is sized by the length its header announced, which
// the bytes may never bear out. Beyond this no room is reserved ahead: the literal is left to the reader,
// which sizes it by the body it has. A header alone then never reserves more than this.
constexpr std::size_t kLongestPredecoded = std::size_t{1} << 30;

}  // namespace

// The contents of a long literal, decoded straight into the string that keeps them, a step at a time. The
// string's room is made ready for writing (support/pages.h) ahead of the contents, by the side thread when
// it is free (support/side_thread.h): for a text of many MiB, making its pages ready costs about as much as
// decoding into them.
class LongContents {
 public:
  // Room for `staged` and at most `most` bytes more, which the contents cannot exceed. Throws
  // std::bad_alloc when there is no room for them.
  LongContents(std::string& out, std::string_view staged, std::size_t most, StringBlocks blocks)
      : out_(out), blocks_(blocks) {
    out_.clear();
    out_.reserve(staged.size() + most + kWideRoom + 4);
    out_.append(staged);
    prepared_ = out_.size();
  }
  LongContents(const LongContents&) = delete;
  LongContents& operator=(const LongContents&) = delete;

  // decode_run into the string, until a step of kStep bytes is full: Run::full.
  Run decode(const char*& p, const char* end, const char* stop) {
    if (!in_step_) {
      step_end_ = out_.size() + kStep;
      in_step_ = true;
      prepare_ahead();
    }
    // The contents cannot reach the end of the room (see the constructor); if they did, they would be
    // refused rather than overrun it.
    const std::size_t last = out_.capacity() - (kWideRoom + 4);
    const std::size_t size = out_.size();
    Run run = Run::bad;
    out_.resize_and_overwrite(out_.capacity(), [&](char* data, std::size_t) {
      char* w = data + size;
      run = decode_run(p, end, w, data + std::min(step_end_, last), stop, blocks_);
      return static_cast<std::size_t>(w - data);
    });
    if (run == Run::full) {
      in_step_ = false;
      if (out_.size() >= last) return Run::bad;
    }
    return run;
  }

 private:
  // Pages are made ready this much at a time, and kept ready this far ahead of the contents.
  static constexpr std::size_t kPrepareStep = 2 << 20;
  static constexpr std::size_t kPrepareAhead = 2 * kPrepareStep;

  void prepare_ahead() {
    const std::size_t wanted = std::min(out_.capacity(), out_.size() + kPrepareAhead);
    if (prepared_ >= wanted || (preparing_ && !preparing_->finished())) return;
    const std::size_t from = std::max(prepared_, out_.size());
    prepared_ = std::min(out_.capacity(), from + kPrepareStep);
    preparing_.emplace(
        [data = out_.data() + from, size = prepared_ - from] { support::prepare_pages_for_writing(data, size); });
    if (!preparing_->beside()) preparing_->wait();
  }

  std::string& out_;
  StringBlocks blocks_;
  std::size_t prepared_;  // where the pages made ready, or being made ready, end
  // Waits, when this goes, for pages still being made ready: the string must stay where it is until then.
  std::optional<support::SideWork> preparing_;
  bool in_step_ = false;
  std::size_t step_end_ = 0;
};

namespace {

// What string reading on a thread keeps between calls, in one variable: a function finds it with one look-up
// of the thread's storage, which in a shared library is a call.
struct ThreadReading {
  // The input that a ReadOnceInput on this thread has promised is read once, front to back.
  const char* read_once_begin = nullptr;
  const char* read_once_end = nullptr;
  const char* given_back_to = nullptr;  // the end of the last pages of it given back
  LiteralPredecoder* predecoded = nullptr;
  std::unique_ptr<char[]> staging;  // for short contents, made on first use

  char* staging_buffer() {
    if (!staging) staging.reset(new char[kShortLimit + kWideRoom + 4]);
    return staging.get();
  }

  bool read_once(const char* begin, const char* end) const {
    const auto address = [](const char* at) { return reinterpret_cast<std::uintptr_t>(at); };
    return read_once_begin != nullptr && address(begin) >= address(read_once_begin) &&
           address(end) <= address(read_once_end);
  }
};

thread_local ThreadReading thread_reading;

}  // namespace

ReadOnceInput::ReadOnceInput(std::string_view input, LiteralPredecoder* predecoded) {
  ThreadReading& reading = thread_reading;
  previous_begin_ = reading.read_once_begin;
  previous_end_ = reading.read_once_end;
  previous_given_back_to_ = reading.given_back_to;
  previous_predecoded_ = reading.predecoded;
  reading.read_once_begin = input.data();
  reading.read_once_end = input.data() + input.size();
  reading.given_back_to = nullptr;
  reading.predecoded = predecoded;
}

ReadOnceInput::~ReadOnceInput() {
  ThreadReading& reading = thread_reading;
  reading.read_once_begin = previous_begin_;
  reading.read_once_end = previous_end_;
  reading.given_back_to = previous_given_back_to_;
  reading.predecoded = previous_predecoded_;
}

bool ReadOnceInput::given_back_after(const char* at) {
  const char* const given_back_to = thread_reading.given_back_to;
  return given_back_to != nullptr &&
         reinterpret_cast<std::uintptr_t>(given_back_to) > reinterpret_cast<std::uintptr_t>(at);
}

const char* read_string_contents(const char* p, const char* end, std::string& out, StringBlocks blocks) {
  ThreadReading& reading = thread_reading;
  if (reading.predecoded != nullptr) {
    const std::string_view body(reading.read_once_begin,
                                static_cast<std::size_t>(reading.read_once_end - reading.read_once_begin));
    if (auto after = reading.predecoded->take(body, p, end, out, reading.given_back_to)) return *after;
  }
  char* const staging = reading.staging_buffer();
  char* w = staging;
  switch (decode_run(p, end, w, staging + kShortLimit, nullptr, blocks)) {
    case Run::closed: out.assign(staging, static_cast<std::size_t>(w - staging)); return p + 1;
    case Run::bad:
    case Run::paused: return nullptr;  // paused: never, with no stop
    case Run::full: break;
  }

  LongContents contents(out, std::string_view(staging, static_cast<std::size_t>(w - staging)),
                        static_cast<std::size_t>(end - p), blocks);
  const bool give_back = end - p >= kReleaseStep && reading.read_once(p, end);
  const char* released = p;  // the input before this has been given back
  for (;;) {
    const Run run = contents.decode(p, end, nullptr);
    if (run == Run::bad) return nullptr;
    if (run == Run::closed) return p + 1;
    if (give_back && p - released >= kReleaseStep) {
      support::give_back_pages(released, static_cast<std::size_t>(p - released));
      released = p;
      reading.given_back_to = p;
    }
  }
}

namespace {

// What an arriving body must hold past where decoding stops: every turn of decode_run reads less than this.
constexpr std::size_t kArrivalMargin = 2 * kWideInput;

// Where a body of `length` bytes at `base` ends, though less of it may have arrived.
const char* end_of(const char* base, std::size_t length) {
  return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) + length);
}

}  // namespace

LiteralPredecoder::LiteralPredecoder(std::size_t length, std::size_t tree_depth)
    : length_(length), tree_depth_(tree_depth), staging_(new char[kShortLimit + kWideRoom + 4]) {}

LiteralPredecoder::~LiteralPredecoder() = default;

// The same passes as read_string_contents, in the same steps, so that the same pages are given back; a pass
// only pauses between two turns of decode_run, which the pause does not change.
std::optional<LiteralPredecoder::Cut> LiteralPredecoder::advance(std::string_view arrived) {
  decode(arrived);
  if (!cut_pending_) return std::nullopt;
  cut_pending_ = false;
  // Offsets from the end of the cut on move back by its length.
  const Cut cut{cut_from_, cut_to_ - cut_from_};
  const std::size_t after = cut_to_;
  const auto move_back = [&](std::size_t& offset) {
    if (offset >= after) offset -= cut.count;
  };
  move_back(at_);
  move_back(begin_);
  move_back(released_);
  if (given_back_to_) move_back(*given_back_to_);
  for (Literal& literal : literals_) {  // none is taken before the body is whole
    move_back(literal.begin);
    move_back(literal.end);
    if (literal.given_back_to) move_back(*literal.given_back_to);
  }
  length_ -= cut.count;
  return cut;
}

void LiteralPredecoder::decode(std::string_view arrived) {
  const bool whole = arrived.size() >= length_;
  if (state_ == State::done || (!whole && arrived.size() < kArrivalMargin)) return;
  const char* const base = arrived.data();
  const char* const end = end_of(base, length_);
  const std::size_t safe = whole ? length_ : arrived.size() - kArrivalMargin;
  const char* const stop = whole ? nullptr : base + safe;
  for (;;) {
    switch (state_) {
      case State::between:
        while (state_ == State::between) {
          if (at_ >= safe) return;
          const char c = base[at_++];
          if (c == '"') {
            begin_ = at_;
            staged_ = 0;
            state_ = State::short_literal;
          } else if (c == '{' || c == '[') {
            if (open_ > tree_depth_) state_ = State::done;  // the reader may keep what follows as text
            ++open_;
          } else if ((c == '}' || c == ']') && open_ > 0) {
            --open_;
          }
        }
        break;
      case State::short_literal: {
        const char* p = base + at_;
        char* w = staging_.get() + staged_;
        const Run run = decode_run(p, end, w, staging_.get() + kShortLimit, stop, StringBlocks::widest);
        at_ = static_cast<std::size_t>(p - base);
        staged_ = static_cast<std::size_t>(w - staging_.get());
        if (run == Run::paused) return;
        if (run == Run::bad) {
          state_ = State::done;  // the reader finds the fault in the input, all of which is still there
        } else if (run == Run::closed) {
          ++at_;  // short contents: decoded again by the reader, which costs little
          state_ = State::between;
        } else {
          if (length_ - at_ > kLongestPredecoded) {
            state_ = State::done;
            break;
          }
          try {
            // Room that cannot be had leaves the literal to the reader, too.
            long_ = std::make_unique<LongContents>(contents_, std::string_view(staging_.get(), staged_), length_ - at_,
                                                   StringBlocks::widest);
          } catch (const std::bad_alloc&) {
            contents_ = std::string();
            state_ = State::done;
            break;
          }
          give_back_ = length_ - at_ >= static_cast<std::size_t>(kReleaseStep);
          released_ = at_;
          given_back_to_.reset();
          state_ = State::long_literal;
        }
        break;
      }
      case State::long_literal: {
        const char* p = base + at_;
        const Run run = long_->decode(p, end, stop);
        at_ = static_cast<std::size_t>(p - base);
        if (run == Run::paused) return;
        if (run != Run::full) long_.reset();  // before the contents move or go
        if (run == Run::bad) {
          // Left to the reader while all of its input is there; else it must be refused from here.
          if (given_back_to_) literals_.push_back({begin_, 0, std::string(), given_back_to_, false});
          contents_ = std::string();
          state_ = State::done;
        } else if (run == Run::closed) {
          ++at_;
          literals_.push_back({begin_, at_, std::move(contents_), given_back_to_, true});
          contents_ = std::string();
          state_ = State::between;
        } else if (give_back_ && at_ - released_ >= static_cast<std::size_t>(kReleaseStep)) {
          // Where the reader would give back the input decoded since the last time. Whole, the body stays
          // where it is, and its pages go; still arriving, the bytes are cut out of it instead, so that its
          // buffer does not grow for them and the bytes to come land in memory already at hand.
          // The cut is made once decoding pauses, for all that was given back in the meantime: it then
          // moves only the few bytes not yet decoded.
          if (whole) {
            support::give_back_pages(base + released_, at_ - released_);
          } else {
            if (!cut_pending_) cut_from_ = released_;
            cut_pending_ = true;
            cut_to_ = at_;
          }
          released_ = at_;
          given_back_to_ = at_;
        }
        break;
      }
      case State::done: return;
    }
  }
}

std::size_t LiteralPredecoder::waiting() const {
  return static_cast<std::size_t>(std::count_if(
      literals_.begin(), literals_.end(), [](const Literal& literal) { return literal.begin != std::string::npos; }));
}

std::optional<const char*> LiteralPredecoder::take(std::string_view body, const char* p, const char* end,
                                                   std::string& out, const char*& given_back_to) {
  const auto address = [](const char* at) { return reinterpret_cast<std::uintptr_t>(at); };
  if (body.size() != length_ || end != body.data() + body.size() || address(p) < address(body.data()) ||
      address(p) > address(end))
    return std::nullopt;
  const auto begin = static_cast<std::size_t>(p - body.data());
  for (Literal& literal : literals_) {
    if (literal.begin != begin) continue;
    literal.begin = std::string::npos;  // taken
    if (!literal.decoded) return nullptr;
    out = std::move(literal.contents);
    if (literal.given_back_to) given_back_to = body.data() + *literal.given_back_to;
    return body.data() + literal.end;
  }
  return std::nullopt;
}

}  // namespace tarnu::jsonrpc
