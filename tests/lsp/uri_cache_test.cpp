// The URIs of parameters are normalised through a small table of recent ones: whatever the order in
// which texts come, each gets what normalising it afresh gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/decode.h"
#include "support/url.h"

namespace tarnu::lsp {
namespace {

TEST(NormalizedUri, RecentTextsGiveWhatNormalisingAfreshGives) {
  std::vector<std::string> texts = {"file:///a.simf", "FILE:///a.simf",          "file:///a/../b.simf", "not a url", "",
                                    "file:///%7e",    "http://EXAMPLE.com:80/x", "file:///a.simf#f"};
  for (int i = 0; i < 12; ++i) texts.push_back("file:///w/" + std::to_string(i) + ".simf");
  texts.push_back(std::string(5000, 'a'));
  texts.push_back("file:///" + std::string(5000, 'a'));
  // Forwards, backwards and in strides, so that texts meet both a table that holds them and one that
  // has dropped them.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::size_t at = round == 0 ? i : round == 1 ? texts.size() - 1 - i : (i * 7) % texts.size();
      const std::string& text = texts[at];
      EXPECT_EQ(normalized_uri(text), support::normalize_url(text)) << text.substr(0, 40);
      EXPECT_EQ(normalized_uri(text), support::normalize_url(text)) << text.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace tarnu::lsp
