// Decoding message bodies and writing message texts.
#include <string>

#include <gtest/gtest.h>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/json_reader_strings.h"
#include "jsonrpc/json_text.h"
#include "jsonrpc/message.h"
#include "kit/decoded.h"

namespace tarnu::jsonrpc {
namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A request keeps its method, its string id and a present null params, and the unknown member
// "extra" does not make it fail.
TEST(DecodeMessage, ClassifiesRequestsNotificationsAndResponses) {
  auto request = decode_message(R"({"jsonrpc":"2.0","id":"a","method":"m","params":null,"extra":1})");
  ASSERT_TRUE(std::holds_alternative<Call>(request));
  const auto& call = std::get<Call>(request);
  EXPECT_EQ(call.method, "m");
  EXPECT_EQ(call.id, Id{std::string("a")});
  ASSERT_TRUE(call.params.has_value());  // a present null is present
  EXPECT_TRUE(call.params->is_null());

  // A body holding only the version still decodes as a call: its method is empty and it has no id,
  // so it is a notification.
  auto notification = decode_message(R"({"jsonrpc":"2.0"})");
  ASSERT_TRUE(std::holds_alternative<Call>(notification));
  EXPECT_EQ(std::get<Call>(notification).method, "");
  EXPECT_FALSE(std::get<Call>(notification).id.has_value());

  // An id with a result member is a response even when the result is null, and so is an id with an
  // error object.
  EXPECT_TRUE(std::holds_alternative<Response>(decode_message(R"({"jsonrpc":"2.0","id":3,"result":null})")));
  EXPECT_TRUE(
      std::holds_alternative<Response>(decode_message(R"({"jsonrpc":"2.0","id":3,"error":{"code":1,"message":"x"}})")));
  // An error member that is not an error object is not a response; the id makes it a request.
  auto odd = decode_message(R"({"jsonrpc":"2.0","id":3,"error":"x"})");
  ASSERT_TRUE(std::holds_alternative<Call>(odd));
  EXPECT_EQ(std::get<Call>(odd).id, Id{std::int64_t{3}});
}

// Ids keep the kind they were read as. INT64_MIN is read as an integer, not a float, and a null id
// is an Id holding nullptr rather than a missing one.
TEST(DecodeMessage, IdsKeepTheirKind) {
  EXPECT_EQ(std::get<Call>(decode_message(R"({"jsonrpc":"2.0","id":-9223372036854775808})")).id,
            Id{std::int64_t{INT64_MIN}});
  EXPECT_EQ(std::get<Call>(decode_message(R"({"jsonrpc":"2.0","id":null})")).id, Id{nullptr});
  // The integer 1 and the string "1" are different ids. IdHash must also tell 0 from the empty
  // string, so its hash depends on the kind and not only on the text.
  EXPECT_NE(Id{std::int64_t{1}}, Id{std::string("1")});
  EXPECT_NE(IdHash{}(Id{std::int64_t{0}}), IdHash{}(Id{std::string("")}));
}

// A depth of 100000 arrays is read without overflowing the stack, and it is not refused. The
// params written back are the same 200000 brackets.
TEST(DecodeMessage, DeeplyNestedInputNeitherOverflowsNorIsRefused) {
  std::string body = R"({"jsonrpc":"2.0","id":1,"method":"shutdown","params":)" + nested_arrays(100000) + "}";
  auto decoded = decode_message(body);
  ASSERT_TRUE(std::holds_alternative<Call>(decoded));
  EXPECT_EQ(std::get<Call>(decoded).params->compact_text(), nested_arrays(100000));

  // 200000 opening brackets that are never closed are a parse error (codes::parse_error), not a
  // crash.
  auto unbalanced = decode_message(std::string(200000, '['));
  ASSERT_TRUE(std::holds_alternative<Error>(unbalanced));
  EXPECT_EQ(std::get<Error>(unbalanced).code, codes::parse_error);
}

// Only the quote, the backslash and the control characters below 0x20 are escaped. '/', 0x7f and
// UTF-8 such as é and ✓ are written raw. Members come sorted, "a" before "z", and 1.0 stays "1.0"
// rather than becoming 1.
TEST(JsonText, EscapesOnlyWhatJsonRequires) {
  json value = {{"z", "\"\\/\b\f\n\r\t\x01\x1f\x7f é ✓"}, {"a", {1, -2, 2.5, 1.0, true, nullptr}}};
  EXPECT_EQ(to_json_text(value), R"({"a":[1,-2,2.5,1.0,true,null],"z":"\"\\/\b\f\n\r\t\u0001\u001f)"
                                 "\x7f"
                                 R"( é ✓"})");
}

