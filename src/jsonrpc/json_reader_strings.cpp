#include "jsonrpc/json_reader_strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/pages.h"
#include "support/utf8.h"

namespace tarnu::jsonrpc {
namespace {

// Sixteen bytes at a time: a mask of the bytes that need a closer look, then a jump to the first of them.
// SSE2 is part of every x86-64; elsewhere the masks are made byte by byte.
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

// Bit i of `stop` set when byte i is a quote, a control character or not ASCII; of `backslash`, when it
// is a backslash.
struct Masks {
  unsigned stop;
  unsigned backslash;
};

Masks scan_masks(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i stop =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
  return {static_cast<unsigned>(_mm_movemask_epi8(stop)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))))};
}

unsigned backslash_mask(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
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

struct Masks {
  unsigned stop;
  unsigned backslash;
};

Masks scan_masks(const char* p) {
  Masks masks{0, 0};
  for (int i = 0; i < kBlock; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c < 0x20 || c >= 0x80) masks.stop |= 1u << i;
    if (c == '\\') masks.backslash |= 1u << i;
  }
  return masks;
}

unsigned backslash_mask(const char* p) {
  unsigned mask = 0;
  for (int i = 0; i < kBlock; ++i) {
    if (p[i] == '\\') mask |= 1u << i;
  }
  return mask;
}
#endif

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

// The input that a ReadOnceInput on this thread has promised is read once, front to back.
thread_local const char* read_once_begin = nullptr;
thread_local const char* read_once_end = nullptr;

// Long contents are built in steps: escapes decoded into a small buffer that is appended to the target,
// and after each step the input pages already copied are given back when they will not be read again.
constexpr std::ptrdiff_t kStaging = 16 * 1024;
constexpr std::ptrdiff_t kReleaseStep = 2 << 20;

// Contents up to this size are decoded in the same pass that checks them, into a buffer of the thread's
// that is kept from one literal to the next; longer ones are read twice, but copied straight to their room.
constexpr std::ptrdiff_t kFusedLimit = 256 * 1024;

// The thread's buffer for contents decoded in one pass, with room for one block, and for one decoded escape
// or UTF-8 sequence, past the limit. Pages that no literal reached yet cost nothing.
char* thread_staging() {
  thread_local std::unique_ptr<char[]> staging(new char[kFusedLimit + kBlock + 4]);
  return staging.get();
}

// The byte that a one-character escape stands for, indexed by the character after the backslash; zero
// for the others (\u and faults).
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

// The contents of `prefix` followed by those of the literal [p, q), which the scan has checked, escapes
// included.
bool decode_contents(std::string_view prefix, const char* p, const char* q, bool escaped, std::string& out) {
  const auto length = prefix.size() + static_cast<std::size_t>(q - p);
  const auto address = [](const char* at) { return reinterpret_cast<std::uintptr_t>(at); };
  const bool give_back = q - p >= kReleaseStep && read_once_begin != nullptr &&
                         address(p) >= address(read_once_begin) && address(q) <= address(read_once_end);
  // Room for the literal, which the contents never exceed, reserved but not touched: the pages that the
  // contents do not reach never cost memory.
  out.clear();
  out.reserve(length);
  support::prefer_huge_pages(out.data(), length);
  out.append(prefix);
  const char* released = p;  // the input before this has been given back
  auto step_done = [&] {
    if (give_back && p - released >= kReleaseStep) {
      support::give_back_pages(released, static_cast<std::size_t>(p - released));
      released = p;
    }
  };
  if (!escaped) {
    while (p < q) {
      const auto step = std::min(kReleaseStep, q - p);
      out.append(p, static_cast<std::size_t>(step));
      p += step;
      step_done();
    }
    return true;
  }
  // Whole blocks are copied before looking at them; what lies past a backslash is written over. The
  // staging buffer has room for one block, or one decoded escape, past its nominal end.
  char staging[kStaging + kBlock];
  while (p < q) {
    char* w = staging;
    auto put = [&w](char c) { *w++ = c; };
    while (p < q && w < staging + kStaging) {
      if (q - p >= kBlock) {
        std::memcpy(w, p, kBlock);
        const unsigned mask = backslash_mask(p);
        if (mask == 0) {
          p += kBlock;
          w += kBlock;
          continue;
        }
        const int run = std::countr_zero(mask);
        p += run;
        w += run;
      } else if (*p != '\\') {
        *w++ = *p++;
        continue;
      }
      ++p;  // past the backslash
      if (!read_escape(p, q, put)) return false;
    }
    out.append(staging, static_cast<std::size_t>(w - staging));
    step_done();
  }
  return true;
}

}  // namespace

