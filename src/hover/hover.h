// What a hover shows: the page for the word at a position of a document's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "document/definition_index.h"

namespace tarnu::hover {

// The Markdown page for the word at (`line`, `character`) of `text`, where `character` is a byte offset into
// the UTF-8 text of the line; nothing when the position is outside the text or not on a word.
// Looks for a function, then a constant defined in `text`, then a reference page, then the general page.
std::optional<std::string> hover_page(std::string_view text, std::uint32_t line, std::uint32_t character);

// A page made for one hover (from the document's own definitions), or a page of the reference: constant
// text that lives as long as the program, handed out without a copy.
using Page = std::variant<std::string, std::string_view>;

// What hover_page gives, without copying reference pages.
std::optional<Page> find_page(std::string_view text, std::uint32_t line, std::uint32_t character);

// The same page, the cursor's line and the document's definitions looked up in `index`, made from `text`.
std::optional<Page> find_page(std::string_view text, const document::DefinitionIndex& index, std::uint32_t line,
                              std::uint32_t character);

// The same page for the character that begins at or contains byte `offset` of `text`, on the line (as hover
// lines are cut) that holds it; the definitions looked up in `index`, or found by the scans when it is null.
std::optional<Page> find_page_at(std::string_view text, const document::DefinitionIndex* index, std::size_t offset);

// The page of the document's own definition of `word`: its first function, else its first constant, looked
// up in `index`.
std::optional<std::string> user_definition_page(std::string_view text, const document::DefinitionIndex& index,
                                                std::string_view word);

}  // namespace tarnu::hover
