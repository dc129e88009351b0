#include "document/document.h"

namespace tarnu::document {

void Document::replace(std::string text, std::optional<int> version, std::uint64_t serial) {
  definitions_.reset();
  // What was made of this text becomes the base; a text nothing was made of is simply dropped, and an
  // older base still serves.
  if (pieces_.lines || pieces_.tree) {
    base_ = std::move(pieces_);
    const char* viewed = text_.data();
    base_text_ = std::move(text_);
    // A short text lives inside the string object (no heap buffer to hand over), so the move copied it and
    // the base views the old place: such a text is made again whole.
    if (base_text_.data() != viewed) base_ = {};
  }
  pieces_ = {};
  text_ = std::move(text);
  version_ = version;
  serial_ = serial;
  release_base();
}

// The names and tokens of the base are made again from the base's tree, which stays as long as they do.
void Document::release_base() {
  if (base_.lines || base_.names || base_.tokens || (base_.tree && !pieces_.tree)) return;
  base_ = {};
  std::string().swap(base_text_);
}

const syntax::LineIndex& Document::lines() {
  if (pieces_.lines) return *pieces_.lines;
  if (base_.lines) {
    pieces_.lines = std::make_unique<syntax::LineIndex>(text_, *base_.lines);
    base_.lines.reset();
    release_base();
  } else {
    pieces_.lines = std::make_unique<syntax::LineIndex>(text_);
  }
  return *pieces_.lines;
}

const syntax::Tree& Document::tree() {
  if (pieces_.tree) return *pieces_.tree;
  if (base_.tree) {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::reparse(*base_.tree, text_));
    release_base();
  } else {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::parse(text_));
  }
  return *pieces_.tree;
}

const syntax::Names& Document::names() {
  if (pieces_.names) return *pieces_.names;
  const syntax::Tree& current = tree();
  if (base_.names) {
    pieces_.names = std::make_unique<syntax::Names>(current, *base_.names);
    base_.names.reset();
    release_base();
  } else {
    pieces_.names = std::make_unique<syntax::Names>(current);
  }
  return *pieces_.names;
}

const syntax::SemanticTokenSet& Document::semantic_tokens() {
  if (pieces_.tokens) return *pieces_.tokens;
  const syntax::Tree& current = tree();
  if (base_.tokens) {
    pieces_.tokens = std::make_unique<syntax::SemanticTokenSet>(syntax::classify(current, *base_.tokens));
    base_.tokens.reset();
    release_base();
  } else {
    pieces_.tokens = std::make_unique<syntax::SemanticTokenSet>(syntax::classify(current));
  }
  return *pieces_.tokens;
}

const DefinitionIndex& Document::definitions() {
  if (!definitions_) definitions_ = std::make_unique<DefinitionIndex>(text_);
  return *definitions_;
}

}  // namespace tarnu::document