ReadOnceInput::ReadOnceInput(std::string_view input) : previous_begin_(read_once_begin), previous_end_(read_once_end) {
  read_once_begin = input.data();
  read_once_end = input.data() + input.size();
}

ReadOnceInput::~ReadOnceInput() {
  read_once_begin = previous_begin_;
  read_once_end = previous_end_;
}

const char* read_string_contents(const char* p, const char* end, std::string& out) {
  // One pass for most literals: each block is copied to the staging buffer, then the bytes from its first
  // special one on are looked at and written over. Contents that outgrow the buffer go on below.
  char* const staging = thread_staging();
  char* w = staging;
  while (w < staging + kFusedLimit) {
    if (end - p >= kBlock) {
      std::memcpy(w, p, kBlock);
      const unsigned mask = special_mask(p);
      if (mask == 0) {
        p += kBlock;
        w += kBlock;
        continue;
      }
      const int run = std::countr_zero(mask);
      p += run;
      w += run;
    } else if (p == end) {
      return nullptr;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      out.assign(staging, static_cast<std::size_t>(w - staging));
      return p + 1;
    }
    if (c == '\\') {
      if (end - p >= 2 && kSimpleEscapes[static_cast<unsigned char>(p[1])] != 0) {
        *w++ = kSimpleEscapes[static_cast<unsigned char>(p[1])];
        p += 2;
        continue;
      }
      const char* r = p + 1;
      char* v = w;
      if (!read_escape(r, end, [&v](char d) { *v++ = d; })) return nullptr;
      p = r;
      w = v;
    } else if (c < 0x20) {
      return nullptr;
    } else if (c >= 0x80) {
      const int length = support::utf8_sequence_length(p, end);
      if (length < 0) return nullptr;
      std::memcpy(w, p, static_cast<std::size_t>(length));
      p += length;
      w += length;
    } else {
      *w++ = *p++;
    }
  }
  const std::string_view prefix(staging, static_cast<std::size_t>(w - staging));

  // A long literal: first its closing quote, checking the raw bytes on the way, then its contents, copied
  // once into room of their size. Blocks with no quote, control character or non-ASCII byte are passed
  // over whole, backslashes or not: whether a quote or character is escaped is told by the run of
  // backslashes before it, which also counts when it begins in an earlier block. The escapes themselves
  // are checked by the decoding.
  const char* q = p;
  bool escaped = false;
  // Whether the byte at `at` follows an odd run of backslashes, that is, is escaped.
  auto is_escaped = [p](const char* at) {
    const char* run = at;
    while (run > p && run[-1] == '\\') --run;
    return ((at - run) & 1) != 0;
  };
  // Looks at the byte at `at`, which is a quote, a control character or not ASCII: gives where to go on
  // from, `at` itself for the closing quote, or null when the literal is bad.
  auto examine = [&is_escaped, end](const char* at) -> const char* {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"') return is_escaped(at) ? at + 1 : at;
    if (c < 0x80 || is_escaped(at)) return nullptr;  // a raw control character, or an escape of a non-ASCII one
    const int length = support::utf8_sequence_length(at, end);
    return length < 0 ? nullptr : at + length;
  };
  for (;;) {
    if (end - q >= kBlock) {
      const char* block = q;
      const Masks masks = scan_masks(block);
      escaped = escaped || masks.backslash != 0;
      unsigned stops = masks.stop;
      q = block + kBlock;
      while (stops != 0) {
        const char* at = block + std::countr_zero(stops);
        const char* next = examine(at);
        if (next == nullptr) return nullptr;
        if (next == at) return decode_contents(prefix, p, at, escaped, out) ? at + 1 : nullptr;
        const auto consumed = next - block;
        if (consumed >= kBlock) {
          q = next;
          break;
        }
        stops &= ~0u << consumed;
      }
      continue;
    }
    if (q == end) return nullptr;
    const auto c = static_cast<unsigned char>(*q);
    if (c == '\\') escaped = true;
    if (c != '"' && c >= 0x20 && c < 0x80) {
      ++q;
      continue;
    }
    const char* next = examine(q);
    if (next == nullptr) return nullptr;
    if (next == q) break;
    q = next;
  }
  return decode_contents(prefix, p, q, escaped, out) ? q + 1 : nullptr;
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

}  // namespace tarnu::jsonrpc
