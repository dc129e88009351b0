// The completion catalogue: its size, the pattern of its width groups, and texts that go on the wire unescaped.
// Its entries word for word are the golden list tests/cases/completion.json, which the protocol cases check
// against what the server writes.

#include "docs/completion_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

using tarnu::docs::completion_catalogue;
using tarnu::docs::CompletionEntry;

struct Row {
  std::string label;
  std::string detail;
};

void expect_entries(std::size_t first, std::initializer_list<Row> rows) {
  const auto catalogue = completion_catalogue();
  std::size_t number = first;
  for (const auto& row : rows) {
    SCOPED_TRACE("entry " + std::to_string(number));
    ASSERT_LE(number, catalogue.size());
    EXPECT_EQ(catalogue[number - 1].label, row.label);
    EXPECT_EQ(catalogue[number - 1].detail, row.detail);
    ++number;
  }
}

TEST(CompletionCatalogue, HasSeventyThreeEntriesInOneTable) {
  const auto catalogue = completion_catalogue();
  ASSERT_EQ(catalogue.size(), 73u);
  EXPECT_EQ(catalogue.data(), completion_catalogue().data()) << "one constant table, not rebuilt per call";
}

TEST(CompletionCatalogue, LabelsAreUniqueAndTextsNeedNoJsonEscape) {
  std::set<std::string_view> labels;
  for (const CompletionEntry& entry : completion_catalogue()) {
    SCOPED_TRACE(std::string(entry.label));
    EXPECT_TRUE(labels.insert(entry.label).second) << "duplicate label";
    EXPECT_FALSE(entry.label.empty());
    EXPECT_FALSE(entry.detail.empty());
    for (std::string_view text : {entry.label, entry.detail}) {
      EXPECT_TRUE(std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }))
          << "printable ASCII without quote or backslash: " << text;
      EXPECT_EQ(text, std::string(text).c_str()) << "no embedded NUL";
    }
  }
}

// Four groups repeat one pattern over the widths 256 down to 8 bits.
TEST(CompletionCatalogue, WidthGroupsRunFromWidestToNarrowest) {
  const struct {
    std::size_t first;
    std::string label;  // "{}" stands for the width
    std::string detail;
  } groups[] = {
      {12, "u{}", "{}-bit unsigned integer type"},
      {29, "jet::eq_{}", "Compare two {}-bit values for equality"},
      {41, "jet::add_{}", "Add two {}-bit values"},
      {47, "jet::subtract_{}", "Subtract two {}-bit values"},
  };
  const auto fill = [](std::string pattern, int width) {
    return pattern.replace(pattern.find("{}"), 2, std::to_string(width));
  };
  for (const auto& group : groups) {
    std::size_t number = group.first;
    for (int width : {256, 128, 64, 32, 16, 8}) {
      expect_entries(number++, {{fill(group.label, width), fill(group.detail, width)}});
    }
  }
}

}  // namespace
