// Bodies whose long literals were decoded while they arrived against the same bodies read whole, as the
// reader reads them without help: the same message, params held the same way, the same faults. The bytes
// not yet arrived are a control character, which no literal may hold, so that reading ahead of the input
// shows as a difference.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "jsonrpc/json_reader_strings.h"
#include "jsonrpc/json_text.h"
#include "jsonrpc/message.h"

namespace tarnu::jsonrpc {
namespace {

// What the server does with a decoded message, written out so that two can be compared.
std::string describe(const Decoded& decoded) {
  // Appended piece by piece: `"literal" + std::string&&` trips a false -Wrestrict in g++ 12 at -O3.
  std::string text;
  if (const auto* error = std::get_if<Error>(&decoded))
    return text.append("error ").append(std::to_string(error->code));
  if (const auto* response = std::get_if<Response>(&decoded))
    return text.append("response ").append(encode_result(response->id, json()));
  const auto& call = std::get<Call>(decoded);
  text.append("call ").append(call.method);
  if (call.id) text.append(" ").append(encode_result(*call.id, json()));
  if (call.params) {
    // Told by its size and hash: a document's worth of text makes an unreadable failure.
    const std::string params = call.params->compact_text();
    text += (call.params->held_as_text() ? " text " : " tree ") + std::to_string(params.size()) + " " +
            std::to_string(std::hash<std::string>{}(params)) + " " + params.substr(0, 40);
  }
  return text;
}

std::string reference(const std::string& body) {
  std::string input = body;
  ReadOnceInput once(input);
  return describe(decode_message(input));
}

// Arrives in reads of `cut()` bytes, the predecoder looking at each prefix and cutting out what it no longer
// needs, as the connection's reader does. `ahead` is how many literals it decoded ahead of the reader, and
// `left` how many of them the reader did not take.
struct Taken {
  std::size_t ahead = 0;
  std::size_t left = 0;
  bool operator==(const Taken&) const = default;
};

template <class Cut> std::string arriving(const std::string& body, Cut cut, Taken& taken) {
  std::string input(body.size(), '\x01');
  LiteralPredecoder predecoder(body.size(), params_tree_depth);
  std::size_t arrived = 0;  // of the body as sent
  std::size_t removed = 0;  // cut out of `input`
  while (arrived < body.size()) {
    const std::size_t count = std::min(cut(), body.size() - arrived);
    body.copy(input.data() + arrived - removed, count, arrived);
    arrived += count;
    while (auto cut_out = predecoder.advance(std::string_view(input).substr(0, arrived - removed))) {
      input.erase(cut_out->at, cut_out->count);
      removed += cut_out->count;
    }
  }
  taken.ahead = predecoder.waiting();
  ReadOnceInput once(input, &predecoder);
  std::string decoded = describe(decode_message(input));
  taken.left = predecoder.waiting();
  return decoded;
}

std::string lines(std::size_t size, std::string_view line) {
  std::string text;
  while (text.size() < size) text += line;
  return text;
}

std::string open(const std::string& literal) {
  return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.simf",)"
         R"("languageId":"simplicity","version":1,"text":")" +
         literal + R"("}}})";
}

