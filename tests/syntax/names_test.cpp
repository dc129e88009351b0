// Name resolution: the scope rules case by case, the spans a declaration carries, the lookups by offset,
// and which renames are refused and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "syntax/items.h"
#include "syntax/names.h"
#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

// Every occurrence in document order as `name` with `*` for a declaration and the number of the declaration
// it stands for, numbered in order of first appearance here.
std::string resolve(std::string_view text) {
  const Tree tree = parse(text);
  const Names names(tree);
  std::vector<int> number(names.declarations().size(), 0);
  int next = 0;
  std::string out;
  for (const Occurrence& occurrence : names.occurrences()) {
    if (number[occurrence.declaration] == 0) number[occurrence.declaration] = ++next;
    if (!out.empty()) out += ' ';
    out += tree.span_text(occurrence.name);
    if (occurrence.is_declaration) out += '*';
    out += std::to_string(number[occurrence.declaration]);
  }
  return out;
}

struct ScopeCase {
  std::string text;
  std::string resolved;
};

class ScopeTest : public testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeTest, Resolves) { EXPECT_EQ(resolve(GetParam().text), GetParam().resolved) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScopeTest,
    testing::Values(
        // A let is visible from the next statement on; its own value sees the binding it shadows.
        ScopeCase{"fn f(h: u8) -> u8 { let h = g(h); let h: u8 = g(h); h }\nfn g(x: u8) -> u8 { x }",
                  "f*1 h*2 h*3 g4 h2 h*5 g4 h3 h5 g*4 x*6 x6"},
        ScopeCase{"fn f() { let a = a; }", "f*1 a*2"},
        // A block's lets end with it.
        ScopeCase{"fn f() { { let a = 1; a }; a }", "f*1 a*2 a2"},
        // An arm's binder is visible in that arm only.
        ScopeCase{"fn f(p: Either<u8, u8>) { match p { Left(x) => x, Right(y) => (x, y), } }",
                  "f*1 p*2 p2 x*3 x3 y*4 y4"},
        ScopeCase{"fn f(p: Option<(u8, u8)>) { match p { Some((a, _)) => a, None => a } }", "f*1 p*2 p2 a*3 a3"},
        // Tuple patterns bind each name, `_` none.
        ScopeCase{"fn f() { let (a, _, (b, c)): (u8, u8, (u8, u8)) = g(); (a, b, c, _) }", "f*1 a*2 b*3 c*4 a2 b3 c4"},
        // Module constants: through the module's name, and bare inside the module; `witness::C` with no C, jets
        // and constructors name nothing.
        ScopeCase{"mod witness { const A: u8 = 1; const B: u8 = A; }\n"
                  "fn main() { f(witness::A, witness::B, witness::C, param::A, jet::add_8(1, 2), Left(A)) }\n"
                  "fn f(a: u8) {}",
                  "witness*1 A*2 B*3 A2 main*4 f5 witness1 A2 witness1 B3 witness1 f*5 a*6"},
        // Items are known before their definition; a type name finds an alias, a callee a function.
        ScopeCase{"fn main() { let x: T = f(C); x }\nfn f(a: T) -> T { a }\nconst C: T = 1;\ntype T = u8;",
                  "main*1 x*2 T3 f4 C5 x2 f*4 a*6 T3 T3 a6 C*5 T3 T*3"},
        ScopeCase{"fn f(f: u8) -> u8 { f(f) }\ntype u8 = u16;", "f*1 f*2 f1 f2 u8*3"},
        // The first definition wins; a second one only declares itself.
        ScopeCase{"fn f() {}\nfn f() {}\nfn g(a: u8, a: u8) { f(a) }", "f*1 f*2 g*3 a*4 a*5 f1 a4"},
        ScopeCase{"fn f() { let (a, a) = (1, 2); a }", "f*1 a*2 a*3 a2"},
        // A local shadows a constant; a bare name that is no local nor constant may be a function.
        ScopeCase{"const k: u8 = 1;\nfn f(k: u8) -> u8 { k }\nfn g() { (k, f) }", "k*1 f*2 k*3 k3 g*4 k1 f2"}));

