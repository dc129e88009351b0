// Results written as text straight from their structures are byte for byte what the JSON writer gives for
// the value tree the same descriptions build.
#include "lsp/encode.h"

#include <gtest/gtest.h>

#include "jsonrpc/json_text.h"
#include "lsp/result_structures.h"

namespace tarnu::lsp {
namespace {

template <class T> void expect_same_text(const T& value) {
  std::string text;
  // write_text appends to text, so it starts empty; the expected bytes come from the tree built by
  // encode and written by jsonrpc's text writer.
  write_text(text, value);
  EXPECT_EQ(text, jsonrpc::to_json_text(encode<nlohmann::json>(value)));
}

TEST(EncodeTest, TextWriterMatchesTheTreeWriter) {
  // 4000000000 is above the signed 32-bit range, so it checks that both writers give an unsigned
  // character as the same digits.
  const Range range{{1, 2}, {3, 4000000000u}};
  // Quotes and a non-ASCII letter exercise string escaping; the parent's empty detail and repeated
  // children cover empty strings and nested arrays.
  DocumentSymbol child{.name = "SIG \"quoted\" é", .kind = 14, .range = range, .selectionRange = range};
  DocumentSymbol parent{.name = "witness",
                        .detail = "",
                        .kind = 2,
                        .range = range,
                        .selectionRange = range,
                        .children = std::vector<DocumentSymbol>{child, child}};
  expect_same_text(parent);
  expect_same_text(std::optional<DocumentSymbol>());
  expect_same_text(std::vector<DocumentSymbol>{});
  expect_same_text(SemanticTokens{.data = {0, 1, 4294967295u, 7}});
  expect_same_text(SemanticTokens{.resultId = "r", .data = {}});

  WorkspaceEdit edit;
  edit.changes.emplace();
  edit.changes->entries.emplace_back(DocumentUri{"file:///b.simf"}, std::vector<TextEdit>{{range, "x"}});
  // b comes before a, so both writers must agree on the order of the entries.
  edit.changes->entries.emplace_back(DocumentUri{"file:///a.simf"}, std::vector<TextEdit>{{range, "\n\t"}});
  expect_same_text(edit);

  Diagnostic diagnostic{.range = range,
                        .severity = 4,
                        .code = std::string("unused"),
                        .source = "tarnu",
                        .message = "m",
                        .tags = std::vector<DiagnosticTag>{1}};
  expect_same_text(diagnostic);
  // code switches to its integer alternative, so both branches of the union are written.
  diagnostic.code = Integer{-3};
  expect_same_text(diagnostic);
}

}  // namespace
}  // namespace tarnu::lsp