// write_json_string must match the library's own dump byte for byte. With `before` from 0 to 39,
// the special byte lands at every offset of a 16-byte block, and the `after` tails of 0, 1, 15,
// 16, 17 and 40 bytes cover tails shorter than, equal to and longer than one block.
TEST(JsonText, EscapesAsTheLibraryDoesWhereverTheByteFalls) {
  // Each byte that needs escaping, and some that do not, at every place of a sixteen-byte block and in the
  // tail after the last whole one, among the Markdown that pages are made of.
  for (const std::string special : {"\"", "\\", "\n", "\x01", "\x1f", " ", "\x7f", "\xc3\xa9", "/"}) {
    for (std::size_t before = 0; before < 40; ++before) {
      for (const std::size_t after : {0, 1, 15, 16, 17, 40}) {
        const std::string text = std::string(before, '#') + special + std::string(after, 'x');
        std::string written;
        write_json_string(written, text);
        EXPECT_EQ(written, json(text).dump()) << testing::PrintToString(text);
      }
    }
  }
}

// A lone 0xff byte, and the three-byte encoding of a surrogate, are refused with JsonWriteError
// rather than written.
TEST(JsonText, RefusesStringsThatAreNotUtf8) {
  EXPECT_THROW(to_json_text(json("\xff")), JsonWriteError);
  EXPECT_THROW(to_json_text(json("\xed\xa0\x80")), JsonWriteError);  // a surrogate
}

// The version comes first, then the result or error, then the id. Object members come sorted, so
// {"b":1,"a":2} is written {"a":2,"b":1}.
TEST(EncodeMessages, MembersComeInTheProtocolsOrder) {
  EXPECT_EQ(encode_result(Id{std::int64_t{4}}, json{{"b", 1}, {"a", 2}}),
            R"({"jsonrpc":"2.0","result":{"a":2,"b":1},"id":4})");
  // errors::parse() is code -32700 with the message "Parse error". A null id is written as null.
  EXPECT_EQ(encode_error(Id{nullptr}, errors::parse()),
            R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})");
  // The error's data follows its code and message.
  EXPECT_EQ(encode_error(Id{std::string("x")}, Error{-32601, "Method not found", json("a/b")}),
            R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found","data":"a/b"},"id":"x"})");
  EXPECT_EQ(encode_notification("window/logMessage", json{{"type", 3}, {"message", "m"}}),
            R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"message":"m","type":3}})");
  // A reply: the result as a value or as text, or the error; a value JSON cannot hold is an InternalError.
  EXPECT_EQ(encode_reply({Id{std::int64_t{4}}, json{{"b", 1}, {"a", 2}}}),
            encode_result(Id{std::int64_t{4}}, json{{"b", 1}, {"a", 2}}));
  // A ResultText is placed into the reply as the text it holds.
  EXPECT_EQ(encode_reply({Id{nullptr}, ResultText::constant(R"({"a":2})")}),
            R"({"jsonrpc":"2.0","result":{"a":2},"id":null})");
  EXPECT_EQ(encode_reply({Id{std::string("x")}, errors::parse()}), encode_error(Id{std::string("x")}, errors::parse()));
  // A result string that is not UTF-8 becomes an error -32603 that carries the writer's message,
  // and the request's id is kept.
  EXPECT_EQ(encode_reply({Id{std::int64_t{1}}, json("\xff")}),
            R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"string is not valid UTF-8"},"id":1})");
}

// Texts on which writing from the text could part from writing the tree read from it: numbers as the reader
// converts them, strings re-escaped, members sorted by their bytes, repeated names, whitespace everywhere.
const std::string tricky_texts[] = {
    "[1.0,1e2,-0,-0.0,0.1,1E+2,2.5e-3,1e400,-1e400,1e-400,123456789012345678901234567890]",
    "[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809,0,-1]",
    R"(["\u0000\u001f\"\\\/\b\f\n\r\t","\u00e9\u20AC\ud83d\ude00","raw é ✓ )"
    "\x7f"
    R"(",""])",
    R"({"b":1,"a":2,"B":3,"\u00e9":4,"e\u0301":5,"":6,"a\u0000":7,"\"":8})",
    R"({"a":1,"a":[2],"b":{"y":1,"x":2,"y":{"z":3,"z":[]}},"a":{"c":[true,false,null]}})",
    " \t\r\n[ \n{ \"k\" : [ 1 , { } , [ ] ] , \"j\" : \"v\" } , [ [ ] ] ] \n",
    R"([{"a":[{"b":[{"c":[]},{"c":{}}]}]},{"a":[]},{}])",
    R"({"]":"[","}":"{",",":":","\\":"\"x"})",
    "true",
    "-0",
    "\"\\ud83d\\ude00\"",
    "[]",
    "{}",
};

