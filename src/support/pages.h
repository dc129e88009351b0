// Memory of a large block handed back to the system by the whole pages that lie inside it, while the block
// stays allocated.
#pragma once

#include <cstddef>

namespace tarnu::support {

// Gives the whole pages of a block back to the system while the block stays allocated: they read as zero
// afterwards, and cost memory again only when written. For bytes that will never be read again.
void give_back_pages(const void* data, std::size_t size);

}  // namespace tarnu::support
