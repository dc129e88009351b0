// Reads one JSON text (RFC 8259) into a value tree.
//
// Written for message bodies, which may hold whole documents: a string is decoded a chunk at a time and
// appended to its value, and nesting is kept on a heap stack, so no input can exhaust the thread's stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnu::jsonrpc {

struct ParsedJson {
  nlohmann::json value;
  // Names that occur more than once in the outermost object (the later value is kept).
  std::vector<std::string> repeated_members;
  // The member named by TextMember in compact form, when it was kept as text (its place in `value` holds
  // null).
  std::optional<std::string> member_text;
};

// A member of the outermost object that is kept as its compact text (compact_json), not read into the tree,
// once its containers nest deeper than `depth`: a tree costs some seventy bytes a level, and a value nested
// millions deep is better answered from its text than held as one. Zero keeps every container as text.
struct TextMember {
  std::string_view name;
  std::size_t depth;
};

// Nothing when `text` is not exactly one JSON value (surrounding whitespace aside) or is not valid UTF-8.
std::optional<ParsedJson> read_json(std::string_view text, std::optional<TextMember> text_member = std::nullopt);

// What write_json writes for the tree that read_json reads from `text` (members sorted by name, the last of a
// repeated name kept, no whitespace), checked as read_json checks it but without building the tree: a
// few bytes a level of nesting. Nothing where read_json gives nothing.
std::optional<std::string> compact_json(std::string_view text);

}  // namespace tarnu::jsonrpc