// For each tricky text, compact_json on the raw text must give what reading it into a tree and
// writing the tree gives.
TEST(CompactJson, WritesWhatTheTreeReadFromTheTextWrites) {
  std::vector<std::string> texts(std::begin(tricky_texts), std::end(tricky_texts));
  // 100000 nested arrays test that compact_json keeps no stack per level.
  texts.push_back(nested_arrays(100000));
  std::string objects;
  // 20000 nested objects; every odd level also holds "b":0 written before "a". Sorting must then
  // put "a" first at each of those levels, however deep.
  for (int i = 0; i < 20000; ++i) objects += i % 2 ? R"({"b":0,"a":)" : R"({"a":)";
  objects += "[]";
  for (int i = 0; i < 20000; ++i) objects += '}';
  texts.push_back(objects);
  for (const auto& text : texts) {
    auto tree = read_json(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(compact_json(text), to_json_text(tree->value)) << text.substr(0, 200);
  }
}

// Params held as text answer every question as the tree would.
TEST(Params, HeldAsTextAnswerAsTheTree) {
  // Each text is scalar or container, empty or not, with and without spaces, so every predicate is
  // asked of both kinds.
  for (std::string text : {"[]", " [ ] ", "{ }", "[[]]", "{\"a\":{}}", "null", "0", "\"s\"", "[1,2.0]"}) {
    // The reference is built from the parsed tree. `held` is built from the raw text, unparsed.
    Params tree(read_json(text)->value);
    auto held = Params::from_text(text);
    EXPECT_EQ(held.is_null(), tree.is_null()) << text;
    EXPECT_EQ(held.is_array(), tree.is_array()) << text;
    EXPECT_EQ(held.is_object(), tree.is_object()) << text;
    EXPECT_EQ(held.is_empty_container(), tree.is_empty_container()) << text;
    EXPECT_EQ(held.compact_text(), tree.compact_text()) << text;
    EXPECT_EQ(held.tree(), tree.tree()) << text;
  }
}

// The generic decoder holds params nested past a depth as text, and decodes the message otherwise as before.
TEST(DecodeMessage, DeepParamsAreHeldAsText) {
  // The same body is decoded with a depth limit of 1000, so everything is a tree, and with 0, so
  // every container is past the limit.
  for (const auto& params : tricky_texts) {
    std::string body = R"({"jsonrpc":"2.0","id":1,"method":"m","params":)" + params + "}";
    auto whole = decode_message(body, 1000);
    auto held = decode_message(body, 0);
    ASSERT_TRUE(std::holds_alternative<Call>(whole));
    ASSERT_TRUE(std::holds_alternative<Call>(held));
    auto& call = std::get<Call>(held);
    EXPECT_EQ(call.method, "m");
    EXPECT_EQ(call.id, Id{std::int64_t{1}});
    // At depth 0, params are held as text exactly when they contain '[' or '{', which means they
    // are a container. Scalars such as true or -0 stay trees.
    EXPECT_EQ(call.params->held_as_text(), params.find_first_of("[{") != std::string::npos) << params;
    EXPECT_EQ(call.params->compact_text(), std::get<Call>(whole).params->compact_text());
  }
  // With the default limit, 65 nested arrays go to text and 64 stay a tree, so the default lies at
  // 64.
  auto deep = decode_message(R"({"jsonrpc":"2.0","id":1,"method":"m","params":)" + nested_arrays(65) + "}");
  EXPECT_TRUE(std::get<Call>(deep).params->held_as_text());
  auto shallow = decode_message(R"({"jsonrpc":"2.0","id":1,"method":"m","params":)" + nested_arrays(64) + "}");
  EXPECT_FALSE(std::get<Call>(shallow).params->held_as_text());
  // A repeated params member is refused whichever form the first one took.
  auto repeated = decode_message(R"({"jsonrpc":"2.0","id":1,"method":"m","params":[[1]],"params":[[1]]})", 0);
  // The repeated member is an invalid request (codes::invalid_request), not a parse error, because
  // the text itself is valid JSON.
  ASSERT_TRUE(std::holds_alternative<Error>(repeated));
  EXPECT_EQ(std::get<Error>(repeated).code, codes::invalid_request);
}

// Bodies on which keeping params as text could part from reading them into the tree: members repeated,
// escaped or unknown, ids of every kind and of none, params of every kind, whitespace everywhere, text that
// goes wrong after a valid start, strings that are not UTF-8.
const std::string envelope_bodies[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a"},"position":{"line":1,"character":2}}})",
    R"({"id":1,"jsonrpc":"2.0","method":"m","params":{"b":1,"a":2}})",
    R"({"params":[1,2],"method":"m","id":"x","jsonrpc":"2.0"})",
    " \t\r\n{ \"jsonrpc\" : \"2.0\" ,\n\"id\"\t:\r7 , \"method\" : \"m\" , \"params\" : { \"a\" : [ 1 , { } ] } }\r\n ",
    R"({"jsonrpc":"2.0","method":"m"})",
    R"({"jsonrpc":"2.0","id":1})",
    R"({"jsonrpc":"2.0"})",
    R"({})",
    R"([])",
    R"("x")",
    "",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":null})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":3})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":"p"})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":[]})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":{}})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"a":1,"a":2}})",
    // ids
    R"({"jsonrpc":"2.0","id":null,"method":"m"})",
    R"({"jsonrpc":"2.0","id":"","method":"m"})",
    R"({"jsonrpc":"2.0","id":"\u0041\n","method":"m"})",
    R"({"jsonrpc":"2.0","id":0,"method":"m"})",
    R"({"jsonrpc":"2.0","id":-0,"method":"m"})",
    R"({"jsonrpc":"2.0","id":-1,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1.0,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1e2,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1E2,"method":"m"})",
    R"({"jsonrpc":"2.0","id":01,"method":"m"})",
    R"({"jsonrpc":"2.0","id":-,"method":"m"})",
    R"({"jsonrpc":"2.0","id":9223372036854775807,"method":"m"})",
    R"({"jsonrpc":"2.0","id":9223372036854775808,"method":"m"})",
    R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"m"})",
    R"({"jsonrpc":"2.0","id":-9223372036854775809,"method":"m"})",
    R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"m"})",
    R"({"jsonrpc":"2.0","id":true,"method":"m"})",
    R"({"jsonrpc":"2.0","id":nul,"method":"m"})",
    R"({"jsonrpc":"2.0","id":[1],"method":"m"})",
    R"({"jsonrpc":"2.0","id":{},"method":"m"})",
    // responses, and what only looks like one
    R"({"jsonrpc":"2.0","id":1,"result":null})",
    R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"x"}})",
    R"({"jsonrpc":"2.0","id":1,"error":"x","method":"m"})",
    R"({"jsonrpc":"2.0","id":1.5,"result":1})",
    // the version and the method
    R"({"jsonrpc":"2.1","id":1,"method":"m"})",
    R"({"jsonrpc":2.0,"id":1,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1,"method":null})",
    R"({"jsonrpc":"2.0","id":1,"method":7})",
    R"({"jsonrpc":"2\u002e0","id":1,"method":"text\u0044ocument/hover"})",
    R"({"jsonrpc":"2.0","id":1,"method":""})",
    // names repeated, escaped, unknown
    R"({"jsonrpc":"2.0","jsonrpc":"2.0","id":1,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1,"id":2,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","method":"n"})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":[],"params":{}})",
    R"({"jsonrpc":"2.0","id":1,"\u006dethod":"m"})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","\u006dethod":"n"})",
    R"({"\u006asonrpc":"2.0","id":1,"method":"m"})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","extra":{"a":[1,2]}})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","extra":1,"extra":2})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","":0})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","method\u0000":0})",
    // invalid after a valid start
    R"({"jsonrpc":"2.0","id":1,"method":"m"} x)",
    R"({"jsonrpc":"2.0","id":1,"method":"m"}})",
    R"({"jsonrpc":"2.0","id":1,"method":"m",})",
    R"({"jsonrpc":"2.0","id":1,"method":"m")",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"a":})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"a":1}})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":[1,]})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"a":01}})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","extra":[1,]})",
    R"({"jsonrpc":"2.0","id":1,"method":"m","extra":tru})",
    R"({"jsonrpc":"2.0" "id":1})",
    R"({"jsonrpc":"2.0","id":1,"method":"m"}{"jsonrpc":"2.0"})",
    // strings that are not UTF-8, or hold what JSON forbids
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\xff\"}",
    "{\"jsonrpc\":\"2.0\",\"id\":\"\xc3\",\"method\":\"m\"}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\",\"params\":[\"\xed\xa0\x80\"]}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\",\"params\":[\"\\ud800\"]}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\\u0000\"}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\tn\"}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"k\xff\":1}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\x7f\":1}",
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"m\xc3\xa9thod\":1}",
    "{\"jsonrpc\":\"2.0\x7f\",\"id\":1}",
};

// kit::describe writes out the whole decoded result, errors included. Every envelope body must
// decode to the same thing whether params are kept as text (limit 0) or read as a tree (limit
// 1000).
TEST(DecodeMessage, ParamsKeptAsTextDecodeAsTheTree) {
  for (const auto& body : envelope_bodies) {
    EXPECT_EQ(kit::describe(decode_message(body, 0)), kit::describe(decode_message(body, 1000))) << body;
  }
}

}  // namespace
}  // namespace tarnu::jsonrpc