TEST(LiteralPredecoder, GivesWhatReadingTheWholeBodyGives) {
  const std::string escaped = lines(3u << 20, R"(    let total: u256 = jet::add_256(a, b);\n)");
  const std::string mixed =
      lines(700u << 10, "\\u00e9\\ud83d\\ude00 \xe2\x82\xac \\\"q\\\" \\\\ \\t\xf0\x9f\x98\x80\\n");
  const std::string deep = std::string(70, '[') + std::string(70, ']');
  const std::string bad_late = escaped.substr(0, 2600u << 10) + "\xc3(" + escaped.substr(0, 1000);
  // `taken`: the literals decoded ahead, and those of them the reader does not reach and take.
  const struct Case {
    const char* what;
    std::string body;
    Taken taken;
  } cases[] = {
      {"a document of 3 MiB, given back as it is decoded", open(escaped), {1, 0}},
      {"a literal long enough to be decoded ahead, too short to be given back", open(mixed), {1, 0}},
      {"two long literals",
       R"({"jsonrpc":"2.0","method":"m","params":[")" + mixed + R"(",")" + escaped + R"("]})",
       {2, 0}},
      {"a literal given back, then another that the body ends soon after",
       R"({"jsonrpc":"2.0","method":"m","params":[")" + escaped + R"(",")" + mixed + R"("]})",
       {2, 0}},
      {"a literal given back, then another, then a short one",
       R"({"jsonrpc":"2.0","method":"m","params":[")" + escaped + R"(",")" + mixed + R"(",")" + std::string(1000, 's') +
           R"("]})",
       {2, 0}},
      {"a long key, and a long id",
       R"({"jsonrpc":"2.0","id":")" + mixed + R"(","params":{")" + escaped + R"(":1}})",
       {2, 0}},
      {"nesting too deep for a tree after the literal",
       R"({"jsonrpc":"2.0","method":"m","params":{"t":")" + escaped + R"(","x":)" + deep + "}}",
       {1, 0}},
      {"nesting too deep for a tree after a literal too short to be given back, which is then read again",
       R"({"jsonrpc":"2.0","method":"m","params":{"t":")" + escaped.substr(0, 1536u << 10) + R"(","x":)" + deep +
           R"(,"more":")" + std::string(1u << 20, 'm') + R"("}})",
       {1, 0}},
      {"nesting too deep for a tree before the literal, which must then be read as text",
       R"({"jsonrpc":"2.0","method":"m","params":{"x":)" + deep + R"(,"t":")" + escaped + R"("}})",
       {0, 0}},
      {"text that is not UTF-8, after pages were given back", open(bad_late), {1, 0}},
      {"a bad escape at the very end", open(escaped + "\\x"), {1, 0}},
      {"a literal the body ends in", R"({"jsonrpc":"2.0","method":"m","params":[")" + escaped, {1, 0}},
      {"a fault before the literal, which the reader never reaches",
       R"({"jsonrpc":"2.0",,"method":"m","params":[")" + escaped + R"("]})",
       {1, 1}},
      {"a raw control character in a short literal first",
       R"({"jsonrpc":"2.0","method":"m)"
       "\x02"
       R"(","params":[")" +
           escaped + R"("]})",
       {0, 0}},
  };
  std::mt19937 random(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = reference(c.body);
    // Reads of a pipe's size, of odd sizes that cut escapes and characters anywhere, of random sizes, one
    // read of it all, and one of all but its last byte.
    Taken taken;
    EXPECT_EQ(arriving(
                  c.body, [] { return std::size_t{1} << 20; }, taken),
              expected);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(arriving(
                  c.body, [] { return std::size_t{65537}; }, taken),
              expected);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(arriving(
                  c.body, [&] { return std::size_t{1} + random() % 300000; }, taken),
              expected);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(arriving(
                  c.body, [&] { return c.body.size(); }, taken),
              expected);
    EXPECT_EQ(taken, c.taken);
    bool first = true;
    const auto all_but_one = [&] { return std::exchange(first, false) ? c.body.size() - 1 : 1; };
    EXPECT_EQ(arriving(c.body, all_but_one, taken), expected);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST(LiteralPredecoder, ALengthNoMemoryCouldHoldLeavesTheLiteralToTheReader) {
  // A header may announce far more than will ever come: the predecoder must neither fail for it nor reserve
  // room by it.
  const std::string start = R"({"jsonrpc":"2.0","method":"m","params":[")" + lines(1u << 20, "abc\\n");
  LiteralPredecoder predecoder(std::size_t{1} << 62, params_tree_depth);
  EXPECT_FALSE(predecoder.advance(start).has_value());
  EXPECT_EQ(predecoder.waiting(), 0u);
}

}  // namespace
}  // namespace tarnu::jsonrpc
