#include "support/pages.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace tarnu::support {
namespace {

struct Pages {
  void* begin;
  std::size_t size;
};

std::uintptr_t page_size() {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The whole pages inside [data, data + size), or an empty range.
Pages whole_pages(const void* data, std::size_t size) {
  const std::uintptr_t page = page_size();
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (from + page - 1) & ~(page - 1);
  const std::uintptr_t end = (from + size) & ~(page - 1);
  if (end <= begin) return {nullptr, 0};
  return {reinterpret_cast<void*>(begin), end - begin};
}

// The pages that [data, data + size) touches, partial ones at its ends included.
Pages covering_pages(void* data, std::size_t size) {
  const std::uintptr_t page = page_size();
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = from & ~(page - 1);
  const std::uintptr_t end = (from + size + page - 1) & ~(page - 1);
  return {reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace

void prefer_huge_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < large_block_bytes || std::getenv("NOTHP")) return;
  // The partial pages at the ends too: a large block is a mapping of its own, with the allocator's header
  // in its first page, and advising only part of it would split it in two, after which the allocator can
  // no longer grow it in place (mremap works on one mapping at a time) and copies it instead.
  const auto pages = covering_pages(data, size);
  ::madvise(pages.begin, pages.size, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void give_back_pages(const void* data, std::size_t size) {
  const auto pages = whole_pages(data, size);
  if (pages.size > 0) ::madvise(pages.begin, pages.size, MADV_DONTNEED);
}

}  // namespace tarnu::support
