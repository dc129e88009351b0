/*
 * Checks and decodes UTF-8 against the RFC 3629 table of well-formed sequences.
 * utf8_sequence_length judges the one sequence at a pointer; is_valid_utf8 and decode_utf8_at both
 * rely on it, so they agree on where a sequence ends and on how many bytes an ill-formed one
 * spans.
 */
#include "support/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarnu::support {

int utf8_sequence_length(const char* p, const char* end) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  // Reads the lead byte unchecked, so p must be before end.
  const unsigned lead = bytes[0];
  if (lead < 0x80) return 1;
  int length;
  // Only the second byte has a narrowed range; after it the loop resets to 0x80..0xBF.
  unsigned low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  const std::ptrdiff_t available = end - p;
  for (int k = 1; k < length; ++k) {
    // -k counts the lead and the k-1 continuations accepted: E2 82 41 gives -2, and E0 80 gives -1
    // because 0x80 is below 0xA0.
    if (k >= available || bytes[k] < low || bytes[k] > high) return -k;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Skip ASCII 32 bytes at a time: most protocol text is ASCII.
    if (end - p >= 32) {
      std::uint64_t chunk[4];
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
    const int length = utf8_sequence_length(p, end);
    if (length < 0) return false;
    p += length;
  }
  return true;
}

DecodedChar decode_utf8_at(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return {0, 0};
  const char* p = text.data() + pos;
  const int length = utf8_sequence_length(p, text.data() + text.size());
  if (length < 0) return {U'\uFFFD', static_cast<std::size_t>(-length)};
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  // Indexed by sequence length, entry 0 unused: C3 A9 gives (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
  static constexpr unsigned lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = bytes[0] & lead_bits[length];
  for (int k = 1; k < length; ++k) code = (code << 6) | (bytes[k] & 0x3F);
  return {code, static_cast<std::size_t>(length)};
}

}  // namespace tarnu::support
