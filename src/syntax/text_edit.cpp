#include "syntax/text_edit.h"

#include <algorithm>
#include <cstring>

namespace tarnu::syntax {
namespace {

// The lengths of the common start and end of two texts, up to `limit`; memcmp compares a block at a time,
// a large one while they are the same (a call per 64 bytes was most of the time on a 50 KB text), then
// small ones in the last large block.
constexpr std::size_t kLargeBlock = 4096;
constexpr std::size_t kBlock = 64;
std::size_t common_prefix(std::string_view a, std::string_view b, std::size_t limit) {
  std::size_t n = 0;
  while (n + kLargeBlock <= limit && std::memcmp(a.data() + n, b.data() + n, kLargeBlock) == 0) n += kLargeBlock;
  while (n + kBlock <= limit && std::memcmp(a.data() + n, b.data() + n, kBlock) == 0) n += kBlock;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}
std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit) {
  std::size_t n = 0;
  const char* a_end = a.data() + a.size();
  const char* b_end = b.data() + b.size();
  while (n + kLargeBlock <= limit && std::memcmp(a_end - n - kLargeBlock, b_end - n - kLargeBlock, kLargeBlock) == 0) {
    n += kLargeBlock;
  }
  while (n + kBlock <= limit && std::memcmp(a_end - n - kBlock, b_end - n - kBlock, kBlock) == 0) n += kBlock;
  while (n < limit && a_end[-1 - static_cast<std::ptrdiff_t>(n)] == b_end[-1 - static_cast<std::ptrdiff_t>(n)]) ++n;
  return n;
}

}  // namespace

TextEdit text_edit(std::string_view before, std::string_view after) {
  const std::size_t shortest = std::min(before.size(), after.size());
  const std::size_t prefix = common_prefix(before, after, shortest);
  return {prefix, common_suffix(before, after, shortest - prefix)};
}

}  // namespace tarnu::syntax
