// Compact JSON text as it goes on the wire: members in the order the value holds them (sorted by name for
// nlohmann::json), no whitespace, only the escapes JSON requires, everything else written unchanged.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarnu::jsonrpc {

struct JsonWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Appends `value` to `out`. The walk keeps its own stack, so the nesting depth of the value does not
// touch the thread's stack. Throws JsonWriteError for strings that are not valid UTF-8.
void write_json(std::string& out, const nlohmann::json& value);
std::string to_json_text(const nlohmann::json& value);

// Appends the compact form of `text`, which must be one valid JSON value (as read_json accepts it): the
// same text as write_json gives for the tree read from it, members sorted and repeated names resolved as
// the tree does, but without building one. Arrays nest at a bit a level; objects keep their members'
// places while they are written.
void write_json_text(std::string& out, std::string_view text);

// Appends `text` as a JSON string literal.
void write_json_string(std::string& out, std::string_view text);

}  // namespace tarnu::jsonrpc
