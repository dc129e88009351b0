// Name resolution and the checks on any bytes: findings in order inside the text; every occurrence is among the
// occurrences of the declaration it stands for, and is found there by offset; a rename that rename_conflict allows has
// edits that do not overlap, and renaming back gives the original text. Each declaration tried is renamed to a fresh
// name and to the name of another declaration, which is where capture happens.
//
// Input: the text itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "syntax/checks.h"
#include "syntax/names.h"

namespace {

using namespace tarnu::syntax;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "names_fuzz: %s\n", what);
  std::abort();
}

// The text with every occurrence of `declaration` replaced by `new_name`, checking that the edits are in
// order and do not overlap.
std::string apply_rename(const Names& names, std::uint32_t declaration, std::string_view new_name) {
  const std::string_view text = names.tree().text();
  std::string out;
  std::uint32_t copied = 0;
  for (const Occurrence& occurrence : names.occurrences_of(declaration)) {
    if (occurrence.name.begin < copied) fail("rename edits overlap or are out of order");
    out.append(text.substr(copied, occurrence.name.begin - copied));
    out.append(new_name);
    copied = occurrence.name.end;
  }
  out.append(text.substr(copied));
  return out;
}

void check_round_trip(const Names& names, std::uint32_t declaration, std::string_view new_name) {
  if (names.rename_conflict(declaration, new_name).has_value()) return;
  const std::string_view text = names.tree().text();
  const Span name = names.declarations()[declaration].name;
  const std::string old_name(text.substr(name.begin, name.end - name.begin));
  const std::string renamed = apply_rename(names, declaration, new_name);
  // Where the declaring name is now: shifted by the edits before it.
  std::size_t before = 0;
  for (const Occurrence& occurrence : names.occurrences_of(declaration)) before += occurrence.name.begin < name.begin;
  const std::size_t at = name.begin + before * new_name.size() - before * old_name.size();
  const Tree tree = parse(renamed);
  const Names after(tree);
  const auto found = after.at(at);
  if (!found.has_value() || after.declarations()[*found].name.begin != at) fail("the renamed declaration is lost");
  if (apply_rename(after, *found, old_name) != text) fail("renaming back does not give the original text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Tree tree = parse(text);
  const Names names(tree);
  const auto& occurrences = names.occurrences();
  const auto& declarations = names.declarations();
  for (std::size_t i = 0; i < occurrences.size(); ++i) {
    const Occurrence& occurrence = occurrences[i];
    if (occurrence.declaration >= declarations.size()) fail("an occurrence of no declaration");
    if (i > 0 && occurrences[i - 1].name.end > occurrence.name.begin) fail("occurrences out of document order");
    if (names.at(occurrence.name.begin) != occurrence.declaration) fail("at() misses an occurrence");
    const std::vector<Occurrence> all = names.occurrences_of(occurrence.declaration);
    const bool listed = std::any_of(all.begin(), all.end(), [&](const Occurrence& o) {
      return o.name == occurrence.name && o.is_declaration == occurrence.is_declaration;
    });
    if (!listed) fail("an occurrence missing from its declaration's occurrences");
    if (occurrence.is_declaration && !(declarations[occurrence.declaration].name == occurrence.name)) {
      fail("a declaring occurrence away from its declaration's name");
    }
  }
  std::uint32_t previous = 0;
  for (const Finding& finding : check(tree, names)) {
    if (finding.span.begin < previous || finding.span.begin > finding.span.end || finding.span.end > size) {
      fail("a finding out of order or outside the text");
    }
    if (finding.message.empty()) fail("a finding that says nothing");
    previous = finding.span.begin;
  }
  // Renames re-parse the text: a few declarations spread over it keep an input linear.
  const std::size_t step = declarations.size() / 4 + 1;
  for (std::size_t d = 0; d < declarations.size(); d += step) {
    const auto declaration = static_cast<std::uint32_t>(d);
    check_round_trip(names, declaration, "fuzz_renamed");
    const Span other = declarations[(d + 1) % declarations.size()].name;
    check_round_trip(names, declaration, tree.span_text(other));
    (void)names.visible_at(declarations[d].name.end);
  }
  return 0;
}
