#include "document/document.h"

namespace tarnu::document {

void Document::replace(std::string text, std::optional<int> version, std::uint64_t serial) {
  definitions_.reset();
  names_.reset();
  tree_.reset();
  lines_.reset();
  text_ = std::move(text);
  version_ = version;
  serial_ = serial;
}

const syntax::LineIndex& Document::lines() {
  if (!lines_) lines_ = std::make_unique<syntax::LineIndex>(text_);
  return *lines_;
}

const syntax::Tree& Document::tree() {
  if (!tree_) tree_ = std::make_unique<syntax::Tree>(syntax::parse(text_));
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
