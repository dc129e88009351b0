// Advice to the kernel about large blocks of memory, by the whole pages that lie inside them. Both calls
// are hints: a kernel that refuses them changes nothing but speed and resident size.
#pragma once

#include <cstddef>

namespace tarnu::support {

// Blocks this large are worth the advice; smaller ones are left as they are.
inline constexpr std::size_t large_block_bytes = 4u << 20;

// Asks for the block to be backed by huge pages where it is touched: a fresh page costs a fault, and
// faulting in tens of MiB a small page at a time costs more than copying them.
void prefer_huge_pages(void* data, std::size_t size);

// Gives the whole pages of a block back to the system while the block stays allocated: they read as zero
// afterwards, and cost memory again only when written. For bytes that will never be read again.
void give_back_pages(const void* data, std::size_t size);

}  // namespace tarnu::support
