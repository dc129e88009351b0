// What fits at a cursor, for completion: the kind of position and the word being typed there.
#pragma once

#include <cstddef>
#include <string_view>

#include "syntax/tree.h"

namespace tarnu::syntax {

enum class CompletionContext {
  none,           // in a comment or a number, or where a new name is being declared
  jet,            // after `jet::`
  module_member,  // after `witness::`, `param::` or any MODULE::
  type,           // after `:` or `->`, inside `<...>` of a type
  expression,
  item,  // at top level (or in a module's body) where an item starts
};

struct CursorContext {
  CompletionContext context;
  // The identifier or keyword touching the offset (the cursor inside it or at either end), which a
  // completion replaces; empty at the offset when there is none.
  Span word;
  std::string_view module;  // module_member: the module's name
};

CursorContext context_at(const Tree& tree, std::size_t offset);

}  // namespace tarnu::syntax
