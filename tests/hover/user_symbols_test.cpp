// Finding the document's own functions and constants, and the exact pages shown for them.
#include "hover/user_symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnu::hover {
namespace {

// The page has a heading, a Signature block with the line from "fn" through the opening brace, and
// an Implementation block with the lines up to the closing brace, which itself is left out. No
// comment precedes the function here, so the page has no Documentation section.
TEST(FindUserFunctionTest, ShowsSignatureAndBody) {
  const std::string text =
      "fn checksig(pk: Pubkey, sig: Signature) {\n"
      "  let msg: u256 = jet::sig_all_hash();\n"
      "  jet::bip_0340_verify((pk, msg), sig);\n"
      "}\n";
  EXPECT_EQ(find_user_function(text, "checksig"),
            "# `checksig` - User-Defined Function\n"
            "\n"
            "## Signature\n"
            "```simplicity\n"
            "fn checksig(pk: Pubkey, sig: Signature) {\n"
            "```\n"
            "\n"
            "## Implementation\n"
            "```simplicity\n"
            "  let msg: u256 = jet::sig_all_hash();\n"
            "  jet::bip_0340_verify((pk, msg), sig);\n"
            "```\n");
}

TEST(FindUserFunctionTest, ShowsDocumentationAndAMultiLineSignature) {
  const std::string text =
      "// Adds one.\n"
      "\n"
      "/**\n"
      " * Never overflows.\n"
      " */\n"
      "  fn   inc  (\n"
      "\ta: u8,\r\n"
      "  ) -> u8 { // body\n"
      "\tjet::add_8(a, 1)\n"
      "}\n";
  EXPECT_EQ(find_user_function(text, "inc"),
            "# `inc` - User-Defined Function\n"
            "\n"
            "## Documentation\n"
            "Adds one.\n"
            "Never overflows.\n"
            "\n"
            "## Signature\n"
            "```simplicity\n"
            "fn   inc  ( a: u8, ) -> u8 { // body\n"
            "```\n"
            "\n"
            "## Implementation\n"
            "```simplicity\n"
            "\tjet::add_8(a, 1)\n"
            "```\n");
}

// A bare "//" still opens an empty Documentation section. With no "{" the signature takes every
// remaining line, trimmed and space-joined; the empty line at the end leaves the trailing spaces.
// The page then has no Implementation section.
TEST(FindUserFunctionTest, WithoutAnOpeningBraceTheSignatureRunsToTheEnd) {
  EXPECT_EQ(find_user_function("//\nfn f(a: u8)\n  -> u8\n\n", "f"),
            "# `f` - User-Defined Function\n"
            "\n"
            "## Documentation\n"
            "\n"
            "## Signature\n"
            "```simplicity\n"
            "fn f(a: u8) -> u8  \n"
            "```\n"
            "\n");
}

// The body shown for `name`: the lines between "## Implementation\n```simplicity\n" and the closing fence,
// or "-" when the page has no Implementation section.
std::string body_shown(const std::string& text, const std::string& name) {
  // "not found" tells a missing function apart from one found without a body ("-").
  const std::optional<std::string> page = find_user_function(text, name);
  if (!page) {
    return "not found";
  }
  const std::string opening = "## Implementation\n```simplicity\n";
  const std::size_t start = page->find(opening);
  if (start == std::string::npos) {
    return "-";
  }
  // The subtraction below assumes the page ends with the four-byte closing fence "```\n".
  EXPECT_TRUE(page->ends_with("```\n")) << *page;
  // For "...## Implementation\n```simplicity\n  a\n```\n" the substring starts right after the
  // opening marker and stops four bytes short of the end, giving "  a\n".
  return page->substr(start + opening.size(), page->size() - start - opening.size() - 4);
}

TEST(FindUserFunctionTest, BodyEndsWhereTheBracesClose) {
  // Braces count wherever they stand, comments included.
  EXPECT_EQ(body_shown("fn f() {\n  // {\n  x\n}\n  after\n}\nrest\n", "f"), "  // {\n  x\n}\n  after\n");
  // The "}" inside the comment closes the function on its first body line, so no line lies between
  // and no Implementation section is made.
  EXPECT_EQ(body_shown("fn f() {\n  x // }\n  y\n}\n", "f"), "-");
  // A function that never closes runs to the end of the text, and its blank line is kept.
  EXPECT_EQ(body_shown("fn f() {\n  a\n\n  b\n", "f"), "  a\n\n  b\n");
  // The carriage return is stripped from each body line.
  EXPECT_EQ(body_shown("fn f() {\r\n  a\r\n}\r\n", "f"), "  a\n");
  // Text that ends on the signature line leaves no body.
  EXPECT_EQ(body_shown("fn f() {", "f"), "-");
  // The braces after the opening one on the signature's last line count too.
  EXPECT_EQ(body_shown("fn one() { 1 }\nfn two() {\n  2\n}\n", "one"), "-");
  // "if x {" on the signature line leaves two braces open; the "}" on the third line still leaves
  // one, so "  z" belongs to the body.
  EXPECT_EQ(body_shown("fn g() { if x {\n  y\n}\n  z\n}\nafter\n", "g"), "  y\n}\n  z\n");
  // A signature split over lines still counts the "match a {" that follows its opening brace.
  EXPECT_EQ(body_shown("fn h(\n  a: u8) { match a {\n  _ => 0,\n  }\n}\n", "h"), "  _ => 0,\n  }\n");
  // Once closed, the function stays closed, whatever else its line holds.
  EXPECT_EQ(body_shown("fn k() { } {\n  x\n}\n", "k"), "-");
}

TEST(FindUserFunctionTest, ShowsTenBodyLinesAtMost) {
  // Builds a function whose body has `lines` lines named line0, line1, and so on.
  const auto function = [](int lines) {
    std::string text = "fn f() {\n";
    for (int i = 0; i < lines; ++i) {
      text += "  line" + std::to_string(i) + "\n";
    }
    return text + "}\n";
  };
  const std::string ten = "  line0\n  line1\n  line2\n  line3\n  line4\n  line5\n  line6\n  line7\n  line8\n  line9\n";
  EXPECT_EQ(body_shown(function(10), "f"), ten);
  // From the eleventh line on, the rest is replaced by one marker line, however long the function
  // is.
  EXPECT_EQ(body_shown(function(11), "f"), ten + "  // ... rest of function\n");
  EXPECT_EQ(body_shown(function(500), "f"), ten + "  // ... rest of function\n");
  // A line is in the body when the function is still open after it, whatever braces it holds.
  EXPECT_EQ(body_shown("fn f() {\n" + ten + "  {}\n}\n", "f"), ten + "  // ... rest of function\n");
}

TEST(FindUserFunctionTest, MatchesOnlyTheNameBetweenFnAndTheParenthesis) {
  // Of two definitions with the same name, the first one is shown.
  EXPECT_EQ(body_shown("fn f() {\n  first\n}\nfn f() {\n  second\n}\n", "f"), "  first\n");
  // The name is the text between "fn " and "(", so a generic function is found by "f<T>" and not
  // by "f" (see the list below).
  EXPECT_EQ(body_shown("fn f<T>(a: T) {\n  a\n}\n", "f<T>"), "  a\n");
  // The result is "-" and not "not found": leading whitespace before "fn" and the no-break and
  // ideographic spaces around the name don't stop the match.
  EXPECT_EQ(body_shown("\t fn \u00a0f\u3000 () {}\n", "f"), "-");
  for (const char* text :
       {"fn\tf() {\n}\n", "pub fn f() {\n}\n", "fnf() {\n}\n", "fn f {\n}\n", "fn f<T>(a: T) {\n}\n",
        "fn g() {\n  f()\n}\n", "// fn f() {\n", "fn ff() {\n}\n", "fn F() {\n}\n", "const f: u8 = 0;\n", ""}) {
    // A tab after "fn", a prefix before it, no space, no parenthesis, a generic name, a call, a
    // commented-out line, a longer or differently cased name, a constant and empty text all find
    // nothing.
    EXPECT_EQ(find_user_function(text, "f"), std::nullopt) << text;
  }
}

// The comment before the constant becomes its documentation across the blank line, and the
// definition line is shown in full.
TEST(FindUserConstantTest, ShowsTheTrimmedDefinitionLine) {
  EXPECT_EQ(
      find_user_constant("// Block height\n\nconst TIMEOUT: Height = 1000;\nfn f() {\n  g(TIMEOUT);\n}\n", "TIMEOUT"),
      "# `TIMEOUT` - User-Defined Constant\n"
      "\n"
      "## Documentation\n"
      "Block height\n"
      "\n"
      "## Definition\n"
      "```simplicity\n"
      "const TIMEOUT: Height = 1000;\n"
      "```\n");
  // Leading spaces and the trailing tab and carriage return are trimmed; the inner spacing and the
  // trailing comment are kept. With no comment before it, the page has no Documentation section.
  EXPECT_EQ(find_user_constant("  const  MAX :u8 = 255; // the top\t\r\n", "MAX"),
            "# `MAX` - User-Defined Constant\n"
            "\n"
            "## Definition\n"
            "```simplicity\n"
            "const  MAX :u8 = 255; // the top\n"
            "```\n");
  // The closing marker of a block comment is no documentation line.
  EXPECT_EQ(find_user_constant("let a = 0;\n/**\n * Limit.\n */\nconst L: u8 = 1;\n", "L"),
            "# `L` - User-Defined Constant\n"
            "\n"
            "## Documentation\n"
            "Limit.\n"
            "\n"
            "## Definition\n"
            "```simplicity\n"
            "const L: u8 = 1;\n"
            "```\n");
}

TEST(FindUserConstantTest, MatchesOnlyTheNameBetweenConstAndTheColon) {
  const std::string first = "const X: u8 = 1;\nconst X: u16 = 2;\n";
  // Two definitions of X: the page shows the first one.
  ASSERT_TRUE(find_user_constant(first, "X"));
  EXPECT_TRUE(find_user_constant(first, "X")->ends_with("const X: u8 = 1;\n```\n"));
  for (const char* text : {"const X = 1;\n", "const\tX: u8 = 1;\n", "pub const X: u8 = 1;\n", "constX: u8 = 1;\n",
                           "const XY: u8 = 1;\n", "const x: u8 = 1;\n", "fn X() {\n}\n", "let X: u8 = 1;\n"}) {
    // A constant is found only by exactly "const ", the name and a colon, so a missing type, a
    // tab, a prefix, a longer or lowercase name, a function and a let binding all miss.
    EXPECT_EQ(find_user_constant(text, "X"), std::nullopt) << text;
  }
  // The colon ends the name, so a name that includes it matches nothing.
  EXPECT_EQ(find_user_constant("const X: u8 = 1;\n", "X:"), std::nullopt);
}

}  // namespace
}  // namespace tarnu::hover
