// The block searches against the byte-at-a-time references (std::string_view::find, counting byte by byte),
// in every width the processor can run: on texts over a small alphabet so that first and last bytes match
// often without the whole needle matching, at every starting offset; and the counting of whole chunks on texts
// of several chunks, from empty ones to ones of nothing but the byte counted.
#include "support/find_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tarnu::support {
namespace {

constexpr Blocks kBlockWidths[] = {Blocks::sse2, Blocks::widest};

TEST(FindText, AgreesWithStringFindEverywhere) {
  std::mt19937 random(7);
  const auto text_of = [&](std::size_t length) {
    std::string text(length, 'a');
    for (char& c : text) c = "ab\n\xff"[random() % 4];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string haystack = text_of(random() % 80);
    const std::string needle = round % 10 == 0 ? haystack.substr(haystack.size() / 2) : text_of(random() % 5);
    for (std::size_t from = 0; from <= haystack.size() + 1; ++from) {
      for (const Blocks blocks : kBlockWidths) {
        ASSERT_EQ(find_text(haystack, needle, from, blocks), std::string_view(haystack).find(needle, from))
            << testing::PrintToString(haystack) << " " << testing::PrintToString(needle) << " from " << from;
      }
    }
  }
}

TEST(FindText, FindsAWordAtTheVeryEndOfALongText) {
  const std::string text = std::string(1000, 'f') + "fn f";
  EXPECT_EQ(find_text(text, "fn f"), 1000u);
  EXPECT_EQ(find_text(text, "fn g"), std::string_view::npos);
  EXPECT_EQ(find_text(text, "ff", 999), 999u);
  EXPECT_EQ(find_text(text, "", text.size()), text.size());
}

TEST(FindNth, AgreesWithCountingByteByByte) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 100, 'a');
    for (char& c : text) c = random() % 3 == 0 ? '\n' : 'a';
    std::vector<std::size_t> feeds;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') feeds.push_back(i);
    for (std::size_t count = 0; count <= feeds.size() + 1; ++count) {
      const std::size_t expected = count == 0 || count > feeds.size() ? std::string_view::npos : feeds[count - 1];
      ASSERT_EQ(find_nth(text, '\n', count, Blocks::bytes), expected) << testing::PrintToString(text) << " " << count;
      for (const Blocks blocks : kBlockWidths)
        ASSERT_EQ(find_nth(text, '\n', count, blocks), expected) << testing::PrintToString(text) << " " << count;
    }
  }
}

TEST(FindNth, CountsWholeChunksAsTheByteLoopDoes) {
  std::mt19937 random(13);
  // One in `density` bytes is a line feed: none, few, lines of forty bytes, every byte.
  for (const unsigned density : {0u, 997u, 40u, 3u, 1u}) {
    for (const std::size_t size : {4095u, 4096u, 4097u, 3 * 4096u + 17u, 40000u}) {
      std::string text(size, 'x');
      for (char& c : text)
        if (density != 0 && random() % density == 0) c = '\n';
      const auto total = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      // Counts around the ends of chunks and of the text, and some between.
      std::vector<std::size_t> counts = {1, total, total + 1};
      for (int k = 0; k < 40; ++k) counts.push_back(1 + random() % (total + 1));
      for (const std::size_t count : counts) {
        const std::size_t expected = find_nth(text, '\n', count, Blocks::bytes);
        for (const Blocks blocks : kBlockWidths)
          ASSERT_EQ(find_nth(text, '\n', count, blocks), expected)
              << "size " << size << " density " << density << " count " << count;
      }
    }
  }
}

// Texts of several MiB are searched in two halves at once. Matches are put everywhere the halves could
// meet or the side thread's steps begin, and the answer must be the first match whichever half holds it.
class LongText : public testing::Test {
 protected:
  static constexpr std::size_t kSize = (5 << 20) + 123;
  static std::string text_with(const std::vector<std::size_t>& at, std::string_view what) {
    std::string text(kSize, 'x');
    for (std::size_t i = 0; i < text.size(); i += 61) text[i] = '\n';
    for (const std::size_t position : at)
      std::copy(what.begin(), what.end(), text.begin() + static_cast<std::ptrdiff_t>(position));
    return text;
  }
};

TEST_F(LongText, TextIsFoundWhereverTheHalvesMeet) {
  const std::string_view needle = "fn settle_13070";
  std::vector<std::size_t> positions = {0, kSize - needle.size(), kSize / 3, 2 * kSize / 3};
  for (std::size_t i = kSize / 2 - 40; i < kSize / 2 + 40; i += 3) positions.push_back(i);
  for (std::size_t i = (kSize / 2) + (256 << 10) - 20; i < kSize / 2 + (256 << 10) + 20; i += 5) positions.push_back(i);
  for (const std::size_t position : positions) {
    for (const std::vector<std::size_t>& at : {std::vector{position}, std::vector{position, kSize - needle.size()}}) {
      const std::string text = text_with(at, needle);
      for (const std::size_t from : {std::size_t{0}, position, position + 1}) {
        for (const Blocks blocks : kBlockWidths)
          ASSERT_EQ(find_text(text, needle, from, blocks), std::string_view(text).find(needle, from))
              << "match at " << position << " from " << from;
      }
    }
  }
  const std::string none = text_with({}, needle);
  for (const Blocks blocks : kBlockWidths) EXPECT_EQ(find_text(none, needle, 0, blocks), std::string_view::npos);
}

TEST_F(LongText, NthIsFoundInEitherHalfAndInTheLastBlock) {
  const std::string text = text_with({kSize / 2, kSize / 2 + 1, kSize - 1}, "\n");
  const auto total = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<std::size_t> counts = {1, total / 3, total - 1, total, total + 1};
  const std::size_t before_middle = static_cast<std::size_t>(std::count(text.begin(), text.begin() + kSize / 2, '\n'));
  for (std::size_t count = before_middle - 3; count < before_middle + 4; ++count) counts.push_back(count);
  for (const std::size_t count : counts) {
    const std::size_t expected = find_nth(text, '\n', count, Blocks::bytes);
    for (const Blocks blocks : kBlockWidths)
      ASSERT_EQ(find_nth(text, '\n', count, blocks), expected) << "count " << count;
  }
}

}  // namespace
}  // namespace tarnu::support
