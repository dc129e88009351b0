#include "jsonrpc/json_reader_strings.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/utf8.h"

namespace tarnu::jsonrpc {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

constexpr std::uint64_t has_zero_byte(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// Whether any of the eight bytes is a quote, a backslash, a control character or not ASCII. Borrows may
// mark bytes past the first such byte as well; only whether there is one counts.
bool has_special_byte(std::uint64_t chunk) {
  const std::uint64_t control = (chunk - kOnes * 0x20) & ~chunk;
  return ((chunk | control | has_zero_byte(chunk ^ (kOnes * '"')) | has_zero_byte(chunk ^ (kOnes * '\\'))) & kHighs) !=
         0;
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

}  // namespace

const char* read_string_contents(const char* p, const char* end, std::string& out) {
  // First the closing quote, checking the raw bytes on the way; an escaped byte is left to the decoding.
  const char* q = p;
  bool escaped = false;
  for (;;) {
    while (end - q >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, q, 8);
      if (has_special_byte(chunk)) break;
      q += 8;
    }
    if (q == end) return nullptr;
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') break;
    if (c == '\\') {
      escaped = true;
      if (end - q < 2) return nullptr;
      q += 2;
    } else if (c < 0x20) {
      return nullptr;
    } else if (c >= 0x80) {
      const int length = support::utf8_sequence_length(q, end);
      if (length < 0) return nullptr;
      q += length;
    } else {
      ++q;
    }
  }
  // Then the contents, which are never longer than the literal: one copy into room reserved for them.
  const auto length = static_cast<std::size_t>(q - p);
  if (!escaped) {
    out.assign(p, length);
    return q + 1;
  }
  out.resize(length);
  char* w = out.data();
  auto put = [&w](char c) { *w++ = c; };
  while (p < q) {
    const auto* backslash = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(q - p)));
    const char* run_end = backslash ? backslash : q;
    std::memcpy(w, p, static_cast<std::size_t>(run_end - p));
    w += run_end - p;
    p = run_end;
    if (!backslash) break;
    ++p;
    if (!read_escape(p, q, put)) return nullptr;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return q + 1;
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
