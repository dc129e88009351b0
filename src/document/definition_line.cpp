/*
 * Reads the name a trimmed definition line defines, and trims White_Space from a line's ends.
 * ASCII bytes are classed directly, and the text goes to support::trim_white_space only when an
 * end byte is non-ASCII.
 */
#include "document/definition_line.h"

#include "support/unicode.h"

namespace tarnu::document {
namespace {

// The ASCII characters of the White_Space property.
bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::optional<std::string_view> defined_name(std::string_view trimmed, std::string_view keyword, char delimiter) {
  if (!trimmed.starts_with(keyword)) {
    return std::nullopt;
  }
  const std::string_view rest = trimmed.substr(keyword.size());
  const std::size_t end = rest.find(delimiter);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  // Only the first delimiter counts: for "fn  add (x)" the rest " add (x)" is cut at 5 and trimmed
  // to "add". "fn (" yields an empty name, not nullopt.
  return trim_line(rest.substr(0, end));
}

std::string_view trim_line(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_ascii_white_space(static_cast<unsigned char>(text[begin]))) {
    ++begin;
  }
  while (end > begin && is_ascii_white_space(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  text = text.substr(begin, end - begin);
  if (!text.empty() &&
      (static_cast<unsigned char>(text.front()) >= 0x80 || static_cast<unsigned char>(text.back()) >= 0x80)) {
    return support::trim_white_space(text);
  }
  return text;
}

}  // namespace tarnu::document
