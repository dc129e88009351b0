// The params of hover, completion and cancellation read straight from their text against the tree's decoder:
// the same values, the same error texts, and no value read directly that the tree would refuse.
#include <gtest/gtest.h>

#include <string>

#include "kit/decoded.h"
#include "lsp/decode.h"
#include "lsp/structures.h"

namespace tarnu::lsp {
namespace {

const std::string uri = R"("textDocument":{"uri":"file:///w/a.simf"})";
const std::string position = R"("position":{"line":3,"character":4})";

std::string params(const std::string& members) { return "{" + members + "}"; }

// Texts on which the direct reader could part from the tree: numbers at and past the edges of their range or
// written as JSON allows other than as digits, members missing, null, repeated, escaped or unknown, URIs that
// do not parse or are escaped, tokens and contexts of each kind, whitespace everywhere.
const std::string tricky_params[] = {
    params(uri + "," + position),
    params(position + "," + uri),
    " {\n\t\"textDocument\" : { \"uri\" : \"file:///w/a.simf\" } ,\r\n \"position\" : { \"line\" : 3 , \"character\" : "
    "4 } } ",
    // numbers
    params(uri + R"(,"position":{"line":0,"character":4294967295})"),
    params(uri + R"(,"position":{"line":4294967296,"character":0})"),
    params(uri + R"(,"position":{"line":-1,"character":0})"),
    params(uri + R"(,"position":{"line":-0,"character":0})"),
    params(uri + R"(,"position":{"line":1e2,"character":0})"),
    params(uri + R"(,"position":{"line":1.0,"character":0})"),
    params(uri + R"(,"position":{"line":100000000000000000000,"character":0})"),
    params(uri + R"(,"position":{"line":"1","character":0})"),
    params(uri + R"(,"position":{"line":null,"character":0})"),
    params(uri + R"(,"position":{"line":true,"character":0})"),
    // members missing, null, repeated, escaped, unknown
    params(uri),
    params(position),
    params(""),
    params(uri + R"(,"position":{"line":1})"),
    params(uri + R"(,"position":null)"),
    params(R"("textDocument":null,)" + position),
    params(R"("textDocument":{},)" + position),
    params(R"("textDocument":"file:///w/a.simf",)" + position),
    params(uri + "," + uri + "," + position),
    params(uri + "," + position + R"(,"position":{"line":7,"character":8})"),
    params(uri + R"(,"position":{"line":1,"line":2,"character":0})"),
    params(R"("textDocument":{"uri":"file:///w/a.simf","uri":"file:///w/b.simf"},)" + position),
    params(uri + R"(,"\u0070osition":{"line":1,"character":2})"),
    params(uri + R"(,"position":{"line":1,"character":2,"\u006cine":5})"),
    params(uri + "," + position + R"(,"extra":{"a":[1,{"b":"}"}],"c":"\"]"},"more":[[]],"x":-1.5e3,"y":null)"),
    params(R"("textDocument":{"uri":"file:///w/a.simf","version":3,"languageId":"x"},)" + position),
    params(uri + R"(,"position":{"character":2,"line":1,"extra":[{}]})"),
    // URIs
    params(R"("textDocument":{"uri":"not a url"},)" + position),
    params(R"("textDocument":{"uri":""},)" + position),
    params(R"("textDocument":{"uri":"FILE:///w/../a.simf"},)" + position),
    params(R"("textDocument":{"uri":"file:\/\/\/w\/a.simf"},)" + position),
    params(R"("textDocument":{"uri":"file:///w/\u00e9.simf"},)" + position),
    params(R"("textDocument":{"uri":"file:///w/é a.simf"},)" + position),
    params(R"("textDocument":{"uri":7},)" + position),
    // progress tokens
    params(uri + "," + position + R"(,"workDoneToken":null)"),
    params(uri + "," + position + R"(,"workDoneToken":"t")"),
    params(uri + "," + position + R"(,"workDoneToken":-2147483648)"),
    params(uri + "," + position + R"(,"workDoneToken":2147483647)"),
    params(uri + "," + position + R"(,"workDoneToken":2147483648)"),
    params(uri + "," + position + R"(,"workDoneToken":-2147483649)"),
    params(uri + "," + position + R"(,"workDoneToken":1.5)"),
    params(uri + "," + position + R"(,"workDoneToken":{})"),
    params(uri + "," + position + R"(,"partialResultToken":"p")"),
    params(uri + "," + position + R"(,"partialResultToken":[])"),
    // completion contexts
    params(uri + "," + position + R"(,"context":null)"),
    params(uri + "," + position + R"(,"context":{"triggerKind":1})"),
    params(uri + "," + position + R"(,"context":{"triggerKind":2,"triggerCharacter":"."})"),
    params(uri + "," + position + R"(,"context":{"triggerKind":2,"triggerCharacter":null})"),
    params(uri + "," + position + R"(,"context":{"triggerKind":2,"triggerCharacter":1})"),
    params(uri + "," + position + R"(,"context":{"triggerCharacter":"."})"),
    params(uri + "," + position + R"(,"context":{"triggerKind":-1})"),
    params(uri + "," + position + R"(,"context":[])"),
    params(uri + "," + position + R"(,"context":{"triggerKind":1},"context":{"triggerKind":2})"),
    // cancellation
    R"({"id":1})",
    R"({"id":"a"})",
    R"({"id":-0})",
    R"({"id":null})",
    R"({"id":2147483648})",
    R"({"id":1,"id":"a"})",
    R"({"id":1,"other":[1]})",
    R"({})",
    // other kinds of value
    "[]",
    "[1,2]",
    "null",
    "3",
    R"("s")",
};

TEST(DecodeDirect, GivesWhatTheTreeGives) {
  for (const auto& text : tricky_params) EXPECT_EQ(kit::direct_params_mismatch(text), std::nullopt) << text;
}

// What editors send is read directly, else the reader would save nothing.
TEST(DecodeDirect, TakesWhatEditorsSend) {
  HoverParams hover;
  ASSERT_TRUE(decode_direct(tricky_params[2], hover));
  EXPECT_EQ(hover.textDocument.uri.href, "file:///w/a.simf");
  EXPECT_EQ(hover.position, (Position{3, 4}));

  CompletionParams completion;
  ASSERT_TRUE(decode_direct(
      params(uri + "," + position + R"(,"workDoneToken":-5,"context":{"triggerKind":2,"triggerCharacter":"."})"),
      completion));
  EXPECT_EQ(completion.workDoneToken, (ProgressToken{-5}));
  ASSERT_TRUE(completion.context);
  EXPECT_EQ(completion.context->triggerCharacter, ".");

  CancelParams cancel;
  ASSERT_TRUE(decode_direct(R"({"id":"a"})", cancel));
  EXPECT_EQ(cancel.id, (std::variant<Integer, std::string>{"a"}));
}

}  // namespace
}  // namespace tarnu::lsp
