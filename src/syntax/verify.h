// The tree's invariants, checked from scratch: what the tests and the fuzz target hold every tree to.
#pragma once

#include <string>

#include "syntax/tree.h"

namespace tarnu::syntax {

// Empty when the tree holds together; else what is wrong first. The tokens tile the text; every node
// covers at least one token; the root is last and covers them all; each subtree's size adds up; children
// lie inside their parent, in order, without overlap; every problem's span lies inside the text.
std::string verify(const Tree& tree);

// Empty when two trees are the same (tokens, nodes, problems and their marks); else the first difference.
std::string difference(const Tree& a, const Tree& b);

}  // namespace tarnu::syntax
