// The one-pass definition scan and the index of definitions against the line-by-line reference scans, the
// indexed hover against the scanning one, and the line trim against the trim by code point, on texts made to
// find where a shortcut could go wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/definition_index.h"
#include "document/definition_line.h"
#include "document/lines.h"
#include "hover/hover.h"
#include "hover/user_symbols.h"
#include "support/unicode.h"

namespace tarnu::hover {
namespace {

using document::DefinitionIndex;
using document::line_at;
using document::Lines;
using document::trim_line;

std::optional<std::string> reference(std::string_view text, std::string_view word) {
  if (auto page = find_user_function(text, word)) return page;
  return find_user_constant(text, word);
}

// NBSP (U+00A0), NEL (U+0085), EN QUAD (U+2000), IDEOGRAPHIC SPACE (U+3000), and two characters that are
// not white space although they look like it or sit beside it: ZERO WIDTH SPACE (U+200B), U+001C.
#define NBSP "\xc2\xa0"
#define NEL "\xc2\x85"
#define EN_QUAD "\xe2\x80\x80"
#define IDEO "\xe3\x80\x80"
#define ZWSP "\xe2\x80\x8b"

TEST(DefinitionScan, FindsWhatTheLineByLineScansFind) {
  const std::vector<std::string> texts = {
      "",
      "fn f(",
      "fn f() {}",
      "fn f",
      "fn\tf(",
      "fnf(",
      " \t\v\f\rfn f() {\n  body\n}\n",
      NBSP "fn f() {\n}\n",
      NEL "  const C: u8 = 1;\n",
      EN_QUAD IDEO "fn f(\n",
      ZWSP "fn f() {}\n",
      "\x1c"
      "fn f() {}\n",
      "fn  f" IDEO " (a) {\n}\n",
      "fn " NBSP "f" NBSP "(a)\n",
      "const f: u8 = 1;\nfn f() {}\n",  // a function wins over an earlier constant
      "const f: u8 = 1;\nconst f: u16 = 2;\n",
      "const f = 1;\nconst  f : u8;\n",
      "constant f: u8;\nconst\tf: u8;\nconst f:\n",
      "// doc\r\nfn f() {\r\n  x\r\n}\r\n",
      "fn f() {\r\r\nfn g(\r",
      "\n\n\nf\nc\n\xc3\xa9\nfn f(" IDEO "\n",
      "fn g() {}\n  fn f (x) {\n  // a\n  /* b */\n}\nconst f: u8 = 0;\n",
      "fn f(" NBSP,
      "   ",
      "fn " NBSP "(",
      "fn (",
      "fn :(\nconst ():\n",
      // Duplicates, and a name defined both ways: the first function wins, else the first constant, so an
      // index must keep the first of each kind apart.
      "const f: u8 = 1;\nfn f() {\n  one\n}\nconst f: u8 = 2;\nfn f() {\n  two\n}\n",
      "fn g() {}\nconst g: u8 = 1;\nconst g: u16 = 2;\nfn g() { x }\n",
      "// C\nconst C: u8 = 1;\n// D\nconst C: u8 = 2;\nconst C: u8 = 3",
      // Nothing but the line's start counts: not comments, strings or braces.
      "// fn f() {}\n/* const C: u8 */\nlet s = \"fn f() {\";\n{\n  fn f() { inner }\n}\nconst C: u8 = 0;\n",
      // CRLF, a lone CR, and a last line without a line feed.
      "fn f() {\r\n  a\r\n}\r\nconst C: u8 = 1;\r\n",
      "const C: u8 = 1;\rfn f() {}\r\nfn g() {}",
      "\n\n",
      "\r\n\r\nconst C:",
      // The word used before its definition, several times on one line, inside longer names, and as the
      // last bytes of the text: each line that holds it is judged once, as a whole.
      "let y = f(f(1));\nconst f: u8 = f;\nfn f() {}\n",
      "ffn f(\nfn ff(\nfn  f  (\n",
      "fn g(f",
      "C\nCC: const C: u8\n  const C : u8 = C;",
  };
  const std::vector<std::string> words = {"f", "g", "C", "", ":", "()", "\xc3\xa9", NBSP "f"};
  for (const auto& text : texts) {
    const DefinitionIndex index(text);
    for (const auto& word : words) {
      const std::optional<std::string> expected = reference(text, word);
      EXPECT_EQ(find_user_definition(text, word), expected) << "text: " << text << "\nword: " << word;
      EXPECT_EQ(user_definition_page(text, index, word), expected) << "text: " << text << "\nword: " << word;
    }
  }
}

// A document of `copies` copies of a small contract whose names carry the copy's number, each defined twice
// and once the other way, so that the index has to grow while keeping the first of each kind.
std::string numbered_copies(int copies, std::string_view line_end) {
  // "#" stands for the copy's number.
  constexpr std::string_view copy[] = {"// The constant #", "const C#: u8 = 1;", "fn f#(a: u8) {",    "  a", "}",
                                       "const f#: u8 = 0;", " \tfn f#() {}",     "const C#: u16 = 1;"};
  std::string text;
  for (int i = 0; i < copies; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string_view line : copy) {
      for (const char c : line) {
        if (c == '#') {
          text.append(n);
        } else {
          text.push_back(c);
        }
      }
      text.append(line_end);
    }
  }
  return text;
}

TEST(DefinitionIndex, FindsWhatTheScansFindInAManyNamedDocument) {
  for (const std::string_view line_end : {"\n", "\r\n"}) {
    const std::string text = numbered_copies(300, line_end);
    const DefinitionIndex index(text);
    for (const int i : {0, 1, 37, 150, 299, 300}) {
      for (const char* name : {"C", "f"}) {
        std::string word = name;
        word += std::to_string(i);
        EXPECT_EQ(user_definition_page(text, index, word), reference(text, word)) << word;
      }
    }
  }
}

// Every line number, from before the first line to past the last, across several of the index's listed line
// starts: the texts end with and without a line feed, with CRLF and with empty lines.
TEST(DefinitionIndex, FindsEveryLineAsLineAtDoes) {
  std::string long_text;
  for (int i = 0; i < 100; ++i) {
    long_text += i % 7 == 0 ? "\n" : "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
  }
  for (const std::string& text : {std::string(), std::string("\n"), std::string("a"), std::string("a\r\n"), long_text,
                                  long_text + "last", numbered_copies(5, "\r\n")}) {
    const DefinitionIndex index(text);
    for (std::size_t n = 0; n < 140; ++n) {
      EXPECT_EQ(index.line_at(text, n), line_at(text, n)) << testing::PrintToString(text) << " line " << n;
    }
  }
}

// The indexed hover against the scanning one at every byte of every line, and one past each line's end.
TEST(DefinitionIndex, HoversAsTheScanDoesEverywhere) {
  for (const std::string& text :
       {numbered_copies(40, "\n"), numbered_copies(3, "\r\n"),
        std::string("const u8: u8 = 1;\nfn u256() {\n  u8\n}\nlet x: u8 = witness::C0;\nconst C0: u8 = 2;\n"),
        std::string(NBSP "fn \xc3\xa9t\xc3\xa9() {}\n\xc3\xa9t\xc3\xa9()")}) {
    const DefinitionIndex index(text);
    Lines lines(text);
    std::uint32_t line = 0;
    for (auto content = lines.next(); content; content = lines.next(), ++line) {
      for (std::uint32_t character = 0; character <= content->size(); ++character) {
        EXPECT_EQ(find_page(text, index, line, character), find_page(text, line, character))
            << testing::PrintToString(text) << " at " << line << ':' << character;
      }
    }
    EXPECT_EQ(find_page(text, index, line, 0), std::nullopt);
  }
}

TEST(DefinitionScan, TrimsLinesAsTheCodePointTrimDoes) {
  for (std::string_view text : {"", " ", "\t\v\f\r\n", "a", " a ", NBSP, NBSP "a" NBSP, " " NEL " a " IDEO " ",
                                "a" EN_QUAD, EN_QUAD "a", ZWSP "a" ZWSP,
                                "\x1c"
                                "a\x1f",
                                " \xc3\xa9 ", "\xff", " \x80", "a\xe3\x80"}) {
    EXPECT_EQ(trim_line(text), support::trim_white_space(text)) << text;
  }
}

}  // namespace
}  // namespace tarnu::hover
