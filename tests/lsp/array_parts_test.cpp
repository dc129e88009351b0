#include "lsp/array_parts.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnu::lsp {
namespace {

// The plain form of an array in parts: each part's text, its numbers each followed by a comma.
using Model = std::vector<std::string>;

std::string array_of(const Model& model) {
  std::string text;
  for (const auto& part : model) text += part;
  if (!text.empty()) text.pop_back();
  return "[" + text + "]";
}

std::string joined(const auto& written) {
  std::string out;
  for (const auto piece : written.pieces) out += piece;
  return out;
}

// Versions made from the one before by runs of copied and newly written parts, as the kept results are,
// compared with the same runs over plain strings: sharing, copying past the limit on pieces and empty parts.
TEST(ArrayParts, VersionsMadeOfCopiedAndWrittenPartsJoinAsThePlainTextDoes) {
  std::mt19937 random(7);
  ArrayParts parts;
  Model model;
  UInteger next = 0;
  std::size_t most_pieces = 0;
  for (int version = 0; version < 400; ++version) {
    ArrayParts made;
    Model made_model;
    std::size_t at = 0;
    while (at < model.size() || made_model.size() < 3) {
      if (at < model.size() && random() % 3 != 0) {
        const std::size_t end = std::min(model.size(), at + 1 + random() % (1 + model.size() / 4));
        made.copy(parts, at, end);
        made_model.insert(made_model.end(), model.begin() + at, model.begin() + end);
        at = end;
      } else {
        std::vector<UInteger> numbers(random() % 4);
        std::string text;
        for (auto& number : numbers) text += std::to_string(number = next++) + ",";
        made.write(numbers);
        made_model.push_back(text);
        at += random() % 3;  // a few parts left out, as by an edit
      }
    }
    parts = std::move(made);
    model = std::move(made_model);
    ASSERT_EQ(parts.size(), model.size());
    ASSERT_EQ(parts.array(), array_of(model)) << "version " << version;
    ASSERT_LE(parts.pieces(), ArrayParts::kMostPieces + 1);
    most_pieces = std::max(most_pieces, parts.pieces());
  }
  EXPECT_GT(most_pieces, 4u);  // parts were shared, not only copied
  EXPECT_EQ(joined(written_tokens(parts)), "{\"data\":" + array_of(model) + "}");
}

TEST(ArrayParts, EmptyAndAllEmptyPartsMakeAnEmptyArray) {
  ArrayParts none;
  EXPECT_EQ(none.array(), "[]");
  ArrayParts empty;
  empty.write(std::span<const UInteger>());
  empty.write(std::span<const UInteger>());
  ArrayParts again;
  again.copy(empty, 0, 2);
  EXPECT_EQ(again.size(), 2u);
  EXPECT_EQ(again.array(), "[]");
  EXPECT_EQ(joined(written_tokens(again)), "{\"data\":[]}");
}

}  // namespace
}  // namespace tarnu::lsp
