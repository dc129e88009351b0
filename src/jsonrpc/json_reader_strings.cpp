#include "jsonrpc/json_reader_strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/pages.h"
#include "support/side_thread.h"
#include "support/utf8.h"

namespace tarnu::jsonrpc {
namespace {

// Sixteen bytes at a time: a mask of the bytes that need a closer look, then a jump to the first of them.
// SSE2 is part of every x86-64; elsewhere the mask is made byte by byte.
constexpr std::ptrdiff_t kBlock = 16;

#if defined(__SSE2__)
// Bit i set when byte i is a quote, a backslash, a control character or not ASCII (the last are negative
// as signed bytes, so the signed comparison with 0x20 catches them with the controls).
unsigned special_mask(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i quote_or_backslash =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(quote_or_backslash, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)))));
}
#else
unsigned special_mask(const char* p) {
  unsigned mask = 0;
  for (int i = 0; i < kBlock; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) mask |= 1u << i;
  }
  return mask;
}
#endif

std::uint64_t wide_special_mask(const char* p) {
  return std::uint64_t{special_mask(p)} | std::uint64_t{special_mask(p + 16)} << 16 |
         std::uint64_t{special_mask(p + 32)} << 32 | std::uint64_t{special_mask(p + 48)} << 48;
}

bool read_hex4(const char*& p, const char* end, unsigned& code) {
  if (end - p < 4) return false;
  code = 0;
  for (int i = 0; i < 4; ++i) {
    char c = *p++;
    code <<= 4;
    if (c >= '0' && c <= '9') {
      code |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      code |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      code |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  return true;
}

// The escape after a backslash, its bytes handed to `put` one by one; `p` is past the backslash.
template <class Put> bool read_escape(const char*& p, const char* end, Put put) {
  if (p == end) return false;
  switch (*p++) {
    case '"': put('"'); return true;
    case '\\': put('\\'); return true;
    case '/': put('/'); return true;
    case 'b': put('\b'); return true;
    case 'f': put('\f'); return true;
    case 'n': put('\n'); return true;
    case 'r': put('\r'); return true;
    case 't': put('\t'); return true;
    case 'u': break;
    default: return false;
  }
  unsigned code;
  if (!read_hex4(p, end, code)) return false;
  if (code >= 0xdc00 && code <= 0xdfff) return false;  // a low surrogate alone
  if (code >= 0xd800 && code <= 0xdbff) {              // must pair with a low surrogate
    unsigned low;
    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
    p += 2;
    if (!read_hex4(p, end, low) || low < 0xdc00 || low > 0xdfff) return false;
    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
  }
  if (code < 0x80) {
    put(static_cast<char>(code));
  } else if (code < 0x800) {
    put(static_cast<char>(0xc0 | (code >> 6)));
    put(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    put(static_cast<char>(0xe0 | (code >> 12)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    put(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    put(static_cast<char>(0xf0 | (code >> 18)));
    put(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    put(static_cast<char>(0x80 | (code & 0x3f)));
  }
  return true;
}

// The byte that a one-character escape stands for, indexed by the character after the backslash; zero
// for the others (\\u and faults).
constexpr auto kSimpleEscapes = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  return table;
}();

// Sixty-four bytes at a time, for text whose escapes are one-character ones every line or so: all of a
// block's special bytes are taken from one mask, so that where the next block is read never waits on where
// the last escape was, and the one branch per escape is one that is always taken the same way.
constexpr std::ptrdiff_t kWideBlock = 64;
// A wide block is read only with this much input left: the character after a backslash at its last byte,
// and the 64-byte copies of its plain runs, stay inside the input.
constexpr std::ptrdiff_t kWideInput = 2 * kWideBlock + 1;
// And with this much room after `w`: each plain run is copied as a whole block.
constexpr std::ptrdiff_t kWideRoom = 2 * kWideBlock;

// Decodes the wide block at `p` into `w` and gives true when it holds nothing but plain bytes and
// one-character escapes (an escape may end one byte past it). Otherwise decodes the block up to its first
// other special byte, leaves `p` on that byte and gives false.
bool decode_wide_block(const char*& p, char*& w) {
  std::uint64_t mask = wide_special_mask(p);
  std::ptrdiff_t done = 0;  // bytes of the block decoded
  while (mask != 0) {
    const int at = std::countr_zero(mask);
    const char decoded = p[at] == '\\' ? kSimpleEscapes[static_cast<unsigned char>(p[at + 1])] : 0;
    std::memcpy(w, p + done, kWideBlock);  // the plain run before it, and bytes written over later
    w += at - done;
    if (decoded == 0) {
      p += at;
      return false;
    }
    *w++ = decoded;
    done = at + 2;
    mask = done >= kWideBlock ? 0 : mask & (~std::uint64_t{0} << done);
  }
  if (done < kWideBlock) {
    std::memcpy(w, p + done, kWideBlock);
    w += kWideBlock - done;
    done = kWideBlock;
  }
  p += done;
  return true;
}

// How far decode_run went.
enum class Run { closed, bad, full, paused };

#if defined(__x86_64__)
// Whole blocks of sixty-four bytes, for processors with AVX-512 VBMI2, taken in a few instructions each
// whatever the number of escapes in them: the characters escaped are replaced through a table and the
// backslashes before them squeezed out (vpcompressb). A block qualifies when every special byte in it is a
// backslash that begins a one-character escape or the character escaped. Gives false when the block at
// `p` does not qualify; otherwise takes blocks while they do, `p` stays within `last` (whole blocks and an
// escape ending one byte past them stay inside the input), `w` below `limit` and `p` before `stop`.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,popcnt"))) bool decode_simple_blocks(
    const char*& from, char*& to, const char* last, const char* limit, const char* stop) {
  const __m512i table_low = _mm512_loadu_si512(kSimpleEscapes.data());
  const __m512i table_high = _mm512_loadu_si512(kSimpleEscapes.data() + 64);
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i backslash = _mm512_set1_epi8('\\');
  const __m512i space = _mm512_set1_epi8(0x20);
  constexpr std::uint64_t kEven = 0x5555555555555555;
  const char* p = from;
  char* w = to;
  while (p <= last && w < limit && (stop == nullptr || p < stop)) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const std::uint64_t backslashes = _mm512_cmpeq_epi8_mask(bytes, backslash);
    const std::uint64_t not_ascii = _mm512_movepi8_mask(bytes);
    const std::uint64_t others =
        _mm512_cmpeq_epi8_mask(bytes, quote) | _mm512_cmplt_epu8_mask(bytes, space) | not_ascii;
    // The characters escaped: in a run of backslashes every other one begins an escape, counting from the
    // run's first. Runs that begin on an odd position are moved to even ones by an addition whose carries
    // run through them; a carry out of the block means that its last byte begins an escape.
    const std::uint64_t follows_backslash = backslashes << 1;
    const std::uint64_t odd_starts = backslashes & ~kEven & ~follows_backslash;
    std::uint64_t even_starts_carried = 0;
    const bool last_escapes = __builtin_add_overflow(odd_starts, backslashes, &even_starts_carried);
    const std::uint64_t escaped = (kEven ^ (even_starts_carried << 1)) & follows_backslash;
    const std::uint64_t begins = escaped >> 1 | (last_escapes ? std::uint64_t{1} << 63 : 0);
    const __m512i decoded = _mm512_permutex2var_epi8(table_low, bytes, table_high);
    const std::uint64_t known = _mm512_test_epi8_mask(decoded, decoded) & ~not_ascii;
    const char after = last_escapes ? kSimpleEscapes[static_cast<unsigned char>(p[64])] : 'x';
    if ((others & ~escaped) != 0 || (escaped & ~known) != 0 || after == 0) break;
    const __m512i replaced = _mm512_mask_blend_epi8(escaped, bytes, decoded);
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(~begins, replaced));
    w += 64 - std::popcount(begins);
    p += 64;
    if (last_escapes) {
      *w++ = after;
      ++p;
    }
  }
  const bool took = p != from;
  from = p;
  to = w;
  return took;
}

bool has_simple_blocks() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
  return has;
}
#endif

// Decodes the literal from `p` into `w` in one pass, checking it on the way, until its closing quote
// (`p` is left on it), a fault, or `w` reaching `limit`, past which there must be room for kWideRoom bytes
// and one decoded escape or UTF-8 sequence. Each block is copied before it is looked at; the bytes from its
// first special one on are then looked at one by one and written over.
// With a `stop`, it also pauses before a turn that would begin at or after it: reading input still arriving,
// `end` is where the input will end, and `stop` leaves room before what has arrived for the longest turn (a
// wide block, an escaped surrogate pair), so that every turn sees what it would see with the input whole.
Run decode_run(const char*& from, const char* end, char*& to, const char* limit, const char* stop,
               StringBlocks blocks) {
  const char* p = from;  // locals, so that they can live in registers
  char* w = to;
  Run run = Run::full;
#if defined(__x86_64__)
  const bool wide_blocks = blocks == StringBlocks::widest && has_simple_blocks();
  bool simple_blocks = false;
#else
  (void)blocks;
#endif
  while (w < limit) {
    if (stop != nullptr && p >= stop) {
      run = Run::paused;
      break;
    }
    if (end - p >= kWideInput) {
#if defined(__x86_64__)
      if (simple_blocks && decode_simple_blocks(p, w, end - kWideInput, limit, stop)) continue;
      // Only a literal that fills a first wide block is worth the wider ones: most end in their first.
      if (decode_wide_block(p, w)) {
        simple_blocks = wide_blocks;
        continue;
      }
#else
      if (decode_wide_block(p, w)) continue;
#endif
    } else if (end - p >= kBlock) {
      std::memcpy(w, p, kBlock);
      const unsigned mask = special_mask(p);
      if (mask == 0) {
        p += kBlock;
        w += kBlock;
        continue;
      }
      const int plain = std::countr_zero(mask);
      p += plain;
      w += plain;
    } else if (p == end) {
      run = Run::bad;
      break;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      run = Run::closed;
      break;
    }
    if (c == '\\') {
      if (end - p >= 2 && kSimpleEscapes[static_cast<unsigned char>(p[1])] != 0) {
        *w++ = kSimpleEscapes[static_cast<unsigned char>(p[1])];
        p += 2;
        continue;
      }
      const char* r = p + 1;  // copies, so that p and w need no address
      char* v = w;
      if (!read_escape(r, end, [&v](char d) { *v++ = d; })) {
        run = Run::bad;
        break;
      }
      p = r;
      w = v;
    } else if (c < 0x20) {
      run = Run::bad;
      break;
    } else if (c >= 0x80) {
      const int length = support::utf8_sequence_length(p, end);
      if (length < 0) {
        run = Run::bad;
        break;
      }
      std::memcpy(w, p, static_cast<std::size_t>(length));
      p += length;
      w += length;
    } else {
      *w++ = *p++;
    }
  }
  from = p;
  to = w;
  return run;
}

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
  // Pages may still be made ready for the string: it must stay where it is until then.
  ~LongContents() { preparing_.reset(); }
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

const char* read_string_contents_bytewise(const char* p, const char* end, std::string& out) {
  const char* start = p;
  out.clear();
  for (;;) {
    const char* run = p;
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) return nullptr;
    if (*p == '"') break;
    if (*p != '\\') return nullptr;  // a raw control character
    ++p;
    if (!read_escape(p, end, [&out](char c) { out += c; })) return nullptr;
  }
  if (!support::is_valid_utf8(std::string_view(start, static_cast<std::size_t>(p - start)))) return nullptr;
  return p + 1;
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
