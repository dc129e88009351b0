// One stored text and what the server knows about it. Each piece is made on first use and dropped when the
// text is replaced, so that nothing is paid for a feature no request asked for, and nothing outlives the
// text it was made from.
//
// What was made from one version is the base of the next: the pieces are made only around what changed
// (see syntax::reparse). A version that made its tree but not some other piece passes on the pieces of the
// version before it: a piece asked for after several versions is made through each of them in turn, as
// long as the chain of versions is short (see Document::kMaxChain).
//
// Documents live on the connection's thread: the accessors build in place without a lock. They are not
// const, since they may build; a Version never moves, since what it builds holds views of its text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/definition_index.h"
#include "syntax/checks.h"
#include "syntax/line_index.h"
#include "syntax/names.h"
#include "syntax/structure.h"
#include "syntax/text_edit.h"
#include "syntax/tree.h"

namespace tarnu::document {

// What a layer above makes of one version of a document, kept with it like the pieces below: a server keeps
// its written answers so, to write again only the parts of them that changed.
class Derived {
 public:
  virtual ~Derived() = default;
};

class Version;

// What a derived piece is made from: the piece of the same type of an earlier version, and how that
// version's tree relates to this one's (through the versions between, when they made no such piece).
template <class D> struct Earlier {
  const D* piece = nullptr;
  syntax::ItemReuse reuse;
  std::uint64_t version = 0;  // the earlier version's number (Version::number)
};

class Version {
 public:
  explicit Version(std::string text);
  Version(const Version&) = delete;
  Version& operator=(const Version&) = delete;

  const std::string& text() const { return text_; }
  // Tells versions apart for as long as the process runs.
  std::uint64_t number() const { return number_; }
  // Where each line starts, for positions in either of the protocol's encodings.
  const syntax::LineIndex& lines();
  // The lossless syntax tree.
  const syntax::Tree& tree();
  // What every name of the tree stands for.
  const syntax::Names& names();
  // The semantic tokens, classified by the scopes; made from those of the last version that has them, when
  // the trees between were reparsed.
  const syntax::SemanticTokenSet& semantic_tokens();
  // What the checks find in the text.
  const std::vector<syntax::Finding>& findings();
  // The number of the version the semantic tokens were made from, if they were.
  std::optional<std::uint64_t> tokens_made_from() const { return tokens_made_from_; }

  // The derived piece of type D: made on first use, as make(*this, earlier), from the piece of type D of the
  // latest version before this one that has one, if the trees between were all reparsed (see Earlier).
  template <class D, class Make> D& derived(Make&& make);

 private:
  friend class Document;
  struct Pieces {
    std::unique_ptr<syntax::LineIndex> lines;
    std::unique_ptr<syntax::Tree> tree;
    std::unique_ptr<syntax::Names> names;
    std::unique_ptr<syntax::SemanticTokenSet> tokens;
    std::unique_ptr<std::vector<syntax::Finding>> findings;
    // Keyed by the address of derived_key<D>.
    std::vector<std::pair<const void*, std::unique_ptr<Derived>>> derived;
  };
  template <class D> static constexpr char derived_key = 0;

  // A piece in `slot`: this version's, else made from the base's (made first if need be), else from scratch.
  template <class Piece, class Make, class Remake>
  const Piece& made(std::unique_ptr<Piece> Pieces::*slot, Make&& make, Remake&& remake);
  using Holds = std::function<bool(const Version&)>;
  // Whether a version before this one `holds` a piece, the versions between it and this one each with its
  // tree (from which the piece can be made again).
  bool base_can(const Holds& holds) const;
  // The latest version before this one that `holds` a piece, with how its tree relates to this one's in
  // `reuse`; null when there is none, or a tree between them was parsed whole.
  Version* latest_holder(const Holds& holds, syntax::ItemReuse& reuse);
  Derived* find_derived(const void* key) const;
  // Whether anything this version or those before it hold may still be made use of.
  bool holds_pieces() const;
  // Drops the versions before this one that nothing can be made from any more.
  void prune();
  // Where this text differs from the base's, found once for the tree and the line starts alike.
  const syntax::TextEdit& change_from_base();

  std::string text_;
  std::uint64_t number_;
  Pieces pieces_;
  std::unique_ptr<Version> base_;
  std::optional<syntax::TextEdit> change_from_base_;
  std::optional<std::uint64_t> tokens_made_from_;
};

class Document {
 public:
  Document(std::string text, std::optional<int> version, std::uint64_t serial)
      : current_(std::make_unique<Version>(std::move(text))), version_(version), serial_(serial) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& text() const { return current_->text(); }
  std::optional<int> version() const { return version_; }
  // Tells the texts stored under one URI apart: every store gives a new, larger one.
  std::uint64_t serial() const { return serial_; }
  // Starts a new version of the document: everything made from the old text goes with it.
  void replace(std::string text, std::optional<int> version, std::uint64_t serial);

  // The current version and what was made of it.
  Version& current() { return *current_; }
  const syntax::LineIndex& lines() { return current_->lines(); }
  const syntax::Tree& tree() { return current_->tree(); }
  const syntax::Names& names() { return current_->names(); }
  const syntax::SemanticTokenSet& semantic_tokens() { return current_->semantic_tokens(); }
  const std::vector<syntax::Finding>& findings() { return current_->findings(); }
  template <class D, class Make> D& derived(Make&& make) { return current_->derived<D>(std::forward<Make>(make)); }
  // The first function and constant definition lines of each name, for hover pages.
  const DefinitionIndex& definitions();

  // How many versions before the current one may be kept for what they can make; a text larger than
  // kLargeText keeps only one, to bound memory.
  static constexpr int kMaxChain = 3;
  static constexpr std::size_t kLargeText = 8 << 20;

 private:
  std::unique_ptr<Version> current_;
  std::optional<int> version_;
  std::uint64_t serial_;
  std::unique_ptr<DefinitionIndex> definitions_;
};

template <class D, class Make> D& Version::derived(Make&& make) {
  const void* key = &derived_key<D>;
  if (Derived* found = find_derived(key)) return static_cast<D&>(*found);
  Earlier<D> earlier;
  Version* holder =
      latest_holder([key](const Version& version) { return version.find_derived(key) != nullptr; }, earlier.reuse);
  if (holder) {
    earlier.piece = static_cast<const D*>(holder->find_derived(key));
    earlier.version = holder->number_;
  }
  auto piece = std::make_unique<D>(make(*this, earlier));
  D& made = *piece;
  pieces_.derived.emplace_back(key, std::move(piece));
  if (holder) {
    std::erase_if(holder->pieces_.derived, [&](const auto& entry) { return entry.first == key; });
    prune();
  }
  return made;
}

}  // namespace tarnu::document
