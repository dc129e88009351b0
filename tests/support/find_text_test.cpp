// The sixteen-at-a-time search against std::string_view::find, on texts over a small alphabet so that
// first and last bytes match often without the whole needle matching, at every starting offset.
#include "support/find_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarnu::support {
namespace {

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
      ASSERT_EQ(find_text(haystack, needle, from), std::string_view(haystack).find(needle, from))
          << testing::PrintToString(haystack) << " " << testing::PrintToString(needle) << " from " << from;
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
      ASSERT_EQ(find_nth(text, '\n', count), expected) << testing::PrintToString(text) << " count " << count;
    }
  }
}

}  // namespace
}  // namespace tarnu::support
