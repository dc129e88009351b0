// Inside the syntax layer: the parser's list of file items from a given token, shared by parse and reparse.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace tarnu::syntax {

struct ItemsParse {
  std::vector<Node> nodes;           // the items' subtrees, in post-order, without a root
  std::vector<Problem> problems;     // in the order the parser met them
  std::vector<std::uint32_t> marks;  // for each item, how many problems there were when it was done
};

inline constexpr std::uint32_t kNoItemStart = UINT32_MAX;

// The file's items from token `start` (0, or right after an item), until the end or until
// `resumes(end, next_first)` says that what follows is already known: from the token `end`, where the last
// item ended, or from `next_first`, where the next item would begin (kNoItemStart when none would).
// `tokens_hint`: how many tokens it may take.
ItemsParse parse_items_from(std::string_view text, const Tokens& tokens, std::uint32_t start, std::uint32_t tokens_hint,
                            const std::function<bool(std::uint32_t, std::uint32_t)>& resumes);

// The tree of a text lexed into `tokens`.
Tree parse_tokens(std::string_view text, Tokens tokens);

inline bool by_start(const Problem& a, const Problem& b) { return a.span.begin < b.span.begin; }

// The reservations are guesses from the text's size; giving back what was not used keeps a tree at about
// three times its text's size (see the memory test). A copy is only worth it for an eighth or more unused:
// for most contracts the guesses fit.
template <class Array> void fit(Array& array) {
  if (array.capacity() - array.size() > array.capacity() / 8) array.shrink_to_fit();
}

}  // namespace tarnu::syntax
