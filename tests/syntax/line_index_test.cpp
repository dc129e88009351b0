// Offsets to positions and back in both encodings: line terminators, multi-byte and invalid characters,
// and clamping of positions that fall inside a character or past a line.
#include "syntax/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnu::syntax {
namespace {

TEST(LineIndexTest, LinesEndAtEachKindOfTerminator) {
  const std::string text = "a\nbc\r\nd\re\r\r\n";
  const LineIndex index(text);
  ASSERT_EQ(index.line_count(), 6u);
  const std::vector<std::pair<std::size_t, std::size_t>> lines = {{0, 1}, {2, 4}, {6, 7}, {8, 9}, {10, 10}, {12, 12}};
  for (std::uint32_t line = 0; line < lines.size(); ++line) {
    EXPECT_EQ(index.line_start(line), lines[line].first) << line;
    EXPECT_EQ(index.line_end(line), lines[line].second) << line;
  }
  EXPECT_EQ(index.line_of(4), 1u);   // the "\r" of "\r\n" belongs to its line
  EXPECT_EQ(index.line_of(5), 1u);   // and so does the "\n"
  EXPECT_EQ(index.line_of(11), 4u);  // "\r\r\n": the second "\r" ends line 4
  EXPECT_EQ(index.line_of(99), 5u);
  EXPECT_EQ(LineIndex("").line_count(), 1u);
}

struct PositionCase {
  std::string text;
  std::size_t offset;
  LineColumn utf8;
  LineColumn utf16;
};

class PositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTest, MapsBothWays) {
  const PositionCase& c = GetParam();
  const LineIndex index(c.text);
  EXPECT_EQ(index.position(c.offset, Encoding::utf8), c.utf8);
  EXPECT_EQ(index.position(c.offset, Encoding::utf16), c.utf16);
  EXPECT_EQ(index.offset(c.utf8, Encoding::utf8), c.offset);
  EXPECT_EQ(index.offset(c.utf16, Encoding::utf16), c.offset);
}

INSTANTIATE_TEST_SUITE_P(Characters, PositionTest,
                         testing::Values(PositionCase{"let x", 4, {0, 4}, {0, 4}},
                                         // é (2 bytes, 1 unit), € (3 bytes, 1 unit), 𝄞 (4 bytes, 2 units)
                                         PositionCase{"// é€𝄞 x\nfn", 3 + 2 + 3 + 4 + 1, {0, 13}, {0, 8}},
                                         PositionCase{"// é€𝄞 x\r\nfn", 17, {1, 1}, {1, 1}},
                                         PositionCase{"a\rb", 2, {1, 0}, {1, 0}},
                                         // Invalid bytes count one character each: a lone continuation byte, a
                                         // truncated sequence, an encoded surrogate.
                                         PositionCase{"\x80\xE2\x82x", 3, {0, 3}, {0, 3}},
                                         PositionCase{"\xED\xA0\x80y", 3, {0, 3}, {0, 3}},
                                         PositionCase{"ab\n", 3, {1, 0}, {1, 0}}));

TEST(LineIndexTest, ClampsOffsetsInsideCharactersAndPastTheEnd) {
  const std::string text = "x𝄞y\r\nz";  // 𝄞 at bytes 1..4
  const LineIndex index(text);
  for (std::size_t inside = 2; inside <= 4; ++inside) {
    EXPECT_EQ(index.position(inside, Encoding::utf16), (LineColumn{0, 1})) << inside;
    EXPECT_EQ(index.position(inside, Encoding::utf8), (LineColumn{0, 1})) << inside;
  }
  EXPECT_EQ(index.position(7, Encoding::utf16), (LineColumn{0, 4}));  // on the "\n" of "\r\n": the line's end
  EXPECT_EQ(index.position(100, Encoding::utf8), (LineColumn{1, 1}));
}

TEST(LineIndexTest, ClampsPositionsInsideCharactersAndPastLines) {
  const std::string text = "x𝄞y\r\nz";
  const LineIndex index(text);
  EXPECT_EQ(index.offset({0, 2}, Encoding::utf16), 1u);  // between the surrogate halves
  EXPECT_EQ(index.offset({0, 3}, Encoding::utf8), 1u);   // inside the UTF-8 sequence
  EXPECT_EQ(index.offset({0, 3}, Encoding::utf16), 5u);
  EXPECT_EQ(index.offset({0, 50}, Encoding::utf16), 6u);  // past the line: its end, before "\r\n"
  EXPECT_EQ(index.offset({1, 50}, Encoding::utf8), 9u);
  EXPECT_EQ(index.offset({7, 0}, Encoding::utf8), text.size());
}

TEST(LineIndexTest, EveryCharacterBoundaryRoundTrips) {
  std::string text = "mod m {\r\n  /// ünïcödé 😀 \xFF\xC0 ok\r  const A: u8 = 1;\n}\n\xF0\x9F\x98";
  const LineIndex index(text);
  for (std::size_t offset = 0; offset <= text.size();) {
    // The "\n" of "\r\n" is no place a position can name: it maps to the line's end.
    const bool in_terminator = offset > 0 && text[offset - 1] == '\r' && text[offset] == '\n';
    for (const Encoding encoding : {Encoding::utf8, Encoding::utf16}) {
      EXPECT_EQ(index.offset(index.position(offset, encoding), encoding), in_terminator ? offset - 1 : offset);
    }
    if (offset == text.size()) break;
    const std::size_t next = offset + character_length(text.data() + offset, text.data() + text.size());
    // Offsets inside the character map to its start.
    for (std::size_t inside = offset + 1; inside < next; ++inside) {
      EXPECT_EQ(index.position(inside, Encoding::utf16), index.position(offset, Encoding::utf16)) << inside;
    }
    offset = next;
  }
}

}  // namespace
}  // namespace tarnu::syntax
