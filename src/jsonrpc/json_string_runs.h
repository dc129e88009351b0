// Decoding the contents of a JSON string literal in runs: sixteen, sixty-four or, with AVX-512, many blocks of
// sixty-four bytes at a time, checking escapes and UTF-8 in the same pass. What the string readers of
// json_reader_strings.h are made of.
#pragma once

#include <cstddef>

#include "jsonrpc/json_reader_strings.h"

namespace tarnu::jsonrpc {

// Every turn of decode_run reads less than this from where it begins: a wide block, and the character after
// a backslash at its last byte, and the 64-byte copies of its plain runs.
inline constexpr std::ptrdiff_t kWideInput = 2 * 64 + 1;
// And it may write this much past `limit`, plus one decoded escape or UTF-8 sequence (4 bytes): each plain
// run is copied as a whole block.
inline constexpr std::ptrdiff_t kWideRoom = 2 * 64;

// How far decode_run went.
enum class Run { closed, bad, full, paused };

// Decodes the literal from `p` into `w` in one pass, checking it on the way, until its closing quote
// (`p` is left on it), a fault, or `w` reaching `limit`, past which there must be room for kWideRoom bytes
// and one decoded escape or UTF-8 sequence. Each block is copied before it is looked at; the bytes from its
// first special one on are then looked at one by one and written over.
// With a `stop`, it also pauses before a turn that would begin at or after it: reading input still arriving,
// `end` is where the input will end, and `stop` leaves room before what has arrived for the longest turn (a
// wide block, an escaped surrogate pair), so that every turn sees what it would see with the input whole.
Run decode_run(const char*& from, const char* end, char*& to, const char* limit, const char* stop, StringBlocks blocks);

}  // namespace tarnu::jsonrpc
