// The one-pass definition scan against the line-by-line reference scans, and the line trim against the
// trim by code point, on texts made to find where a shortcut could go wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hover/user_symbols.h"
#include "support/unicode.h"

namespace tarnu::hover {
namespace {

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
  };
  const std::vector<std::string> words = {"f", "g", "C", "", ":", "()", "\xc3\xa9", NBSP "f"};
  for (const auto& text : texts) {
    for (const auto& word : words) {
      EXPECT_EQ(find_user_definition(text, word), reference(text, word)) << "text: " << text << "\nword: " << word;
    }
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
