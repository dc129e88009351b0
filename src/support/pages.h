// Memory of a large block handed back to the system by the whole pages that lie inside it, while the block
// stays allocated, or made ready before it is written.
#pragma once

#include <cstddef>

namespace tarnu::support {

// Gives the whole pages of a block back to the system while the block stays allocated: they read as zero
// afterwards, and cost memory again only when written. For bytes that will never be read again.
void give_back_pages(const void* data, std::size_t size);

// Makes the whole pages of a block that was never written ready for writing, in one call: cheaper than a
// fault for each page as it is first written, for blocks of MiB. Their contents do not change. Where the
// system cannot, nothing happens.
void prepare_pages_for_writing(void* data, std::size_t size);

}  // namespace tarnu::support