// The examples define every name they use: each identifier that is not a jet, a built-in type or a
// constructor resolves, and each declaration's occurrences include its declaring name.
TEST(NamesTest, ExamplesResolveEveryName) {
  for (const std::string& name : example_names()) {
    const std::string text = read_example(name);
    const Tree tree = parse(text);
    const Names names(tree);
    const Tokens& tokens = tree.tokens();
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < tokens.size(); ++i) {
      if (tokens.kinds[i] != TokenKind::identifier) continue;
      const std::string_view word = tree.token_text(i);
      const bool jet = word == "jet" || (i >= 2 && tree.token_text(i - 2) == "jet");
      if (jet || is_builtin_type(word) || is_variant(word)) continue;
      const auto resolved = names.at(tokens.starts[i]);
      ASSERT_TRUE(resolved.has_value()) << name << ": " << word << " at " << tokens.starts[i];
      EXPECT_EQ(tree.span_text(names.declarations()[*resolved].name), word) << name;
      EXPECT_LE(previous, tokens.starts[i]);
      previous = tokens.starts[i];
    }
    for (std::uint32_t d = 0; d < names.declarations().size(); ++d) {
      const std::vector<Occurrence> all = names.occurrences_of(d);
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Occurrence& o) {
        return o.is_declaration && o.name == names.declarations()[d].name;
      })) << name;
    }
  }
}

TEST(NamesTest, DeclarationsCarryTheirSpans) {
  const std::string text =
      "/// Doc.\nfn f(a: (u8, u8)) {\n  let (x, y): (u8, u8) = a;\n  match x { Some(z) => z, None => y }\n}\n"
      "mod witness { const W: Pubkey = ...; }\ntype T = Either<u8, u8>;\nconst C: u8 = 1;";
  const Tree tree = parse(text);
  const Names names(tree);
  std::string out;
  for (const Declaration& d : names.declarations()) {
    out += tree.span_text(d.name);
    out += " [" + std::string(tree.span_text(d.full)) + "]";
    if (d.type) out += " : " + std::string(tree.span_text(*d.type));
    if (d.container != kNoDeclaration)
      out += " in " + std::string(tree.span_text(names.declarations()[d.container].name));
    out += '\n';
  }
  EXPECT_EQ(out,
            "f [/// Doc.\nfn f(a: (u8, u8)) {\n  let (x, y): (u8, u8) = a;\n  match x { Some(z) => z, None => y }\n}]\n"
            "witness [mod witness { const W: Pubkey = ...; }]\n"
            "W [const W: Pubkey = ...;] : Pubkey in witness\n"
            "T [type T = Either<u8, u8>;] : Either<u8, u8>\n"
            "C [const C: u8 = 1;] : u8\n"
            "a [a: (u8, u8)] : (u8, u8) in f\n"
            "x [let (x, y): (u8, u8) = a;] : (u8, u8) in f\n"
            "y [let (x, y): (u8, u8) = a;] : (u8, u8) in f\n"
            "z [Some(z)] in f\n");
}

TEST(NamesTest, LookupsByOffset) {
  const std::string text = "mod witness { const X: u8 = 1; }\nfn f(a: u8) { g(witness::X, a) }\nfn g(p: u8, q: u8) {}";
  const Tree tree = parse(text);
  const Names names(tree);
  const auto at = [&](std::string_view needle, std::size_t from = 0, std::size_t shift = 0) {
    return names.at(text.find(needle, from) + shift);
  };
  const std::size_t use = text.find("witness::X") + 9;
  ASSERT_TRUE(names.at(use).has_value());
  const Declaration& x = names.declarations()[*names.at(use)];
  EXPECT_EQ(tree.span_text(x.name), "X");
  EXPECT_EQ(x.kind, DeclarationKind::module_constant);
  // Right at a name's end still touches it; the `::` and the space before a name do not.
  EXPECT_EQ(names.at(use + 1), names.at(use));
  EXPECT_FALSE(names.at(use - 1).has_value());
  EXPECT_EQ(at(", a)", 0, 2), at("a: u8"));
  EXPECT_FALSE(at("{ g(", 0, 1).has_value());
  EXPECT_FALSE(at("u8").has_value());

  std::string parameters;
  for (const std::uint32_t p : names.parameters_of(*at("g(p")))
    parameters += tree.span_text(names.declarations()[p].full);
  EXPECT_EQ(parameters, "p: u8q: u8");
  EXPECT_TRUE(names.parameters_of(*at("X:")).empty());

  const std::vector<Occurrence> uses = names.occurrences_of(*names.at(use));
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_TRUE(uses[0].is_declaration);
  EXPECT_EQ(uses[1].name.begin, use);
  EXPECT_EQ(tree.span_text(uses[1].name), "X");
}

