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
  if (base_.lines || base_.names || base_.tokens || !base_.derived.empty() || (base_.tree && !pieces_.tree)) return;
  base_ = {};
  std::string().swap(base_text_);
}

// A piece made once per text: from the base's piece of the same kind when there is one (which is then used
// up), else from scratch.
template <class Piece, class Make, class Remake> const Piece& Document::made(std::unique_ptr<Piece>& piece,
                                                                             std::unique_ptr<Piece>& before,
                                                                             Make&& make, Remake&& remake) {
  if (piece) return *piece;
  if (before) {
    piece = std::make_unique<Piece>(remake(*before));
    before.reset();
    release_base();
  } else {
    piece = std::make_unique<Piece>(make());
  }
  return *piece;
}

const syntax::LineIndex& Document::lines() {
  return made(
      pieces_.lines, base_.lines, [&] { return syntax::LineIndex(text_); },
      [&](const syntax::LineIndex& before) { return syntax::LineIndex(text_, before); });
}

const syntax::Tree& Document::tree() {
  if (pieces_.tree) return *pieces_.tree;
  // The base's tree is not used up: the names and tokens made of it are made again from it.
  if (base_.tree) {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::reparse(*base_.tree, text_));
    release_base();
  } else {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::parse(text_));
  }
  return *pieces_.tree;
}

const syntax::Names& Document::names() {
  const syntax::Tree& current = tree();
  return made(
      pieces_.names, base_.names, [&] { return syntax::Names(current); },
      [&](const syntax::Names& before) { return syntax::Names(current, before); });
}

const syntax::SemanticTokenSet& Document::semantic_tokens() {
  const syntax::Tree& current = tree();
  return made(
      pieces_.tokens, base_.tokens, [&] { return syntax::classify(current); },
      [&](const syntax::SemanticTokenSet& before) { return syntax::classify(current, before); });
}

Derived* Document::find(const Pieces& pieces, const void* key) {
  for (const auto& [entry_key, piece] : pieces.derived) {
    if (entry_key == key) return piece.get();
  }
  return nullptr;
}

const DefinitionIndex& Document::definitions() {
  if (!definitions_) definitions_ = std::make_unique<DefinitionIndex>(text_);
  return *definitions_;
}

}  // namespace tarnu::document
