// Result texts encoded without a JSON value against the value tree of the same result, written by
// write_json: the same bytes for every hover and list of items, and constant results encoded once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonrpc/json_text.h"
#include "lsp/results.h"

namespace tarnu::lsp {
namespace {

// Builds the expected text through the JSON value tree. An empty hover becomes the literal null,
// and an owned string or a StaticText is first copied into a std::string, so both forms must
// encode the same.
std::string reference_text(const std::optional<Hover>& hover) {
  if (!hover) return "null";
  const auto& value = hover->contents.value;
  const std::string text = std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                                      : std::string(std::get<StaticText>(value).text);
  return jsonrpc::to_json_text({{"contents", {{"kind", hover->contents.kind}, {"value", text}}}});
}

// Each item becomes an object with a label, plus a detail only when the optional holds one: {"",
// ""} writes "detail":"", while std::nullopt leaves the key out.
std::string reference_text(const std::vector<CompletionItem>& items) {
  jsonrpc::json array = jsonrpc::json::array();
  for (const auto& item : items) {
    jsonrpc::json object = {{"label", item.label}};
    if (item.detail) object["detail"] = *item.detail;
    array.push_back(std::move(object));
  }
  return jsonrpc::to_json_text(array);
}

TEST(ResultText, HoverIsWhatTheJsonValueWrites) {
  // Quote, backslash, tab and the 0x01 control byte all need escaping, beside multi-byte UTF-8 and
  // a closing script tag, so any escaping difference shows as differing bytes.
  static constexpr std::string_view page = "# `u8`\n\n\"quoted\" \\ tab\t \x01 \xc3\xa9 \xf0\x9f\x98\x80 </script>";
  const std::vector<std::optional<Hover>> hovers = {
      std::nullopt,
      Hover{{"markdown", std::string()}},
      Hover{{"markdown", std::string(page)}},
      Hover{{"markdown", StaticText{page}}},
      Hover{{"plaintext", StaticText{page}}},
      Hover{{"k\"ind\n", std::string("\x1f\x7f")}},
      Hover{{"markdown", std::string(100000, 'x') + "\n"}},
  };
  for (const auto& hover : hovers) {
    auto expected = reference_text(hover);
    // result_text takes the hover as an rvalue, so each round moves from a copy and leaves the
    // const element intact.
    auto copy = hover;
    // Only the first 80 characters are printed on failure, since one case is 100001 bytes long.
    EXPECT_EQ(result_text(std::move(copy)).joined(), expected) << expected.substr(0, 80);
  }
}

TEST(ResultText, HoverOnAConstantPageIsEncodedOnceForEachKind) {
  static constexpr std::string_view page = "# `fn`\n\nA function.\n";
  static constexpr std::string_view other = "# `let`\n\nA binding.\n";
  auto first = result_text(Hover{{"markdown", StaticText{page}}});
  auto again = result_text(Hover{{"markdown", StaticText{page}}});
  // Equal data() pointers show that the second call gave back the buffer made by the first, not a
  // new equal one.
  EXPECT_EQ(first.whole()->data(), again.whole()->data());
  // Another page, or the same page as another kind, is another text.
  auto other_page = result_text(Hover{{"markdown", StaticText{other}}});
  auto other_kind = result_text(Hover{{"plaintext", StaticText{page}}});
  EXPECT_EQ(other_page.joined(), reference_text(Hover{{"markdown", std::string(other)}}));
  EXPECT_EQ(other_kind.joined(), reference_text(Hover{{"plaintext", std::string(page)}}));
  // A prefix of a page starts at the same address and must not be taken for it.
  auto prefix = result_text(Hover{{"markdown", StaticText{page.substr(0, 6)}}});
  // page.substr(0, 6) is "# `fn`". It shares the page's start address but is 6 bytes long, so a
  // cache keyed on the address alone would give the whole page's text.
  EXPECT_EQ(prefix.joined(), reference_text(Hover{{"markdown", std::string(page.substr(0, 6))}}));
}

TEST(ResultText, TextThatIsNotUtf8FailsAsTheJsonValueDoes) {
  // Both the owned and the constant path must raise the error; the constant path may not hold it
  // back.
  for (bool constant : {false, true}) {
    static constexpr std::string_view bad = "a\xff";
    Hover hover = constant ? Hover{{"markdown", StaticText{bad}}} : Hover{{"markdown", std::string(bad)}};
    EXPECT_THROW(reference_text(hover), jsonrpc::JsonWriteError);
    // The hover is moved only after the reference has read it.
    EXPECT_THROW(result_text(std::move(hover)), jsonrpc::JsonWriteError);
  }
}

TEST(ResultText, CompletionItemsAreWhatTheJsonValueWritesAndAreEncodedOncePerList) {
  const std::vector<std::vector<CompletionItem>> lists = {
      {},
      {{"fn", "function keyword"}},
      {{"a\"b", std::nullopt}, {"", ""}, {"\xc3\xa9", "tab\there"}},
  };
  for (const auto& list : lists) {
    // The shared pointer is the list's identity: passing the same pointer again must give the same
    // buffer.
    auto items = std::make_shared<const std::vector<CompletionItem>>(list);
    auto expected = reference_text(list);
    auto first = result_text(items);
    EXPECT_EQ(first.joined(), expected);
    EXPECT_EQ(result_text(items).whole()->data(), first.whole()->data());
    // An equal list made apart is encoded for itself, and gives the same text.
    EXPECT_EQ(result_text(std::make_shared<const std::vector<CompletionItem>>(list)).joined(), expected);
  }
  // A default CompletionItems must encode as an empty array, like the empty list above.
  EXPECT_EQ(result_text(CompletionItems{}).joined(), "[]");
}

TEST(ResultText, ReplyCarriesTheTextAsTheResultMember) {
  // The ids cover null, a negative integer, and a string whose quote must be escaped.
  const jsonrpc::Id ids[] = {{nullptr}, {std::int64_t{-7}}, {std::string("a\"b")}};
  for (const auto& id : ids) {
    jsonrpc::json value = {{"contents", {{"kind", "markdown"}, {"value", "x"}}}};
    EXPECT_EQ(jsonrpc::encode_reply({id, jsonrpc::ResultText(jsonrpc::to_json_text(value))}),
              jsonrpc::encode_result(id, value));
    EXPECT_EQ(jsonrpc::encode_reply({id, jsonrpc::ResultText::constant("[1,2]")}),
              jsonrpc::encode_result(id, jsonrpc::json{1, 2}));
    // Joined, the three fragments read "[1,2]", so the reply must join them in order with nothing
    // added between them.
    const jsonrpc::ResultText::Pieces pieces{{"[1", ",", "2]"}, nullptr};
    EXPECT_EQ(jsonrpc::encode_reply({id, jsonrpc::ResultText(pieces)}),
              jsonrpc::encode_result(id, jsonrpc::json{1, 2}));
  }
}

}  // namespace
}  // namespace tarnu::lsp
