// What a hover needs to know about a text that does not change between hovers, gathered in one pass: where
// its lines begin and where each name is first defined (by the rule of document/definition_line.h). A hover
// on an unchanged text is then a lookup and the page, where the scans read the text up to the cursor's line
// and up to the definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu::document {

class DefinitionIndex {
 public:
  // Reads all of `text`. Nothing of it is kept but offsets, so every other call takes the same text again.
  // Offsets are kept in 32 bits, which halves the index; a text of 4 GiB or more is not indexed, and the
  // calls below scan it as they would without an index.
  explicit DefinitionIndex(std::string_view text);

  // Whether the text was indexed; when it was not, the calls below are not to be made.
  bool complete() const { return complete_; }

  // line_at(text, index) (document/lines.h).
  std::optional<std::string_view> line_at(std::string_view text, std::size_t index) const;

  // Where the first line that defines `word` begins: its first function, else its first constant.
  struct Definition {
    std::size_t line_start;
    bool function;
  };
  std::optional<Definition> find(std::string_view text, std::string_view word) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // One defined name, known by its hash and the definition lines from which it can be read again: the
  // first function and the first constant of that name, kNone for none. Empty when both are kNone.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t function = kNone;
    std::uint32_t constant = kNone;
    bool empty() const { return function == kNone && constant == kNone; }
  };

  // The slot of `name`, or the empty one where it would go.
  Slot& slot_for(std::string_view text, std::string_view name, std::uint32_t hash);
  const Slot& slot_for(std::string_view text, std::string_view name, std::uint32_t hash) const;
  void add(std::string_view text, std::string_view name, std::size_t line_start, bool function);
  void grow();

  // Where lines 0, kStride, 2 * kStride... begin: a line is found from the one listed before it, so a
  // document of many lines costs a few offsets rather than one per line.
  static constexpr std::size_t kStride = 32;
  std::vector<std::uint32_t> line_starts_;
  // Open addressing with linear probing; the size is a power of two, at most three quarters full.
  std::vector<Slot> slots_;
  std::size_t names_ = 0;
  bool complete_ = false;
};

}  // namespace tarnu::document
