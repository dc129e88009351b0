// The string reader of the JSON reader against the byte loop it replaces, on literals made to land every
// kind of byte at every place of a sixteen-byte and of a sixty-four-byte block, with the input ending before,
// at and after the point where the wider blocks are no longer read, across the chunks that long contents are
// decoded in, and on what the two must refuse alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "jsonrpc/json_reader_strings.h"

namespace tarnu::jsonrpc {
namespace {

struct Read {
  std::optional<std::size_t> consumed;  // nothing when refused
  std::string contents;
};

template <auto Reader> Read read(const std::string& input) {
  std::string out;
  const char* after = Reader(input.data(), input.data() + input.size(), out);
  if (!after) return {};
  return {static_cast<std::size_t>(after - input.data()), out};
}

void expect_same(const std::string& input) {
  const Read reference = read<read_string_contents_bytewise>(input);
  const Read fast = read<read_string_contents>(input);
  EXPECT_EQ(fast.consumed, reference.consumed) << testing::PrintToString(input);
  if (fast.consumed) {
    EXPECT_EQ(fast.contents, reference.contents) << testing::PrintToString(input);
  }
}

// Contents are decoded in chunks of 16 KiB: the same input behind a chunk of plain bytes.
constexpr std::size_t kLongLead = 16 * 1024;

void expect_same_when_long(const std::string& input) {
  const std::string long_input = std::string(kLongLead, 'a') + input;
  const Read reference = read<read_string_contents_bytewise>(long_input);
  const Read fast = read<read_string_contents>(long_input);
  EXPECT_EQ(fast.consumed, reference.consumed) << "after a long lead: " << testing::PrintToString(input);
  if (fast.consumed && reference.consumed) {
    EXPECT_TRUE(fast.contents == reference.contents) << "after a long lead: " << testing::PrintToString(input);
  }
}

TEST(StringContents, AgreesWithTheByteLoopWhereverTheSpecialByteFalls) {
  // clang-format off
  const std::vector<std::string> specials = {
      "\"",            "\\\"",         "\\\\",     "\\/",          "\\n",           "\\u00e9",
      "\\ud83d\\ude00", "\\ud83d\"",    "\\u12\"",  "\\x",          "\\",            std::string(1, '\0'),
      "\x1f",          "\x7f",         "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3",
      "\xc0\xaf",      "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\x80",         "\\\xc3\xa9",
      "\xe2\x82",      " \x21\x23\x5b\x5d ",
  };
  // clang-format on
  for (const auto& special : specials) {
    for (std::size_t before = 0; before <= 140; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9, 15, 16, 17, 62, 63, 64, 65, 130}) {
        const std::string body = std::string(before, 'a') + special + std::string(after, 'b');
        expect_same(body);         // unterminated unless the special byte closes it
        expect_same(body + "\"");  // terminated
        expect_same(body + "\"tail");
        if (before <= 17 && after <= 9) expect_same_when_long(body + "\"tail");
      }
    }
  }
}

TEST(StringContents, AgreesWithTheByteLoopWhenEscapesCrowdABlock) {
  // Several escapes in one block, escapes that straddle two blocks, and runs that end a byte before or
  // after a block does, for blocks of sixteen and of sixty-four bytes.
  const std::vector<std::string> units = {"\\n",
                                          "x\\n",
                                          "ab\\t",
                                          "\\\\\\\"",
                                          "\\u00e9z",
                                          "\\ud83d\\ude00",
                                          "\xc3\xa9\\n",
                                          std::string(15, 'c') + "\\/",
                                          std::string(17, 'd') + "\\r",
                                          "\\\"",
                                          std::string(62, 'e') + "\\\\"};
  for (const auto& unit : units) {
    for (std::size_t lead = 0; lead < 64; ++lead) {
      std::string body(lead, 'a');
      for (int i = 0; i < 24; ++i) body += unit;
      expect_same(body + "\"");
      expect_same(body + "\\x\"");  // a bad escape after the crowd
      expect_same_when_long(body + "\"");
      expect_same_when_long(body + "\\x\"");
    }
  }
}

TEST(StringContents, AgreesWithTheByteLoopOnRunsOfBackslashes) {
  // In a run, every other backslash begins an escape: runs of each length, ending on each kind of byte,
  // at every place of a block and across the end of one, among plain lines as a document has them.
  for (std::size_t run = 1; run <= 9; ++run) {
    for (const std::string ending : {"n", "\"", "x", "u0041", "\xc3\xa9", "/", "\x01"}) {
      for (std::size_t lead = 0; lead < 70; ++lead) {
        std::string body(lead, 'a');
        for (int i = 0; i < 12; ++i) body += std::string(run, '\\') + ending + "let x = 1;\\n";
        expect_same(body + std::string(140, 'z') + "\"");
      }
    }
  }
}

TEST(StringContents, AgreesWithTheByteLoopAcrossTheLengthWhereTheReaderChangesPace) {
  // Contents of one chunk are decoded in one pass, longer ones in several: escapes, characters and
  // faults placed on and around that length.
  constexpr std::size_t kSwitch = kLongLead;
  for (const std::string unit : {"\\n", "\\ud83d\\ude00", "\xe2\x82\xac", "\\u12", "\xc3", "\x01"}) {
    for (std::size_t lead = kSwitch - 20; lead <= kSwitch + 20; ++lead) {
      const std::string body = std::string(lead, 'a') + unit + "tail";
      expect_same(body + "\"");
      expect_same(body);
    }
  }
}

TEST(StringContents, ReadsAndRefusesWhatTheGrammarSays) {
  struct Case {
    std::string input;
    std::optional<std::string> contents;
  } cases[] = {
      {"\"", ""},
      {"plain text of some length\"", "plain text of some length"},
      {R"(a\"b\\c\/d\b\f\n\r\te")", "a\"b\\c/d\b\f\n\r\te"},
      {R"(\u0041\u00e9\u20AC\ud83d\ude00")", "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc3\xa9\"", "\xc3\xa9"},
      {"no end", std::nullopt},
      {"tab\there\"", std::nullopt},
      {R"(\udc00")", std::nullopt},
      {R"(\ud800\u0041")", std::nullopt},
      {"\xc3\"", std::nullopt},
      {"\\", std::nullopt},
  };
  for (const auto& c : cases) {
    const Read fast = read<read_string_contents>(c.input);
    EXPECT_EQ(fast.consumed.has_value(), c.contents.has_value()) << c.input;
    if (c.contents && fast.consumed) {
      EXPECT_EQ(fast.contents, *c.contents);
    }
    expect_same(c.input);
    expect_same_when_long(c.input);
  }
}

TEST(StringContents, ALargeTextIsCopiedIntoRoomOfItsOwnSize) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "line\\n";
  input += '"';
  std::string out;
  ASSERT_NE(read_string_contents(input.data(), input.data() + input.size(), out), nullptr);
  EXPECT_EQ(out.size(), 500000u);
  EXPECT_LE(out.capacity(), input.size());  // sized once for the literal, never grown past it
}

}  // namespace
}  // namespace tarnu::jsonrpc
