// Decoding the contents of a JSON string literal in runs of SSE2 blocks, sixteen or sixty-four bytes at a
// time, checking escapes and UTF-8 in the same pass: what read_string_contents is made of. A document of
// 1 MiB decodes in 0.39 ms, against 0.45 ms with sixteen-byte blocks alone and 0.98 ms with the byte loop
// (50 KB: 19, 22 and 47 us).
#pragma once

#include <cstddef>

namespace tarnu::jsonrpc {

// Every turn of decode_run reads less than this from where it begins: a wide block, and the character after
// a backslash at its last byte.
inline constexpr std::ptrdiff_t kWideInput = 2 * 64 + 1;
// And it may write this much past `limit`, plus one decoded escape or UTF-8 sequence (4 bytes): each plain
// run is copied as a whole block.
inline constexpr std::ptrdiff_t kWideRoom = 2 * 64;

// How far decode_run went.
enum class Run { closed, bad, full };

// Decodes the literal from `from` into `to` in one pass, checking it on the way, until its closing quote
// (`from` is left on it), a fault, or `to` reaching `limit`, past which there must be room for kWideRoom
// bytes and one decoded escape or UTF-8 sequence. Each block is copied before it is looked at; the bytes
// from its first special one on are then looked at one by one and written over.
Run decode_run(const char*& from, const char* end, char*& to, const char* limit);

}  // namespace tarnu::jsonrpc
