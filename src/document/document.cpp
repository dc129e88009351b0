#include "document/document.h"

#include <atomic>

namespace tarnu::document {

void Document::replace(std::string text, std::optional<int> version, std::uint64_t serial) {
  definitions_.reset();
  auto next = std::make_unique<Version>(std::move(text));
  // What was made of this text becomes the base; a text nothing was made of is simply dropped, and the
  // versions before it still serve.
  if (current_->pieces_.lines || current_->pieces_.tree) {
    next->base_ = std::move(current_);
  } else {
    next->base_ = std::move(current_->base_);
  }
  current_ = std::move(next);
  // Cut the chain at its greatest length (one version for a large text), then drop what nothing needs.
  const int keep = current_->text().size() > kLargeText ? 1 : kMaxChain;
  Version* last = current_.get();
  for (int depth = 0; depth < keep && last->base_; ++depth) last = last->base_.get();
  last->base_.reset();
  current_->prune();
  version_ = version;
  serial_ = serial;
}

const DefinitionIndex& Document::definitions() {
  if (!definitions_) definitions_ = std::make_unique<DefinitionIndex>(current_->text());
  return *definitions_;
}

bool Version::holds_pieces() const {
  const bool own = pieces_.lines || pieces_.names || pieces_.tokens || pieces_.findings || !pieces_.derived.empty();
  return own || (pieces_.tree && base_ && base_->holds_pieces());
}

// A version before this one is kept while it holds a piece that can still be made use of: its tree is what
// the next one's is reparsed from, and what the names and tokens made from its own are made through.
void Version::prune() {
  if (!base_) return;
  if (!pieces_.tree) {
    // This version's tree is still to be made from the base's.
    if (base_->pieces_.tree || base_->holds_pieces()) {
      base_->prune();
      return;
    }
  } else if (base_->holds_pieces()) {
    base_->prune();
    return;
  }
  base_.reset();
}

bool Version::base_can(const Holds& holds) const {
  for (const Version* version = base_.get(); version; version = version->base_.get()) {
    if (holds(*version)) return true;
    if (!version->pieces_.tree) return false;  // its own piece could only be made from scratch
  }
  return false;
}

Version::Version(std::string text) : text_(std::move(text)) {
  // Each connection's versions live on its thread; connections may run on several.
  static std::atomic<std::uint64_t> made{0};
  number_ = made.fetch_add(1, std::memory_order_relaxed) + 1;
}

Version* Version::latest_holder(const Holds& holds, syntax::ItemReuse& reuse) {
  if (!base_can(holds)) return nullptr;
  const syntax::Tree& mine = tree();
  if (!mine.reuse()) return nullptr;
  reuse = *mine.reuse();
  Version* at = base_.get();
  while (at && !holds(*at)) {
    if (!at->pieces_.tree) return nullptr;
    const syntax::Tree& middle = *at->pieces_.tree;
    Version* older = at->base_.get();
    if (!older || !older->pieces_.tree || !middle.reuse()) return nullptr;
    reuse = syntax::compose(reuse, mine, middle, *middle.reuse(), *older->pieces_.tree);
    at = older;
  }
  return at;
}

Derived* Version::find_derived(const void* key) const {
  for (const auto& [entry_key, piece] : pieces_.derived) {
    if (entry_key == key) return piece.get();
  }
  return nullptr;
}

template <class Piece, class Make, class Remake>
const Piece& Version::made(std::unique_ptr<Piece> Pieces::*slot, Make&& make, Remake&& remake) {
  auto& piece = pieces_.*slot;
  if (piece) return *piece;
  if (base_can([slot](const Version& version) { return version.pieces_.*slot != nullptr; })) {
    // The base's piece, made through the versions before it if need be, is used up by this one: a remake
    // may take from it what it keeps.
    Version& base = *base_;
    base.made(slot, make, remake);
    piece = std::make_unique<Piece>(remake(*this, *(base.pieces_.*slot)));
    (base.pieces_.*slot).reset();
    prune();
  } else {
    piece = std::make_unique<Piece>(make(*this));
  }
  return *piece;
}

const syntax::TextEdit& Version::change_from_base() {
  if (!change_from_base_) change_from_base_ = syntax::text_edit(base_->text_, text_);
  return *change_from_base_;
}

const syntax::LineIndex& Version::lines() {
  return made(
      &Pieces::lines, [](Version& version) { return syntax::LineIndex(version.text_); },
      [](Version& version, const syntax::LineIndex& before) {
        return syntax::LineIndex(version.text_, before, version.change_from_base());
      });
}

const syntax::Tree& Version::tree() {
  if (pieces_.tree) return *pieces_.tree;
  // From the base's tree when it has one: a base that made only its line starts is not parsed for this.
  if (base_ && base_->pieces_.tree) {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::reparse(*base_->pieces_.tree, text_, change_from_base()));
  } else {
    pieces_.tree = std::make_unique<syntax::Tree>(syntax::parse(text_));
  }
  prune();
  return *pieces_.tree;
}

const syntax::Names& Version::names() {
  return made(
      &Pieces::names, [](Version& version) { return syntax::Names(version.tree()); },
      [](Version& version, const syntax::Names& before) { return syntax::Names(version.tree(), before); });
}

// Classified in one step from the tokens of the last version that has them: each step copies all of them.
const syntax::SemanticTokenSet& Version::semantic_tokens() {
  if (pieces_.tokens) return *pieces_.tokens;
  syntax::ItemReuse reuse;
  Version* holder = latest_holder([](const Version& version) { return version.pieces_.tokens != nullptr; }, reuse);
  if (holder) {
    pieces_.tokens =
        std::make_unique<syntax::SemanticTokenSet>(syntax::classify(tree(), *holder->pieces_.tokens, reuse));
    tokens_made_from_ = holder->number_;
    holder->pieces_.tokens.reset();
    prune();
  } else {
    pieces_.tokens = std::make_unique<syntax::SemanticTokenSet>(syntax::classify(tree()));
  }
  return *pieces_.tokens;
}

const std::vector<syntax::Finding>& Version::findings() {
  return made(
      &Pieces::findings, [](Version& version) { return syntax::check(version.tree(), version.names()); },
      [](Version& version, std::vector<syntax::Finding>& before) {
        // An edit that parsed no item again needs no names for its findings, and takes the texts of those
        // before, which go with the base.
        if (auto moved = syntax::check_moved(version.tree(), std::move(before))) return std::move(*moved);
        return syntax::check(version.tree(), version.names(), before);
      });
}

}  // namespace tarnu::document
