// Hashing and numbering the short names of a contract (identifiers of a few bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnu::syntax {

// FNV-1a inline: several times cheaper on short names than the standard library's string hash, which is
// made for long keys.
struct NameHash {
  std::size_t operator()(std::string_view name) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The low bits pick the bucket: fold the high ones in.
    return static_cast<std::size_t>(hash ^ (hash >> 29));
  }
};

// Numbers names 0, 1, 2... in the order they are first added, in an open-addressing table that is never
// erased from: the scopes of a resolver or a walk keep their state in arrays indexed by these numbers, so
// that entering and leaving a scope hashes and allocates nothing.
class NameTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The name's number, or kNone when it was never added.
  std::uint32_t find(std::string_view name) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = NameHash{}(name)&mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.id == kNone || slot.name == name) return slot.id;
    }
  }

  // The name's number, a new one (the count so far) when it is new.
  std::uint32_t add(std::string_view name) {
    // Room first (one more than may be needed), so that one probe finds the name or where it goes.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = NameHash{}(name)&mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.id == kNone) {
        slot = {name, count_};
        return count_++;
      }
      if (slot.name == name) return slot.id;
    }
  }

  // Room for `names` names without growing.
  void reserve(std::size_t names) {
    std::size_t size = 64;
    while (size < names * 2) size *= 2;
    if (size > slots_.size()) grow(size);
  }

  std::uint32_t size() const { return count_; }

 private:
  struct Slot {
    std::string_view name;
    std::uint32_t id = kNone;
  };

  void place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = NameHash{}(slot.name) & mask;
    while (slots_[at].id != kNone) at = (at + 1) & mask;
    slots_[at] = slot;
  }

  void grow(std::size_t size = 0) {
    std::vector<Slot> old(size != 0 ? size : slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.id != kNone) place(slot);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::uint32_t count_ = 0;
};

// The values of pairs of names (a module's name and a constant's), in an open-addressing table that is
// never erased from: one array, no node to allocate per entry.
class NamePairTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The value of the pair, or kNone.
  std::uint32_t find(std::string_view first, std::string_view second) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash(first, second) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.value == kNone || (slot.first == first && slot.second == second)) return slot.value;
    }
  }

  // The value of the pair, set to `value` first when the pair is new; whether it was new. The value
  // reference stays good until the next insert.
  std::pair<std::uint32_t*, bool> insert(std::string_view first, std::string_view second, std::uint32_t value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash(first, second) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.value == kNone) {
        slot = {first, second, value};
        ++count_;
        return {&slot.value, true};
      }
      if (slot.first == first && slot.second == second) return {&slot.value, false};
    }
  }

  void reserve(std::size_t pairs) {
    std::size_t size = 64;
    while (size < pairs * 2) size *= 2;
    if (size > slots_.size()) grow(size);
  }

 private:
  struct Slot {
    std::string_view first;
    std::string_view second;
    std::uint32_t value = kNone;
  };

  static std::size_t hash(std::string_view first, std::string_view second) {
    return NameHash{}(first)*31 + NameHash{}(second);
  }

  void grow(std::size_t size = 0) {
    std::vector<Slot> old(size != 0 ? size : slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.value == kNone) continue;
      std::size_t at = hash(slot.first, slot.second) & mask;
      while (slots_[at].value != kNone) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t count_ = 0;
};

// Names kept apart from the text they were read from, in blocks that never move.
class NameStore {
 public:
  std::string_view keep(std::string_view name) {
    if (name.size() > left_) {
      const std::size_t size = std::max(kBlock, name.size());
      blocks_.emplace_back(new char[size]);
      at_ = blocks_.back().get();
      left_ = size;
    }
    std::memcpy(at_, name.data(), name.size());
    const std::string_view kept(at_, name.size());
    at_ += name.size();
    left_ -= name.size();
    return kept;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace tarnu::syntax
