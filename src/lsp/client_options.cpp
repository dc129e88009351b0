/*
 * Reads the `initialize` params into ClientOptions by following member paths through nested
 * objects, where a missing or non-object step simply yields nothing. Feature names map to bits by
 * their index in one table, which follows the order of the Feature enum. Capability flags count
 * only as boolean true.
 */
#include "lsp/client_options.h"

#include <iterator>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnu::lsp {
namespace {

using nlohmann::json;

// Each name's index is its Feature value and its bit number; the assertion ties the table's length
// to the last enumerator, inlayHints.
constexpr const char* feature_names[] = {"symbols",       "folding",    "semanticTokens", "navigation", "rename",
                                         "signatureHelp", "completion", "diagnostics",    "inlayHints"};
static_assert(std::size(feature_names) == static_cast<std::size_t>(Feature::inlayHints) + 1);

// The member `path` of nested objects, or null where any step is missing or not an object.
const json* find(const json& root, std::initializer_list<std::string_view> path) {
  const json* node = &root;
  for (auto name : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(name);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

// Only a JSON boolean true counts: the string "true" or the number 1 gives false.
bool flag(const json& root, std::initializer_list<std::string_view> path) {
  const json* value = find(root, path);
  return value && value->is_boolean() && value->get<bool>();
}

std::uint32_t feature_bits(const json* features) {
  if (!features) return 0;
  if (features->is_string()) {
    // "all" sets one bit per table entry: with nine names, (1 << 9) - 1 = 0x1FF. Any other string
    // turns every feature off.
    return features->get_ref<const std::string&>() == "all" ? (1u << std::size(feature_names)) - 1 : 0;
  }
  if (!features->is_array()) return 0;
  std::uint32_t bits = 0;
  for (const auto& name : *features) {
    // Non-string entries and unknown names are skipped, and a repeated name sets the same bit
    // again.
    if (!name.is_string()) continue;
    for (std::size_t i = 0; i < std::size(feature_names); ++i) {
      if (name.get_ref<const std::string&>() == feature_names[i]) bits |= 1u << i;
    }
  }
  return bits;
}

}  // namespace

const char* feature_name(Feature feature) { return feature_names[static_cast<std::size_t>(feature)]; }

ClientOptions read_client_options(const json& params) {
  ClientOptions options;
  options.features = feature_bits(find(params, {"initializationOptions", "features"}));
  if (const json* ignored = find(params, {"initializationOptions", "ignoredDiagnostics"});
      ignored && ignored->is_array()) {
    for (const auto& code : *ignored) {
      if (code.is_string()) options.ignored_diagnostics.push_back(code.get<std::string>());
    }
  }
  const json* capabilities = find(params, {"capabilities"});
  // Without a capabilities object, the features and ignored codes already read are kept, and every
  // capability stays at its default.
  if (!capabilities || !capabilities->is_object()) return options;
  const json& c = *capabilities;
  if (const json* encodings = find(c, {"general", "positionEncodings"}); encodings && encodings->is_array()) {
    for (const auto& encoding : *encodings) {
      // "utf-8" anywhere in the list selects byte positions, wherever it appears; without it,
      // UTF-16 stays.
      if (encoding.is_string() && encoding.get_ref<const std::string&>() == "utf-8") {
        options.encoding = PositionEncoding::utf8;
      }
    }
  }
  options.hierarchical_symbols = flag(c, {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
  options.line_folding_only = flag(c, {"textDocument", "foldingRange", "lineFoldingOnly"});
  options.multiline_tokens = flag(c, {"textDocument", "semanticTokens", "multilineTokenSupport"});
  options.definition_links = flag(c, {"textDocument", "definition", "linkSupport"});
  options.declaration_links = flag(c, {"textDocument", "declaration", "linkSupport"});
  options.document_changes = flag(c, {"workspace", "workspaceEdit", "documentChanges"});
  options.snippets = flag(c, {"textDocument", "completion", "completionItem", "snippetSupport"});
  // Any object here turns pull diagnostics on, even an empty one; its members are not read.
  const json* pull = find(c, {"textDocument", "diagnostic"});
  options.pull_diagnostics = pull && pull->is_object();
  return options;
}

}  // namespace tarnu::lsp
