/*
 * Checks text against RFC 3629, skipping ASCII in 32- and then 8-byte blocks and checking each
 * multibyte sequence from its lead byte.
 */
#include "jsonrpc/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarnu::jsonrpc {

const char* skip_multibyte_utf8(const char* at, const char* end) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  unsigned char c = *p;
  int extra;
  unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
  // Lead bytes C0 and C1, F5 and above, and stray continuation bytes all reach the final else and
  // are rejected.
  if (c >= 0xc2 && c <= 0xdf) {
    extra = 1;
  } else if (c >= 0xe0 && c <= 0xef) {
    extra = 2;
    // E0 and F0 raise the second byte's low bound to exclude overlong forms, for example E0 9F 80;
    // F4 caps the high bound at U+10FFFF.
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    extra = 3;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return nullptr;
  }
  // A sequence cut off by the end of the text is rejected.
  if (end - at <= extra) return nullptr;
  if (p[1] < low || p[1] > high) return nullptr;
  for (int i = 2; i <= extra; ++i)
    if ((p[i] & 0xc0) != 0x80) return nullptr;
  return at + extra + 1;
}

bool is_valid_utf8(std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Skip ASCII 32 bytes at a time: most protocol text is ASCII.
    if (end - p >= 32) {
      std::uint64_t chunk[4];
      // memcpy reads the block without alignment requirements, and a set top bit in any byte means
      // the block is not all ASCII.
      std::memcpy(chunk, p, sizeof chunk);
      if (((chunk[0] | chunk[1] | chunk[2] | chunk[3]) & 0x8080808080808080ull) == 0) {
        p += 32;
        continue;
      }
    }
    if (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      if ((chunk & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    p = skip_multibyte_utf8(p, end);
    if (!p) return false;
  }
  return true;
}

}  // namespace tarnu::jsonrpc
