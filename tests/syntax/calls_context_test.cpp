// Call sites and the active argument at a cursor; the completion context at a cursor.
#include <gtest/gtest.h>

#include <string>

#include "syntax/calls.h"
#include "syntax/context.h"

namespace tarnu::syntax {
namespace {

// The text with its `|` taken out, and the cursor's offset.
struct Cursor {
  std::string text;
  std::size_t offset;
};
// Each case's text must hold exactly one `|` that counts: `find` takes the first, and with none it
// returns npos, which makes `erase` throw std::out_of_range. The offset is the byte the cursor
// sits before, so "f(|a" gives text "f(a" and offset 2.
Cursor cursor(std::string text) {
  const std::size_t at = text.find('|');
  text.erase(at, 1);
  return {text, at};
}

// Each call is printed as its kind number, its callee's text, its bare name, its whole argument
// list and then each argument in brackets. Outer calls come before the calls nested in them, which
// is why `checksig` precedes `g`.
TEST(CallsTest, EveryCallWithItsArguments) {
  const std::string text =
      "fn f() { checksig(pubkey, (a, g(b)),); jet::add_256(x, y); assert!(ok); Left(v); witness::X(); h( , z }";
  const Tree tree = parse(text);
  std::string out;
  // The expected lines show 0 for plain calls, 1 for `jet::` calls, 2 for macros and 3 for
  // constructors and `witness::` names. A path callee keeps its path, while `name` holds only the
  // last segment.
  for (const CallSite& call : calls(tree)) {
    out += std::to_string(static_cast<int>(call.kind)) + " " + std::string(tree.span_text(call.callee)) + " " +
           std::string(call.name) + " " + std::string(tree.span_text(call.arguments));
    // A trailing comma adds no empty argument: `(pubkey, (a, g(b)),)` has two. `()` has none, yet
    // `h( , z` has an empty first argument.
    for (const Span& argument : call.argument_spans) out += " [" + std::string(tree.span_text(argument)) + "]";
    out += "\n";
  }
  EXPECT_EQ(out,
            "0 checksig checksig (pubkey, (a, g(b)),) [pubkey] [(a, g(b))]\n"
            "0 g g (b) [b]\n"
            "1 jet::add_256 add_256 (x, y) [x] [y]\n"
            "2 assert! assert (ok) [ok]\n"
            "3 Left Left (v) [v]\n"
            "3 witness::X X ()\n"
            // Unclosed: the list runs to where the parser closed it, the `}`; an empty argument is empty.
            "0 h h ( , z  [] [z]\n");
}

struct ActiveCase {
  std::string text;
  std::string callee;  // empty: no call there
  // This is the zero-based count of top-level commas before the cursor inside the innermost call's
  // list. Commas in nested calls, tuples and comments don't count.
  std::uint32_t argument;
};

class ActiveArgumentTest : public testing::TestWithParam<ActiveCase> {};

TEST_P(ActiveArgumentTest, InnermostCallAndItsCommas) {
  const Cursor c = cursor(GetParam().text);
  const Tree tree = parse(c.text);
  // call_at gives nothing when the cursor sits on the `(` or after the `)`. Right before the `)`,
  // as in `b|)`, is still inside the last argument.
  const auto active = call_at(tree, c.offset);
  if (GetParam().callee.empty()) {
    EXPECT_FALSE(active.has_value()) << GetParam().text;
    return;
  }
  ASSERT_TRUE(active.has_value()) << GetParam().text;
  // This compares the callee's full text, path included, so the jet case expects
  // "jet::bip_0340_verify" and not only its name.
  EXPECT_EQ(tree.span_text(active->call.callee), GetParam().callee) << GetParam().text;
  EXPECT_EQ(active->active_argument, GetParam().argument) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActiveArgumentTest,
    testing::Values(ActiveCase{"fn m() { f(|a, b) }", "f", 0}, ActiveCase{"fn m() { f(a, |b) }", "f", 1},
                    ActiveCase{"fn m() { f(a, b|) }", "f", 1},
                    // Right on the `(` or after the `)` is outside.
                    ActiveCase{"fn m() { f|(a, b) }", "", 0}, ActiveCase{"fn m() { f(a, b)| }", "", 0},
                    // Nested calls and tuples keep their commas.
                    ActiveCase{"fn m() { f(g(a, b), |c) }", "f", 1}, ActiveCase{"fn m() { f(g(a, |b), c) }", "g", 1},
                    ActiveCase{"fn m() { jet::bip_0340_verify((pk, msg), |sig) }", "jet::bip_0340_verify", 1},
                    ActiveCase{"fn m() { jet::bip_0340_verify((pk, |msg), sig) }", "jet::bip_0340_verify", 0},
                    // Commas in comments do not count.
                    ActiveCase{"fn m() { f(a /* , */, // x, y\n |) }", "f", 1},
                    // An unclosed list runs to where the parser closed it.
                    ActiveCase{"fn m() { f(a, |", "f", 1}, ActiveCase{"fn m() { f(a, g(|\n}", "g", 0},
                    ActiveCase{"fn m() { assert!(|) }", "assert!", 0}));

struct ContextCase {
  std::string text;
  CompletionContext context;
  std::string word;
  // This stays empty for every context but `module_member`, where it holds the module before the
  // `::`.
  std::string module = {};
};

class ContextTest : public testing::TestWithParam<ContextCase> {};

TEST_P(ContextTest, AtCursor) {
  const Cursor c = cursor(GetParam().text);
  const Tree tree = parse(c.text);
  const CursorContext context = context_at(tree, c.offset);
  EXPECT_EQ(context.context, GetParam().context) << GetParam().text;
  // The word is the whole identifier the cursor touches, not just the part before it: "sha|_2"
  // yields "sha_2".
  EXPECT_EQ(tree.span_text(context.word), GetParam().word) << GetParam().text;
  EXPECT_EQ(context.module, GetParam().module) << GetParam().text;
  // When nothing is typed, the empty word must sit at the cursor itself, so a completion inserts
  // there instead of at some other offset.
  if (context.word.begin == context.word.end) {
    EXPECT_EQ(context.word.begin, c.offset);
  }
}

using enum CompletionContext;
// Numbers, comments and unclosed block comments give `none`, and so do names being declared. A
// comment that is closed before the cursor gives back the context around it, here `item`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextTest,
    testing::Values(
        ContextCase{"// a |comment", none, ""}, ContextCase{"fn m() { f(0x1|2) }", none, ""},
        ContextCase{"/* open |", none, ""}, ContextCase{"/* shut */|", item, ""},
        ContextCase{"fn m() { jet::| }", jet, ""}, ContextCase{"fn m() { jet::sha|_2 }", jet, "sha_2"},
        ContextCase{"fn m() { f(witness::A|) }", module_member, "A", "witness"},
        ContextCase{"fn m() { param::| }", module_member, "", "param"}, ContextCase{"fn m(a: |) {}", type, ""},
        ContextCase{"fn m() -> u|", type, "u"}, ContextCase{"fn m() { let x: Either<u8, |> = 1; }", type, ""},
        ContextCase{"type T = |;", type, ""}, ContextCase{"fn m() { | }", expression, ""},
        ContextCase{"fn m() { let x = f(a, |); }", expression, ""},
        ContextCase{"fn m() { let x = 1; ch| }", expression, "ch"}, ContextCase{"const X: u8 = |;", expression, ""},
        ContextCase{"fn m() { match x { Le| } }", expression, "Le"},
        ContextCase{"fn m() { match x { Left(a) => |, } }", expression, ""},
        ContextCase{"fn m() { let x = 1;\n  |", expression, ""},
        ContextCase{"fn m() { let x = { 1 }; | }", expression, ""},
        // A new name being declared gets nothing.
        ContextCase{"fn m() { let |", none, ""}, ContextCase{"fn m() { let (a, b|) = t; }", none, "b"},
        ContextCase{"fn che|", none, "che"}, ContextCase{"fn m(pub|) {}", none, "pub"},
        // Top level and a module's body.
        ContextCase{"|", item, ""}, ContextCase{"fn m() {}\n|", item, ""}, ContextCase{"fn m() {}\nf|", item, "f"},
        ContextCase{"const X: u8 = 1;\n|", item, ""}, ContextCase{"mod witness { | }", item, ""},
        ContextCase{"fn m() { match x { Left(a) => a, Right(b) => b, } }\n|", item, ""},
        ContextCase{"f|n m() {}", item, "fn"}));

}  // namespace
}  // namespace tarnu::syntax
