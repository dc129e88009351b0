#include "document/document.h"

namespace tarnu::document {

void Document::replace(std::string text, std::optional<int> version, std::uint64_t serial) {
  definitions_.reset();
  lines_.reset();
  // A tree that was asked for will be again: it stays, with the text it views and the names and tokens
  // made from it, as the base the next ones are made from. A text no tree was made of is simply dropped; an older base
  // still serves.
  if (tree_) {
    base_names_ = std::move(names_);
    base_semantic_tokens_ = std::move(semantic_tokens_);
    base_tree_ = std::move(tree_);
    const char* viewed = text_.data();
    base_text_ = std::move(text_);
    // A short text lives inside the string object (no heap buffer to hand over), so the move copied it and
    // the views of the base are of the old place: such a text is parsed again whole.
    if (base_text_.data() != viewed) drop_base();
  }
  names_.reset();
  semantic_tokens_.reset();
  text_ = std::move(text);
  version_ = version;
  serial_ = serial;
}

const syntax::LineIndex& Document::lines() {
  if (!lines_) lines_ = std::make_unique<syntax::LineIndex>(text_);
  return *lines_;
}

const syntax::Tree& Document::tree() {
  if (tree_) return *tree_;
  if (base_tree_) {
    tree_ = std::make_unique<syntax::Tree>(syntax::reparse(*base_tree_, text_));
    // The names and tokens of the base are made from it too, if they are asked for: it stays until then.
    if (!base_names_ && !base_semantic_tokens_) drop_base();
  } else {
    tree_ = std::make_unique<syntax::Tree>(syntax::parse(text_));
  }
  return *tree_;
}

const syntax::Names& Document::names() {
  if (names_) return *names_;
  const syntax::Tree& current = tree();
  if (base_names_) {
    names_ = std::make_unique<syntax::Names>(current, *base_names_);
    base_names_.reset();
    if (!base_semantic_tokens_) drop_base();
  } else {
    names_ = std::make_unique<syntax::Names>(current);
  }
  return *names_;
}

const DefinitionIndex& Document::definitions() {
  if (!definitions_) definitions_ = std::make_unique<DefinitionIndex>(text_);
  return *definitions_;
}

const syntax::SemanticTokenSet& Document::semantic_tokens() {
  if (semantic_tokens_) return *semantic_tokens_;
  const syntax::Tree& current = tree();
  if (base_semantic_tokens_) {
    semantic_tokens_ = std::make_unique<syntax::SemanticTokenSet>(syntax::classify(current, *base_semantic_tokens_));
    base_semantic_tokens_.reset();
    if (!base_names_) drop_base();
  } else {
    semantic_tokens_ = std::make_unique<syntax::SemanticTokenSet>(syntax::classify(current));
  }
  return *semantic_tokens_;
}

void Document::drop_base() {
  base_names_.reset();
  base_semantic_tokens_.reset();
  base_tree_.reset();
  std::string().swap(base_text_);
}

}  // namespace tarnu::document
