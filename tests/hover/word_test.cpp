// Which word a cursor designates, and the form in which it is looked up.
#include "hover/word.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tarnu::hover {
namespace {

// One case: a line, a cursor offset in bytes of UTF-8, and the word expected there, or nothing
// when the cursor is on no word.
struct WordCase {
  std::string line;
  std::size_t offset;
  std::optional<std::string> word;
};

// Lets a failing parameter be reported by its line and offset.
void PrintTo(const WordCase& c, std::ostream* out) { *out << '"' << c.line << "\" at " << c.offset; }

class WordAtPositionTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordAtPositionTest, FindsTheLookupWord) {
  const WordCase& c = GetParam();
  const std::optional<std::string_view> word = word_at_position(c.line, c.offset);
  // Copies the view into a string so it can be compared with the expected optional string.
  EXPECT_EQ(word ? std::optional<std::string>(*word) : std::nullopt, c.word);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Punctuation, WordAtPositionTest,
    testing::Values(WordCase{"foo(bar, baz);", 5, "bar"}, WordCase{"foo(bar, baz);", 3, std::nullopt},
                    WordCase{"foo(bar, baz);", 7, std::nullopt}, WordCase{"a.b", 1, std::nullopt},
                    WordCase{"ab cd", 2, std::nullopt}, WordCase{"ab\tcd", 3, "cd"},
                    WordCase{"a-b+c*d/e=f<g>h{i}", 4, "c"}, WordCase{"ab cd", 1, "ab"},
                    WordCase{"assert!(x);", 2, "assert!"},
                    // A colon glued to a name belongs to the word, which then names nothing.
                    WordCase{"let msg: u256 = 0;", 4, "msg:"}));

// On "0x1234", offset 1 (the "x") gives only "0x", while offsets 0 and 2 give the whole literal.
// An uppercase "0X" is not split this way.
INSTANTIATE_TEST_SUITE_P(
    HexPrefix, WordAtPositionTest,
    testing::Values(WordCase{"0x1234", 1, "0x"}, WordCase{"0x1234", 2, "0x1234"}, WordCase{"0x1234", 0, "0x1234"},
                    WordCase{"10xff", 2, "0x"}, WordCase{"0X12", 1, "0X12"}, WordCase{"ax", 1, "ax"},
                    WordCase{"x", 0, "x"}, WordCase{"0 x", 2, "x"}));

// A path starting with "jet::" is kept whole, as is one ending in "::"; any other path gives its
// last segment. For example "a::b::c" gives "c" even with the cursor on "a".
INSTANTIATE_TEST_SUITE_P(
    ModulePaths, WordAtPositionTest,
    testing::Values(WordCase{"witness::", 3, "witness::"}, WordCase{"param:: x", 6, "param::"},
                    WordCase{"a::b::c", 0, "c"}, WordCase{"::x", 2, "x"}, WordCase{"jet::x::y", 0, "jet::x::y"},
                    // Separators are found from the left without overlap.
                    WordCase{"a:::b", 0, ":b"}, WordCase{"a::::b", 0, "b"}, WordCase{"a:::", 0, "a:::"}));

// Offsets are bytes of UTF-8; an offset inside a character designates that character.
INSTANTIATE_TEST_SUITE_P(
    Unicode, WordAtPositionTest,
    testing::Values(WordCase{"\u00e9 x", 0, "\u00e9"}, WordCase{"\u00e9 x", 1, "\u00e9"},
                    WordCase{"\u00e9 x", 2, std::nullopt}, WordCase{"\u00e9 x", 3, "x"},
                    WordCase{"(na\u00efve_\u0436\u00b2)", 4, "na\u00efve_\u0436\u00b2"},
                    // A vowel sign is Alphabetic but not a letter; it must not split the word.
                    WordCase{"\u0915\u093e\u0932", 0, "\u0915\u093e\u0932"},
                    WordCase{"\u2160\u0663", 3, "\u2160\u0663"}, WordCase{"a\u2192b", 2, std::nullopt},
                    WordCase{"a\u2192b", 4, "b"}, WordCase{"a\u00a0b", 0, "a"},
                    WordCase{"\U0001F600x", 3, std::nullopt}, WordCase{"\U0001F600x", 4, "x"}));
// clang-format on

TEST(WordAtPositionTest, QualifiedNamesAreTheSameFromEveryCharacter) {
  const std::string line = "  jet::add_256(witness::COMPLETE_OR_CANCEL, b)";
  // Offsets 2 to 13 cover "jet::add_256". Offset 14 is the parenthesis, which names no word.
  for (std::size_t i = 2; i < 14; ++i) {
    EXPECT_EQ(word_at_position(line, i), "jet::add_256") << i;
  }
  // Offsets 15 to 41 span all of "witness::COMPLETE_OR_CANCEL", and each one yields the last
  // segment, including offsets on "witness".
  for (std::size_t i = 15; i < 42; ++i) {
    EXPECT_EQ(word_at_position(line, i), "COMPLETE_OR_CANCEL") << i;
  }
}

// ':' and '!' count as word characters, as do letters, digits, the Devanagari vowel sign, the
// Roman numeral, the superscript two and the CJK character.
TEST(IsWordCharTest, FollowsTheUnicodeClasses) {
  for (const char32_t c : {U'a', U'Z', U'0', U'9', U'_', U':', U'!', U'\u00e9', U'\u0436', U'\u093e', U'\u2160',
                           U'\u00b2', U'\u0663', U'\u4e2d'}) {
    // The code point is printed in hex so a failure names the character.
    EXPECT_TRUE(is_word_char(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Whitespace (the no-break and ideographic spaces included), punctuation, the degree sign, the
  // arrow, the emoji and the combining grave accent are not word characters.
  for (const char32_t c : {U' ', U'\t', U'(', U'.', U',', U';', U'"', U'#', U'$', U'@', U'?', U'\u00a0', U'\u00b0',
                           U'\u2192', U'\u3000', U'\U0001F600', U'\u0300'}) {
    EXPECT_FALSE(is_word_char(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace tarnu::hover
