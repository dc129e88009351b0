#include "document/document.h"

namespace tarnu::document {

void Document::replace(std::string text, std::optional<int> version, std::uint64_t serial) {
  definitions_.reset();
  names_.reset();
  lines_.reset();
  // A tree that was asked for will be again: it stays, with the text it views, as the base the next one is
  // parsed from. A text no tree was made of is simply dropped; an older base still serves.
  if (tree_) {
    base_text_ = std::move(text_);
    base_tree_ = std::move(tree_);
  }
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
    base_tree_.reset();
    std::string().swap(base_text_);
  } else {
    tree_ = std::make_unique<syntax::Tree>(syntax::parse(text_));
  }
  return *tree_;
}

const syntax::Names& Document::names() {
  if (!names_) names_ = std::make_unique<syntax::Names>(tree());
  return *names_;
}

const DefinitionIndex& Document::definitions() {
  if (!definitions_) definitions_ = std::make_unique<DefinitionIndex>(text_);
  return *definitions_;
}

}  // namespace tarnu::document
