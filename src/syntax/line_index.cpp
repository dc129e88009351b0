#include "syntax/line_index.h"

#include "syntax/text_edit.h"

#include <algorithm>
#include <cstring>

namespace tarnu::syntax {

std::size_t character_length(const char* p, const char* end) noexcept {
  const auto lead = static_cast<unsigned char>(*p);
  if (lead < 0x80) return 1;
  // RFC 3629's table: the second byte's range depends on the lead (no overlong forms, no surrogates,
  // nothing above U+10FFFF); the later ones are plain continuation bytes.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (end - p < static_cast<std::ptrdiff_t>(length)) return 1;
  const auto second = static_cast<unsigned char>(p[1]);
  if (second < low || second > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.reserve(text.size() / 32 + 1);
  starts_.push_back(0);
  scan(0, nullptr, 0);
}

LineIndex::LineIndex(std::string_view text, const LineIndex& before)
    : LineIndex(text, before, text_edit(before.text_, text)) {}

LineIndex::LineIndex(std::string_view text, const LineIndex& before, const TextEdit& edit) : text_(text) {
  // The line holding the byte before the first change keeps its start: the terminator before it, "\r\n"
  // or not, lies before the change. Lines before it are the same.
  const std::uint32_t line = edit.prefix == 0 ? 0 : before.line_of(edit.prefix - 1);
  starts_.reserve(before.starts_.size() + 16);
  starts_.assign(before.starts_.begin(), before.starts_.begin() + line + 1);
  ascii_.reserve(before.ascii_.size() + 16);
  ascii_.insert(ascii_.end(), before.ascii_.begin(), before.ascii_.begin() + line);
  scan(starts_.back(), &before, text.size() - edit.suffix);
}

// Finds the line starts from `from` (a line start already in starts_) on. With `before`: stops at a line
// start whose terminator lies in the text's unchanged end (from `same_from` on); from there on the lines are
// those of `before`, moved.
void LineIndex::scan(std::size_t from, const LineIndex* before, std::size_t same_from) {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  const std::size_t shift = before ? size - before->text_.size() : 0;  // modulo 2^64: the sums come out right
  bool ascii = true;
  std::size_t i = from;
  std::size_t old_line = 0;
  // Records a line start at `start`; true when the rest was taken from `before`.
  const auto new_line = [&](std::size_t start) {
    ascii_.push_back(ascii);
    ascii = true;
    if (before && start > same_from) {
      const std::size_t old_start = start - shift;
      const std::size_t old_count = before->starts_.size();
      old_line =
          static_cast<std::size_t>(std::lower_bound(before->starts_.begin() + static_cast<std::ptrdiff_t>(old_line),
                                                    before->starts_.end(), old_start) -
                                   before->starts_.begin());
      if (old_line < old_count && before->starts_[old_line] == old_start) {
        // Sized first, then a plain loop the compiler vectorizes.
        const std::size_t at = starts_.size();
        starts_.resize(at + (old_count - old_line));
        const auto moved = static_cast<std::uint32_t>(shift);  // modulo 2^32, as the offsets
        for (std::size_t k = old_line; k < old_count; ++k) starts_[at + k - old_line] = before->starts_[k] + moved;
        ascii_.insert(ascii_.end(), before->ascii_.begin() + static_cast<std::ptrdiff_t>(old_line),
                      before->ascii_.end());
        return true;
      }
    }
    starts_.push_back(static_cast<std::uint32_t>(start));
    return false;
  };
  while (i < size) {
    // Eight bytes at a time while none of them can end a line or leave ASCII: no byte >= 0x80 and none
    // below 0x0E (which holds "\n" and "\r"), the usual case for the bytes of a line.
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
      if (((word - ones * 0x0E) | word) & highs) {
        // some byte is below 0x0E or at least 0x80: look at them one by one
      } else {
        i += 8;
        continue;
      }
    }
    const char c = data[i];
    if (c == '\n') {
      if (new_line(i + 1)) return;
    } else if (c == '\r') {
      if (i + 1 < size && data[i + 1] == '\n') ++i;
      if (new_line(i + 1)) return;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
    }
    ++i;
  }
  ascii_.push_back(ascii);
}

std::uint32_t LineIndex::line_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::uint32_t>(after - starts_.begin() - 1);
}

std::size_t LineIndex::line_start(std::uint32_t line) const {
  return line < starts_.size() ? starts_[line] : text_.size();
}

std::size_t LineIndex::line_end(std::uint32_t line) const {
  if (line >= starts_.size()) return text_.size();
  if (line + 1 == starts_.size()) return text_.size();
  std::size_t end = starts_[line + 1];
  // The next line starts right after "\n", "\r" or "\r\n".
  --end;
  if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

LineColumn LineIndex::position(std::size_t offset, Encoding encoding) const {
  return position_on(line_of(offset), offset, encoding);
}

LineColumn LineIndex::position_on(std::uint32_t line, std::size_t offset, Encoding encoding) const {
  const std::size_t end = std::min(offset, line_end(line));
  if (ascii_[line]) return {line, static_cast<std::uint32_t>(end - starts_[line])};
  const char* data = text_.data();
  const char* text_end = data + text_.size();
  std::size_t at = starts_[line];
  std::uint32_t character = 0;
  while (at < end) {
    const std::size_t length = character_length(data + at, text_end);
    if (at + length > end) break;  // `offset` is inside this character: it counts as its start
    at += length;
    character += encoding == Encoding::utf8 ? static_cast<std::uint32_t>(length) : (length == 4 ? 2u : 1u);
  }
  return {line, character};
}

std::size_t LineIndex::offset(LineColumn position, Encoding encoding) const {
  if (position.line >= starts_.size()) return text_.size();
  const std::size_t end = line_end(position.line);
  if (ascii_[position.line]) return std::min(end, std::size_t{starts_[position.line]} + position.character);
  const char* data = text_.data();
  const char* text_end = data + text_.size();
  std::size_t at = starts_[position.line];
  std::uint32_t character = 0;
  while (at < end && character < position.character) {
    const std::size_t length = character_length(data + at, text_end);
    const std::uint32_t units =
        encoding == Encoding::utf8 ? static_cast<std::uint32_t>(length) : (length == 4 ? 2u : 1u);
    if (character + units > position.character) break;  // inside this character: clamp to its start
    character += units;
    at += length;
  }
  return at;
}

}  // namespace tarnu::syntax
