// A tree as text, for tests and for looking at what the parser made: `(kind child ...)`, a node without
// children as `kind"its text"`.
#pragma once

#include <string>
#include <string_view>

#include "syntax/tree.h"

namespace tarnu::syntax {

std::string_view token_kind_name(TokenKind kind);
std::string_view node_kind_name(NodeKind kind);
std::string_view problem_kind_name(ProblemKind kind);
// The subtree of `node` (the whole tree by default) on one line.
std::string dump(const Tree& tree);
std::string dump(const Tree& tree, std::uint32_t node);

}  // namespace tarnu::syntax
