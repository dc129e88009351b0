/*
 * Trims a byte range to the whole pages inside it before passing them to madvise, so neighbouring
 * data that shares a page is left alone.
 */
#include "support/pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tarnu::support {
namespace {

struct Pages {
  void* begin;
  std::size_t size;
};

// The whole pages inside [data, data + size), or an empty range.
Pages whole_pages(const void* data, std::size_t size) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end rounded down, which needs a power-of-two page size. With
  // 4096-byte pages, data at 5000 with size 10000 gives begin 8192 and end 12288: one page.
  const std::uintptr_t begin = (from + page - 1) & ~(page - 1);
  const std::uintptr_t end = (from + size) & ~(page - 1);
  if (end <= begin) return {nullptr, 0};
  return {reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace

void give_back_pages(const void* data, std::size_t size) {
  const auto pages = whole_pages(data, size);
  if (pages.size > 0) ::madvise(pages.begin, pages.size, MADV_DONTNEED);
}

void prepare_pages_for_writing(void* data, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  const auto pages = whole_pages(data, size);
  if (pages.size > 0) ::madvise(pages.begin, pages.size, MADV_POPULATE_WRITE);  // older systems refuse it
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace tarnu::support
