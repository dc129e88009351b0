// Gathering the lines and definitions of a text in one pass, and finding them again.
#include "document/definition_index.h"

#include <cstring>
#include <functional>
#include <utility>

#include "document/definition_line.h"
#include "document/lines.h"

namespace tarnu::document {
namespace {

// The ASCII characters of the White_Space property, the line feed aside: " ", "\t", "\v", "\f", "\r".
bool is_ascii_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n'); }

std::uint32_t hash_of(std::string_view name) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name)); }

std::string_view line_from(std::string_view text, std::size_t start) {
  Lines lines(text.substr(start));
  return lines.next().value_or(std::string_view());
}

}  // namespace

DefinitionIndex::DefinitionIndex(std::string_view text) {
  if (text.size() >= kNone) {
    return;
  }
  complete_ = true;
  // Sized for a name every 200 bytes or so, as in the contracts seen so far, so that it seldom grows.
  std::size_t slots = 16;
  while (slots * 100 < text.size()) {
    slots *= 2;
  }
  slots_.resize(slots);

  // Every line is walked once: a line whose first non-blank character is not "f", "c" or beyond ASCII
  // defines nothing, and is passed over once its end is found.
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t line = 0;
  for (std::size_t start = 0; start < size; ++line) {
    if (line % kStride == 0) {
      line_starts_.push_back(static_cast<std::uint32_t>(start));
    }
    std::size_t first = start;
    while (first < size && is_ascii_blank(static_cast<unsigned char>(data[first]))) {
      ++first;
    }
    const unsigned char c = first < size ? static_cast<unsigned char>(data[first]) : '\n';
    const auto* feed = static_cast<const char*>(std::memchr(data + first, '\n', size - first));
    const std::size_t next = feed ? static_cast<std::size_t>(feed - data) + 1 : size;
    if (c == 'f' || c == 'c') {
      // The trimmed line begins at this "f" or "c". It ends before the blanks at the end of the line, which
      // hold no delimiter: when there is one, the line needs no trimming to find the name before it.
      const std::string_view from(data + first, (feed ? next - 1 : size) - first);
      const bool function = c == 'f';
      if (const auto name = defined_name(from, function ? "fn " : "const ", function ? '(' : ':')) {
        add(text, *name, start, function);
      }
    } else if (c >= 0x80) {
      // White space beyond ASCII may stand before the keyword: the line is trimmed by code point.
      std::size_t end = feed ? next - 1 : size;
      if (feed && end > start && data[end - 1] == '\r') {
        --end;
      }
      const std::string_view trimmed = trim_line(text.substr(start, end - start));
      if (const auto name = defined_name(trimmed, "fn ", '(')) {
        add(text, *name, start, true);
      } else if (const auto constant = defined_name(trimmed, "const ", ':')) {
        add(text, *constant, start, false);
      }
    }
    start = next;
  }
}

std::optional<std::string_view> DefinitionIndex::line_at(std::string_view text, std::size_t index) const {
  if (!complete_) {
    return document::line_at(text, index);
  }
  const std::size_t listed = index / kStride;
  if (listed >= line_starts_.size()) {
    return std::nullopt;  // beyond the last line
  }
  return document::line_at(text.substr(line_starts_[listed]), index % kStride);
}

std::optional<DefinitionIndex::Definition> DefinitionIndex::find(std::string_view text, std::string_view word) const {
  const Slot& slot = slot_for(text, word, hash_of(word));
  if (slot.function != kNone) return Definition{slot.function, true};
  if (slot.constant != kNone) return Definition{slot.constant, false};
  return std::nullopt;
}

const DefinitionIndex::Slot& DefinitionIndex::slot_for(std::string_view text, std::string_view name,
                                                       std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.empty()) {
      return slot;
    }
    if (slot.hash != hash) {
      continue;
    }
    // The name is read again from the line that defined it.
    const bool function = slot.function != kNone;
    const std::string_view trimmed = trim_line(line_from(text, function ? slot.function : slot.constant));
    if (defined_name(trimmed, function ? "fn " : "const ", function ? '(' : ':') == name) {
      return slot;
    }
  }
}

DefinitionIndex::Slot& DefinitionIndex::slot_for(std::string_view text, std::string_view name, std::uint32_t hash) {
  return const_cast<Slot&>(std::as_const(*this).slot_for(text, name, hash));
}

void DefinitionIndex::add(std::string_view text, std::string_view name, std::size_t line_start, bool function) {
  if ((names_ + 1) * 4 > slots_.size() * 3) {
    grow();
  }
  const std::uint32_t hash = hash_of(name);
  Slot& slot = slot_for(text, name, hash);
  if (slot.empty()) {
    slot.hash = hash;
    ++names_;
  }
  // The first definition from the top wins, of each kind.
  std::uint32_t& first = function ? slot.function : slot.constant;
  if (first == kNone) {
    first = static_cast<std::uint32_t>(line_start);
  }
}

void DefinitionIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.empty()) {
      continue;
    }
    std::size_t at = slot.hash & mask;
    while (!slots_[at].empty()) {
      at = (at + 1) & mask;
    }
    slots_[at] = slot;
  }
}

}  // namespace tarnu::document