// The names visible at the `|` of each text, innermost first.
std::string visible(std::string text) {
  const std::size_t cursor = text.find('|');
  text.erase(cursor, 1);
  const Tree tree = parse(text);
  const Names names(tree);
  std::string out;
  for (const std::uint32_t d : names.visible_at(cursor)) {
    if (!out.empty()) out += ' ';
    out += tree.span_text(names.declarations()[d].name);
  }
  return out;
}

TEST(NamesTest, VisibleAt) {
  EXPECT_EQ(visible("fn f(a: u8, b: u8) { let b = a; | }\nconst C: u8 = 1;"), "b a f C");
  EXPECT_EQ(visible("fn f(a: u8) { let b = |a; }"), "a f");
  EXPECT_EQ(visible("fn f(p: Option<u8>) { match p { Some(x) => |, None => 0, } }"), "x p f");
  EXPECT_EQ(visible("fn f(p: Option<u8>) { match p { Some(x) => x, None => | } }"), "p f");
  EXPECT_EQ(visible("mod witness { const A: u8 = 1; const B: u8 = |; }\nfn A() {}"), "A B witness");
  EXPECT_EQ(visible("fn f() {}\nfn f(x: u8) {}\n|"), "f");
}

struct RenameCase {
  std::string text;
  std::string declaration;  // the text from the declaring name on, found first in `text`
  std::string new_name;
  std::string refusal;  // empty: allowed
};

class RenameTest : public testing::TestWithParam<RenameCase> {};

TEST_P(RenameTest, ConflictOrNone) {
  const RenameCase& c = GetParam();
  const Tree tree = parse(c.text);
  const Names names(tree);
  const auto declaration = names.at(c.text.find(c.declaration));
  ASSERT_TRUE(declaration.has_value()) << c.declaration;
  EXPECT_EQ(names.rename_conflict(*declaration, c.new_name).value_or(""), c.refusal) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    testing::Values(
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "c", ""},
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "let", "`let` is a keyword"},
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "x y", "`x y` is not an identifier"},
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "9a", "`9a` is not an identifier"},
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "u8", "`u8` is a built-in type"},
        RenameCase{"fn f(a: u8) { let b = a; b }", "b =", "Some", "`Some` is a built-in constructor"},
        // The renamed name's uses would find another declaration first.
        RenameCase{"fn sum(total: u8, x: u8) -> u8 { let y = x; total }", "x:", "total",
                   "`total` is already the name of the parameter `total` of `sum`"},
        RenameCase{"fn sum(total: u8) -> u8 { let y = 1; let x = y; total }", "y =", "total",
                   "`total` would capture a use of the parameter `total` of `sum`"},
        RenameCase{"const k: u8 = 1;\nfn sum(total: u8) -> u8 { k }", "k:", "total",
                   "`total` would be captured by the parameter `total` of `sum`"},
        RenameCase{"fn sum(total: u8) -> u8 { let x = total; match x { Some(t) => (t, total), None => total } }",
                   "total:", "t", "`t` would be captured by the match binder `t` in `sum`"},
        // Shadowing that changes nothing is fine; a name used without a declaration would be captured.
        RenameCase{"fn f(a: u8) -> u8 { let b = a; let a = b; a }", "b =", "a", ""},
        RenameCase{"fn f(a: u8) -> u8 { let b = g(a); b }\nfn g(x: u8) -> u8 { x }", "x:", "a", ""},
        RenameCase{"fn f() -> u8 { let b = 1; c }", "b =", "c",
                   "a use of `c` that names nothing now would come to name the `let` binding `c` in `f`"},
        // Items: one name per level, and a module constant is renamed through its module.
        RenameCase{"fn f() {}\nfn g() { f() }", "f()", "g", "`g` is already the name of the function `g`"},
        RenameCase{"fn g() {}\nconst k: u8 = 1;\nfn f() -> u8 { (g, k) }", "k:", "g",
                   "`g` would capture a use of the function `g`"},
        RenameCase{"mod witness { const A: u8 = 1; const B: u8 = 2; }\nfn f() { witness::A }", "A:", "B",
                   "`B` is already the name of the constant `B` of `witness`"},
        RenameCase{"mod witness { const A: u8 = 1; }\nmod param { const B: u8 = 2; }\nfn f() { witness::A }", "A:", "B",
                   ""}));

}  // namespace
}  // namespace tarnu::syntax
