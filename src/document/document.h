// One stored text and what the server knows about it. Each piece is made on first use and dropped when the
// text is replaced, so that nothing is paid for a feature no request asked for, and nothing outlives the
// text it was made from.
//
// What was made from one version is the base of the next: kept, with the text it views, from a replace
// until the same pieces are made again, they are made only around what changed (see syntax::reparse).
//
// Documents live on the connection's thread: the accessors build in place without a lock. They are not
// const, since they may build; a Document never moves, since what they build holds views of its text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/definition_index.h"
#include "syntax/line_index.h"
#include "syntax/names.h"
#include "syntax/structure.h"
#include "syntax/tree.h"

namespace tarnu::document {

// What a layer above makes of one version of a document, kept with it like the pieces below: a server keeps
// its written answers so, to write again only the parts of them that changed.
class Derived {
 public:
  virtual ~Derived() = default;
};

class Document {
 public:
  Document(std::string text, std::optional<int> version, std::uint64_t serial)
      : text_(std::move(text)), version_(version), serial_(serial) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& text() const { return text_; }
  std::optional<int> version() const { return version_; }
  // Tells the texts stored under one URI apart: every store gives a new, larger one.
  std::uint64_t serial() const { return serial_; }
  // Starts a new version of the document: everything made from the old text goes with it.
  void replace(std::string text, std::optional<int> version, std::uint64_t serial);

  // Where each line starts, for positions in either of the protocol's encodings.
  const syntax::LineIndex& lines();
  // The lossless syntax tree.
  const syntax::Tree& tree();
  // What every name of the tree stands for.
  const syntax::Names& names();
  // The semantic tokens, classified by the scopes.
  const syntax::SemanticTokenSet& semantic_tokens();
  // The first function and constant definition lines of each name, for hover pages.
  const DefinitionIndex& definitions();

  // The derived piece of type D: made on first use for this version, as make(before), where `before` is
  // the piece of type D made for the base (the version this one's tree was reparsed from), or null.
  template <class D, class Make> D& derived(Make&& make);

 private:
  // The pieces made from one text that the next version can be made from.
  struct Pieces {
    std::unique_ptr<syntax::LineIndex> lines;
    std::unique_ptr<syntax::Tree> tree;
    std::unique_ptr<syntax::Names> names;
    std::unique_ptr<syntax::SemanticTokenSet> tokens;
    // Keyed by the address of derived_key<D>.
    std::vector<std::pair<const void*, std::unique_ptr<Derived>>> derived;
  };
  template <class D> static constexpr char derived_key = 0;
  static Derived* find(const Pieces& pieces, const void* key);
  // Drops the base once nothing is left to make from it.
  void release_base();
  template <class Piece, class Make, class Remake>
  const Piece& made(std::unique_ptr<Piece>& piece, std::unique_ptr<Piece>& before, Make&& make, Remake&& remake);

  std::string text_;
  std::optional<int> version_;
  std::uint64_t serial_;
  Pieces pieces_;
  std::unique_ptr<DefinitionIndex> definitions_;
  std::string base_text_;
  Pieces base_;
};

template <class D, class Make> D& Document::derived(Make&& make) {
  const void* key = &derived_key<D>;
  if (Derived* found = find(pieces_, key)) return static_cast<D&>(*found);
  std::unique_ptr<Derived> before;
  if (auto it =
          std::find_if(base_.derived.begin(), base_.derived.end(), [&](auto& entry) { return entry.first == key; });
      it != base_.derived.end()) {
    before = std::move(it->second);
    base_.derived.erase(it);
  }
  auto piece = std::make_unique<D>(make(static_cast<const D*>(before.get())));
  D& made = *piece;
  pieces_.derived.emplace_back(key, std::move(piece));
  release_base();
  return made;
}

}  // namespace tarnu::document
