// Decoding the contents of a JSON string literal in runs of SSE2 blocks of sixteen bytes, checking escapes
// and UTF-8 in the same pass: what read_string_contents is made of. Sixteen bytes at a time decode a 50 KB
// document in 22 us where the byte loop takes 47 us (1 MiB: 0.45 ms against 0.98 ms).
#pragma once

#include <cstddef>

namespace tarnu::jsonrpc {

// decode_run looks at the input this many bytes at a time, and may write this much past `limit`, plus one
// decoded escape or UTF-8 sequence (4 bytes): a block is copied whole before it is looked at.
inline constexpr std::ptrdiff_t kBlock = 16;

// How far decode_run went.
enum class Run { closed, bad, full };

// Decodes the literal from `from` into `to` in one pass, checking it on the way, until its closing quote
// (`from` is left on it), a fault, or `to` reaching `limit`, past which there must be room for kBlock
// bytes and one decoded escape or UTF-8 sequence. Each block is copied before it is looked at; the bytes
// from its first special one on are then looked at one by one and written over.
Run decode_run(const char*& from, const char* end, char*& to, const char* limit);

}  // namespace tarnu::jsonrpc
