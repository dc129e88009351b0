// Choosing the page for a hover: the document's own definitions first, then the language reference.
#include "hover/hover.h"

#include <algorithm>

#include "docs/reference.h"
#include "document/lines.h"
#include "hover/user_symbols.h"
#include "hover/word.h"

namespace tarnu::hover {

namespace {

// The choice of the page once the cursor's line is known, the document's own definitions looked up by
// `find_definition`.
template <typename FindDefinition> std::optional<Page> page_on_line(std::optional<std::string_view> cursor_line,
                                                                    std::uint32_t character,
                                                                    FindDefinition&& find_definition) {
  // A missing line, or a cursor at or past the line's end, shows nothing, even when a word ends
  // right before it.
  if (!cursor_line || character >= cursor_line->size()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> word = word_at_position(*cursor_line, character);
  if (!word) {
    return std::nullopt;
  }
  // The document's own definition wins over a reference page of the same word; a word with neither
  // still gets the general reference page.
  if (auto page = find_definition(*word)) {
    return Page(std::move(*page));
  }
  if (const std::optional<std::string_view> page = docs::get_doc(*word)) {
    return Page(*page);
  }
  return Page(docs::general_reference_page());
}

}  // namespace

std::optional<Page> find_page(std::string_view text, std::uint32_t line, std::uint32_t character) {
  return page_on_line(document::line_at(text, line), character,
                      [text](std::string_view word) { return find_user_definition(text, word); });
}

std::optional<Page> find_page(std::string_view text, const document::DefinitionIndex& index, std::uint32_t line,
                              std::uint32_t character) {
  return page_on_line(index.line_at(text, line), character,
                      [text, &index](std::string_view word) { return user_definition_page(text, index, word); });
}

std::optional<Page> find_page_at(std::string_view text, const document::DefinitionIndex* index, std::size_t offset) {
  // An offset past the end is clamped to the end, where the character equals the line's length, so
  // page_on_line returns nothing.
  offset = std::min(offset, text.size());
  // In "ab\r\ncd", offset 1 finds no feed before it, so the line runs from 0 to the feed at 3,
  // less the '\r': "ab", character 1. Offset 5 finds the feed at 3 and gives "cd", character 1.
  const std::size_t previous_feed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t start = previous_feed == std::string_view::npos ? 0 : previous_feed + 1;
  std::size_t end = text.find('\n', offset);
  if (end == std::string_view::npos) {
    end = text.size();
  } else if (end > start && text[end - 1] == '\r') {
    --end;
  }
  const auto character = static_cast<std::uint32_t>(offset - start);
  // Without an index, the substring search of find_user_definition finds the definition.
  return page_on_line(text.substr(start, end - start), character, [text, index](std::string_view word) {
    return index ? user_definition_page(text, *index, word) : find_user_definition(text, word);
  });
}

std::optional<std::string> user_definition_page(std::string_view text, const document::DefinitionIndex& index,
                                                std::string_view word) {
  // The text is scanned unless the index reports itself complete; only a complete index's miss is
  // taken as no definition.
  if (!index.complete()) return find_user_definition(text, word);
  const auto found = index.find(text, word);
  if (!found) return std::nullopt;
  return found->function ? function_page(text, found->line_start, word) : constant_page(text, found->line_start, word);
}

std::optional<std::string> hover_page(std::string_view text, std::uint32_t line, std::uint32_t character) {
  std::optional<Page> page = find_page(text, line, character);
  if (!page) {
    return std::nullopt;
  }
  // Reference pages are copied into an owned string only here; pages built from the document are
  // moved out.
  if (auto* constant = std::get_if<std::string_view>(&*page)) {
    return std::string(*constant);
  }
  return std::move(std::get<std::string>(*page));
}

}  // namespace tarnu::hover
