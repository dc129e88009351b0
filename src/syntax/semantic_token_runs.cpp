/*
 * Holds a sequence of semantic tokens as runs, each a slice [begin, end) of a shared read-only
 * list, a byte shift added to spans on reading, and `first`, the run's position in the whole
 * sequence. Appending from another object shares its lists instead of copying tokens, so a new set
 * can reuse an old one's unchanged parts. Lookups by position binary-search the runs by `first`.
 * compact flattens everything into one list once runs pile up or the shared lists hold much more
 * than is used.
 */
#include <algorithm>

#include "syntax/structure.h"

namespace tarnu::syntax {

SemanticTokenRuns::SemanticTokenRuns(std::vector<SemanticToken> tokens) { append(std::move(tokens)); }

std::size_t SemanticTokenRuns::run_of(std::uint32_t index) const {
  // The first run starting after `index`, minus one, is the run holding it: with runs starting at
  // 0, 5 and 9, index 7 gives 1.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::uint32_t at, const Run& run) { return at < run.first; });
  return static_cast<std::size_t>(after - runs_.begin()) - 1;
}

SemanticToken SemanticTokenRuns::operator[](std::uint32_t index) const {
  const Run& run = runs_[run_of(index)];
  const SemanticToken& token = (*run.list)[run.begin + (index - run.first)];
  return {{token.span.begin + run.shift, token.span.end + run.shift}, token.type, token.modifiers};
}

std::uint32_t SemanticTokenRuns::first_from(std::uint32_t offset, std::uint32_t from) const {
  if (from >= size_) return size_;
  for (std::size_t r = run_of(from); r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    // Only in the run holding `from` are the tokens before it skipped; later runs are searched
    // from their start.
    const SemanticToken* begin = run.list->data() + run.begin + (from > run.first ? from - run.first : 0);
    const SemanticToken* end = run.list->data() + run.end;
    const SemanticToken* found = std::partition_point(
        begin, end, [&](const SemanticToken& token) { return token.span.begin + run.shift < offset; });
    // A miss in this run moves on to the next, since all of its tokens lie before `offset`.
    if (found != end) return run.first + static_cast<std::uint32_t>(found - (run.list->data() + run.begin));
  }
  return size_;
}

std::vector<SemanticToken> SemanticTokenRuns::flat() const {
  std::vector<SemanticToken> tokens;
  tokens.reserve(size_);
  for_each(0, size_, [&](const SemanticToken& token) { tokens.push_back(token); });
  return tokens;
}

void SemanticTokenRuns::append(const SemanticTokenRuns& other, std::uint32_t first, std::uint32_t end,
                               std::uint32_t shift) {
  if (first >= end) return;
  for (std::size_t r = other.run_of(first); r < other.runs_.size() && other.runs_[r].first < end; ++r) {
    const Run& run = other.runs_[r];
    const auto [from, to] = slice(run, first, end);
    // Shifts add up, and `first` is the size so far, so the runs stay ordered by position.
    runs_.push_back({run.list, from, to, run.shift + shift, size_});
    size_ += to - from;
  }
}

void SemanticTokenRuns::append(std::vector<SemanticToken> tokens) {
  if (tokens.empty()) return;
  const auto count = static_cast<std::uint32_t>(tokens.size());
  runs_.push_back({std::make_shared<const std::vector<SemanticToken>>(std::move(tokens)), 0, count, 0, size_});
  size_ += count;
}

void SemanticTokenRuns::compact() {
  if (runs_.size() <= 1) return;
  std::size_t held = 0;  // the tokens of the lists the runs share, each list counted once
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const auto same_list = [&](const Run& earlier) { return earlier.list == runs_[r].list; };
    // Runs sharing a list count it once, found by scanning the earlier runs.
    if (std::none_of(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(r), same_list)) {
      held += runs_[r].list->size();
    }
  }
  // Kept while small: with 1000 tokens the shared lists may hold up to 3024 before flattening.
  if (runs_.size() <= kMaxRuns && held <= 2 * std::size_t{size_} + 1024) return;
  SemanticTokenRuns whole(flat());
  *this = std::move(whole);
}

}  // namespace tarnu::syntax
