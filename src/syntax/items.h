// Small questions about a tree's nodes that several queries ask.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace tarnu::syntax {

inline constexpr std::uint32_t kNoToken = UINT32_MAX;

// The token of an item's name (a function, constant, module or type alias), or kNoToken when it has none.
std::uint32_t item_name_token(const Tree& tree, std::uint32_t item);

// The next token at or after `token` that is not trivia, before `end`; `end` when there is none.
std::uint32_t next_significant(const Tree& tree, std::uint32_t token, std::uint32_t end);

// The nodes whose tokens include `token`, from the root down to the innermost; the root alone when the
// token is past the last one.
std::vector<std::uint32_t> nodes_around(const Tree& tree, std::uint32_t token);

// Whether a delimited node (a block, a list) has its closing delimiter.
bool is_closed(const Tree& tree, std::uint32_t node);

bool is_item(NodeKind kind);
bool is_type(NodeKind kind);     // type_path, type_tuple, type_array
bool is_pattern(NodeKind kind);  // binding, tuple, variant and literal patterns

// The types every contract knows (u8, Pubkey, Either, ...) and the constructors Left, Right, Some, None:
// names that no declaration of the document stands for.
bool is_builtin_type(std::string_view name);
// The built-in types, in the order a list of them is shown.
std::span<const std::string_view> builtin_types();
bool is_variant(std::string_view name);
bool is_delimited(NodeKind kind);

}  // namespace tarnu::syntax
