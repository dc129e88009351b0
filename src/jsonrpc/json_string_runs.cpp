#include "jsonrpc/json_string_runs.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jsonrpc/json_reader_strings.h"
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
// the last escape was, and the one branch per escape is one that is always taken the same way. A wide block
// is read only with kWideInput bytes of input left, and with kWideRoom bytes of room after `w`
// (json_string_runs.h).
constexpr std::ptrdiff_t kWideBlock = 64;
static_assert(kWideInput == 2 * kWideBlock + 1 && kWideRoom == 2 * kWideBlock);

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

}  // namespace

Run decode_run(const char*& from, const char* end, char*& to, const char* limit) {
  const char* p = from;  // locals, so that they can live in registers
  char* w = to;
  Run run = Run::full;
  while (w < limit) {
    if (end - p >= kWideInput) {
      if (decode_wide_block(p, w)) continue;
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
