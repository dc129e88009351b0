// The options a client sends at initialize: read leniently, so that no value of the wrong type turns a
// feature on or fails the handshake.
#include "lsp/client_options.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarnu::lsp {
namespace {

using nlohmann::json;

// A mask with every bit from 0 through the value of Feature::inlayHints set: if that value were 3,
// (1 << 4) - 1 gives 0b1111.
std::uint32_t all_features() { return (1u << (static_cast<unsigned>(Feature::inlayHints) + 1)) - 1; }

TEST(ClientOptionsTest, FeaturesTurnedOnByAllOrByName) {
  // Only the exact string "all" or an array of names turns features on. Other types, other
  // spellings and nested arrays give 0. Repeated names count once, and unknown or non-string
  // elements are skipped.
  const struct {
    const char* params;
    std::uint32_t features;
  } cases[] = {
      {R"({"capabilities":{}})", 0},
      {R"({"initializationOptions":null})", 0},
      {R"({"initializationOptions":{}})", 0},
      {R"({"initializationOptions":["all"]})", 0},
      {R"({"initializationOptions":{"features":"All"}})", 0},
      {R"({"initializationOptions":{"features":5}})", 0},
      {R"({"initializationOptions":{"features":{"symbols":true}}})", 0},
      {R"({"initializationOptions":{"features":["nothing",3,null,["symbols"]]}})", 0},
      {R"({"initializationOptions":{"features":"all"}})", all_features()},
      {R"({"initializationOptions":{"features":["folding","navigation","folding","x"]}})",
       (1u << static_cast<unsigned>(Feature::folding)) | (1u << static_cast<unsigned>(Feature::navigation))},
  };
  for (const auto& c : cases) {
    const auto options = read_client_options(json::parse(c.params));
    EXPECT_EQ(options.features, c.features) << c.params;
    // extended() must be true exactly when at least one feature bit is on.
    EXPECT_EQ(options.extended(), c.features != 0) << c.params;
  }
}

// A capability of the wrong type reads as absent rather than failing. A non-array
// positionEncodings falls back to utf16, and ["utf-32","utf-8"] yields utf8. lineFoldingOnly must
// be a real true. A non-object textDocument gives no hierarchical symbols, and diagnostic must be
// an object. Non-string ignored diagnostics are dropped, keeping the others in order.
TEST(ClientOptionsTest, CapabilitiesOfTheWrongTypeAreAbsent) {
  const auto read = [](const char* params) { return read_client_options(json::parse(params)); };
  EXPECT_EQ(read(R"({"capabilities":{"general":{"positionEncodings":["utf-32","utf-8"]}}})").encoding,
            PositionEncoding::utf8);
  EXPECT_EQ(read(R"({"capabilities":{"general":{"positionEncodings":"utf-8"}}})").encoding, PositionEncoding::utf16);
  EXPECT_EQ(read(R"({"capabilities":{"general":{"positionEncodings":["utf-16"]}}})").encoding, PositionEncoding::utf16);
  EXPECT_TRUE(read(R"({"capabilities":{"textDocument":{"foldingRange":{"lineFoldingOnly":true}}}})").line_folding_only);
  EXPECT_FALSE(read(R"({"capabilities":{"textDocument":{"foldingRange":{"lineFoldingOnly":1}}}})").line_folding_only);
  EXPECT_FALSE(read(R"({"capabilities":{"textDocument":[]}})").hierarchical_symbols);
  EXPECT_TRUE(read(R"({"capabilities":{"textDocument":{"diagnostic":{}}}})").pull_diagnostics);
  EXPECT_FALSE(read(R"({"capabilities":{"textDocument":{"diagnostic":true}}})").pull_diagnostics);
  EXPECT_EQ(read(R"({"initializationOptions":{"ignoredDiagnostics":["unused",4,"syntax"]}})").ignored_diagnostics,
            (std::vector<std::string>{"unused", "syntax"}));
}

}  // namespace
}  // namespace tarnu::lsp
