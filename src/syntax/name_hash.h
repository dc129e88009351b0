// A hash for the short names of a contract (identifiers of a few bytes): FNV-1a inline, several times
// cheaper on them than the standard library's string hash, which is made for long keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnu::syntax {

struct NameHash {
  std::size_t operator()(std::string_view name) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The low bits pick the bucket: fold the high ones in.
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }
};

}  // namespace tarnu::syntax
