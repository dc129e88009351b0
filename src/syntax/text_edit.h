// Where two versions of a text differ: the lengths of their common start and end, which never overlap in
// either text.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnu::syntax {

struct TextEdit {
  std::size_t prefix = 0;
  std::size_t suffix = 0;
};

TextEdit text_edit(std::string_view before, std::string_view after);

}  // namespace tarnu::syntax
