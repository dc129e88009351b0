// What stands at a position of the text: the token a request is about, and what kind of word it is, for
// the features that answer for "the name under the cursor" (navigation, rename, hover).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/tree.h"

namespace tarnu::syntax {

enum class WordKind {
  none,          // white space, punctuation, or past the text
  comment,       // inside a comment
  keyword,       // fn, let, const, mod, match, type, pub, true, false
  jet,           // the name in `jet::NAME`, or the `jet` before it
  builtin_type,  // u8, Pubkey, Either, ...
  constructor,   // Left, Right, Some, None
  macro,         // assert!
  number,
  name,  // any other identifier: a name of the document, or one that stands for nothing
};

struct Word {
  WordKind kind = WordKind::none;
  Span span;              // the token; for a jet, the whole `jet::NAME`
  std::string_view text;  // the text of `span`
};

// The word touching `offset`: the token that contains it, else a word token that ends right at it (a cursor
// just after a name is on that name).
Word word_at(const Tree& tree, std::size_t offset);

}  // namespace tarnu::syntax
