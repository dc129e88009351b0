// The block searches of support/find_text against their byte-at-a-time references, in every width the
// processor runs: find_text against std::string_view::find, find_nth against counting byte by byte.
//
// Input: two bytes choose the count (find_nth) and the needle's length, cut from the front of the text; the
// rest is the text, repeated so that counting whole chunks of it is reached.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/find_text.h"

namespace {

using tarnu::support::Blocks;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "find_text_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned count_choice = data[0];
  const unsigned needle_choice = data[1];
  std::string_view piece(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string text;
  // Short pieces repeated past a few chunks of 4 KiB; long ones taken once.
  const std::size_t copies = piece.size() < 512 ? 1 + (count_choice % 7) * 4096 / piece.size() : 1;
  for (std::size_t i = 0; i < copies; ++i) text += piece;

  const char byte = piece.front();
  const auto total = static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
  // Around the total (where the last chunks matter), or anywhere up to it.
  const std::size_t count = (count_choice & 1) != 0 ? total + 1 - (count_choice >> 1) % 3 : count_choice * total / 255;
  const std::size_t nth = tarnu::support::find_nth(text, byte, count, Blocks::bytes);
  for (const Blocks blocks : {Blocks::sse2, Blocks::widest})
    if (tarnu::support::find_nth(text, byte, count, blocks) != nth) fail("find_nth disagrees with the byte loop");

  const std::string needle(piece.substr(0, needle_choice % 9));
  const std::size_t from = needle_choice / 9 % 5;
  const std::size_t found = std::string_view(text).find(needle, from);
  for (const Blocks blocks : {Blocks::sse2, Blocks::widest})
    if (tarnu::support::find_text(text, needle, from, blocks) != found) fail("find_text disagrees with find");
  return 0;
}
