// The decoder's rules on their own: integer ranges, URLs, unions, dictionaries and index signatures, and
// the values it hands to the handlers.
#include "lsp/decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "lsp/feature_structures.h"
#include "lsp/structures.h"

namespace tarnu::lsp {
namespace {

// Nothing when `text` decodes into `out`, else the description of the mismatch.
template <class T> std::optional<std::string> decode_text(const std::string& text, T& out) {
  // json::parse throws on text that is not JSON, so every case here passes valid JSON; only the
  // decoder's outcome becomes the optional error.
  json value = json::parse(text);
  auto decoded = decode(value, out);
  if (decoded) return std::nullopt;
  return decoded.error();
}

template <class T> std::optional<std::string> error_of(const std::string& text) {
  // Value-initialised so each call decodes into a fresh target; only the error text is returned.
  T out{};
  return decode_text(text, out);
}

struct NumberCase {
  std::string number;
  bool fits;
};

// Lets gtest name each parameterised case by its number text.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.number; }

class UnsignedTest : public testing::TestWithParam<NumberCase> {};

// Line accepts 0 through 4294967295 only. Negatives, larger values, fractions, quoted numbers,
// booleans and null all fail with an error that repeats the value as written. The to_string
// comparison checks that an accepted value is kept exactly.
TEST_P(UnsignedTest, LineIsAnUnsigned32BitInteger) {
  const auto& c = GetParam();
  Position position;
  auto error = decode_text(R"({"line":)" + c.number + R"(,"character":0})", position);
  if (c.fits) {
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(std::to_string(position.line), c.number);
  } else {
    EXPECT_EQ(error, "line: expected an unsigned 32-bit integer, found " + c.number);
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnsignedTest,
                         testing::Values(NumberCase{"0", true}, NumberCase{"4294967295", true}, NumberCase{"-1", false},
                                         NumberCase{"4294967296", false}, NumberCase{"18446744073709551615", false},
                                         NumberCase{"-9223372036854775808", false}, NumberCase{"1.5", false},
                                         NumberCase{"\"1\"", false}, NumberCase{"true", false},
                                         NumberCase{"null", false}));

class SignedTest : public testing::TestWithParam<NumberCase> {};

// Version is signed 32-bit, -2147483648 through 2147483647: 4294967295 fits the unsigned line yet
// fails here, and the error wording drops "unsigned".
TEST_P(SignedTest, VersionIsASigned32BitInteger) {
  const auto& c = GetParam();
  VersionedTextDocumentIdentifier document;
  auto error = decode_text(R"({"uri":"file:///a.sim","version":)" + c.number + "}", document);
  if (c.fits) {
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(std::to_string(document.version), c.number);
  } else {
    EXPECT_EQ(error, "version: expected a 32-bit integer, found " + c.number);
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, SignedTest,
                         testing::Values(NumberCase{"-2147483648", true}, NumberCase{"2147483647", true},
                                         NumberCase{"0", true}, NumberCase{"-2147483649", false},
                                         NumberCase{"2147483648", false}, NumberCase{"4294967295", false},
                                         NumberCase{"-0.5", false}, NumberCase{"false", false}));

struct UriCase {
  std::string uri;
  std::optional<std::string> href;  // nothing when the text is no URL
};

void PrintTo(const UriCase& c, std::ostream* out) { *out << c.uri; }

class UriTest : public testing::TestWithParam<UriCase> {};

TEST_P(UriTest, DocumentUrisParseAsUrls) {
  const auto& c = GetParam();
  TextDocumentIdentifier document;
  // json builds and dumps the object, so every URI text arrives as a correctly escaped string
  // member.
  auto error = decode_text(json{{"uri", c.uri}}.dump(), document);
  if (c.href) {
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(document.uri.href, *c.href);
  } else {
    // The error quotes the text as JSON dumps it, so an empty URI appears as "".
    EXPECT_EQ(error, "uri: expected a URL string, found " + json(c.uri).dump());
  }
}

// Relative references and bare paths fail because they have no scheme; an opaque scheme such as
// untitled: passes unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, UriTest,
                         testing::Values(UriCase{"file:///w/a.sim", "file:///w/a.sim"},
                                         UriCase{"FILE:///w/x/../a.sim", "file:///w/a.sim"},
                                         UriCase{"file:///w/a b.sim", "file:///w/a%20b.sim"},
                                         UriCase{"untitled:Untitled-1", "untitled:Untitled-1"},
                                         UriCase{"", std::nullopt}, UriCase{"a.sim", std::nullopt},
                                         UriCase{"/w/a.sim", std::nullopt}, UriCase{"not a url", std::nullopt},
                                         UriCase{"http://exa mple.org/", std::nullopt}));

// A failed union is reported through the alternative the value most resembles, so the path points
// into that alternative rather than just naming the union.
TEST(Unions, DescribeTheAlternativeTheValueLooksLike) {
  struct Case {
    std::string params;
    std::string error;
  };
  const std::string range = R"({"start":{"line":0,"character":0},"end":{"line":0,"character":1}})";
  const Case item_cases[] = {
      // Only one alternative is an object, so its own failure is the precise one.
      {R"({"label":"f","documentation":{"kind":"markdown"}})", "documentation.value: expected a string, found nothing"},
      {R"({"label":"f","documentation":5})", "documentation: expected a string or an object, found 5"},
      // Two object alternatives: the one whose required members the value holds more of.
      {R"({"label":"f","textEdit":{"newText":"x","insert":)" + range + "}}",
       "textEdit.replace: expected an object, found nothing"},
      {R"({"label":"f","textEdit":{"range":)" + range + R"(,"newText":5}})",
       "textEdit.newText: expected a string, found 5"},
      // A tie goes to the first alternative in the protocol's order.
      {R"({"label":"f","textEdit":{"newText":"x"}})", "textEdit.range: expected an object, found nothing"},
  };
  // CompletionItemToResolve holds documentation as a string-or-object union and textEdit as a
  // union of two edit objects.
  for (const auto& c : item_cases) EXPECT_EQ(error_of<CompletionItemToResolve>(c.params), c.error) << c.params;

  const Case action_cases[] = {
      // A literal kind tells the file operations apart.
      {R"({"title":"t","edit":{"documentChanges":[{"kind":"delete"}]}})",
       "edit.documentChanges[0].uri: expected a URL string, found nothing"},
      {R"({"title":"t","edit":{"documentChanges":[{"kind":"create","uri":"file:///b.sim","options":{"overwrite":1}}]}})",
       "edit.documentChanges[0].options.overwrite: expected a boolean, found 1"},
      {R"({"title":"t","edit":{"documentChanges":[{"textDocument":{"uri":"file:///b.sim","version":"3"},"edits":[]}]}})",
       R"(edit.documentChanges[0].textDocument.version: expected a 32-bit integer, found "3")"},
      // Alternatives that all read as an object are named once.
      {R"({"title":"t","edit":{"documentChanges":[5]}})", "edit.documentChanges[0]: expected an object, found 5"},
  };
  // In CodeAction the document changes are a union of a text edit and the three file operations.
  for (const auto& c : action_cases) EXPECT_EQ(error_of<CodeAction>(c.params), c.error) << c.params;
}

TEST(Unions, DecodeTheAlternativeThatFits) {
  const std::string range = R"({"start":{"line":0,"character":0},"end":{"line":0,"character":1}})";
  CodeAction action;
  ASSERT_EQ(decode_text(R"({"title":"t","edit":{"documentChanges":[)"
                        R"({"kind":"rename","oldUri":"file:///a.sim","newUri":"file:///b.sim"},)"
                        R"({"textDocument":{"uri":"file:///b.sim","version":null},"edits":[{"range":)" +
                            range + R"(,"newText":"x"}]},{"kind":"delete","uri":"file:///b.sim"}]}})",
                        action),
            std::nullopt);
  // Each change decodes into its own alternative: the kind selects RenameFile or DeleteFile, and
  // an object without a kind becomes a TextDocumentEdit whose null version is kept as nullopt.
  const auto& changes = *action.edit->documentChanges;
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(std::get<RenameFile>(changes[0]).newUri.href, "file:///b.sim");
  EXPECT_EQ(std::get<TextDocumentEdit>(changes[1]).textDocument.version, std::nullopt);
  EXPECT_EQ(std::get<TextDocumentEdit>(changes[1]).edits.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<DeleteFile>(changes[2]));

  CompletionItemToResolve item;
  // With insert and replace both present, the InsertReplaceEdit alternative is chosen over the one
  // with a range.
  ASSERT_EQ(decode_text(R"({"label":"f","documentation":"d","textEdit":{"newText":"g","insert":)" + range +
                            R"(,"replace":)" + range + "}}",
                        item),
            std::nullopt);
  EXPECT_EQ(std::get<std::string>(*item.documentation), "d");
  EXPECT_EQ(std::get<InsertReplaceEdit>(*item.textEdit).newText, "g");

  ParameterInformation parameter;
  // A label may be a pair of unsigned offsets; variant index 1 is that pair, and its length and
  // each element are checked.
  ASSERT_EQ(decode_text(R"({"label":[4,9]})", parameter), std::nullopt);
  EXPECT_EQ(std::get<1>(parameter.label)[1], 9u);
  EXPECT_EQ(error_of<ParameterInformation>(R"({"label":[4]})"),
            "label: expected an array of 2 elements, found an array of 1 element");
  EXPECT_EQ(error_of<ParameterInformation>(R"({"label":[4,-9]})"),
            "label[1]: expected an unsigned 32-bit integer, found -9");
}

// Dictionary keys are decoded by their key type: URI keys are normalised like uri members, and
// string keys stay as written. An error inside a value names its key in the path.
TEST(Dictionaries, KeysAndValuesAreChecked) {
  WorkspaceEdit edit;
  ASSERT_EQ(decode_text(R"({"changes":{"FILE:///w/x/../a.sim":[]},"changeAnnotations":{"Ab":{"label":"l"}}})", edit),
            std::nullopt);
  ASSERT_EQ(edit.changes->entries.size(), 1u);
  EXPECT_EQ(edit.changes->entries[0].first.href, "file:///w/a.sim");
  EXPECT_EQ(edit.changeAnnotations->entries[0].first, "Ab");
  EXPECT_EQ(edit.changeAnnotations->entries[0].second.label, "l");

  // A bad key is reported on the dictionary itself, with the key quoted as found.
  EXPECT_EQ(error_of<WorkspaceEdit>(R"({"changes":{"nope":[]}})"),
            R"(changes: expected a URL string as member name, found "nope")");
  EXPECT_EQ(error_of<WorkspaceEdit>(R"({"changes":{"file:///a.sim":[{"range":{"start":{"line":0,"character":0},)"
                                    R"("end":{"line":0,"character":0}},"newText":1}]}})"),
            "changes.file:///a.sim[0].newText: expected a string, found 1");
  EXPECT_EQ(error_of<WorkspaceEdit>(R"({"changeAnnotations":{"a":{"label":"l","needsConfirmation":"yes"}}})"),
            R"(changeAnnotations.a.needsConfirmation: expected a boolean, found "yes")");
}

// Members that FormattingOptions does not describe go to properties in their order, each decoded
// as a boolean, a 32-bit integer or a string.
TEST(IndexSignatures, OtherMembersOfFormattingOptionsHaveTheirOwnType) {
  FormattingOptions options;
  ASSERT_EQ(decode_text(R"({"tabSize":2,"insertSpaces":true,"trimFinalNewlines":false,"x-a":true,"x-b":-3,"x-c":"s"})",
                        options),
            std::nullopt);
  EXPECT_EQ(options.trimFinalNewlines, false);
  ASSERT_EQ(options.properties.entries.size(), 3u);  // the described members are not among them
  EXPECT_EQ(options.properties.entries[0].first, "x-a");
  EXPECT_EQ(std::get<bool>(options.properties.entries[0].second), true);
  EXPECT_EQ(std::get<Integer>(options.properties.entries[1].second), -3);
  EXPECT_EQ(std::get<std::string>(options.properties.entries[2].second), "s");

  // 1.5 looks like a number, so only the integer alternative is named. null matches none of the
  // alternatives, so all three are listed.
  EXPECT_EQ(error_of<FormattingOptions>(R"({"tabSize":2,"insertSpaces":true,"x":1.5})"),
            "x: expected a 32-bit integer, found 1.5");
  EXPECT_EQ(error_of<FormattingOptions>(R"({"tabSize":2,"insertSpaces":true,"x":null})"),
            "x: expected a boolean, a 32-bit integer or a string, found null");
  // A described member keeps its own type rather than the signature's.
  EXPECT_EQ(error_of<FormattingOptions>(R"({"tabSize":"2","insertSpaces":true})"),
            R"(tabSize: expected an unsigned 32-bit integer, found "2")");
}

// ReferenceParams takes the document, position and both progress tokens from its bases, plus its
// own context.
TEST(Structures, DerivedStructuresReadTheMembersOfTheirBases) {
  ReferenceParams params;
  ASSERT_EQ(decode_text(R"({"textDocument":{"uri":"file:///a.sim"},"position":{"line":3,"character":4},)"
                        R"("workDoneToken":"w","partialResultToken":7,"context":{"includeDeclaration":true}})",
                        params),
            std::nullopt);
  EXPECT_EQ(params.textDocument.uri.href, "file:///a.sim");
  EXPECT_EQ(params.position.line, 3u);
  EXPECT_EQ(std::get<std::string>(*params.workDoneToken), "w");
  EXPECT_EQ(std::get<Integer>(*params.partialResultToken), 7);
  EXPECT_TRUE(params.context.includeDeclaration);
}

// Params held as text are described from their kind where it rules the structure out; the words must be the
// decoder's own on the tree, and every other answer must come from the tree itself.
template <class T> void expect_same_in_both_forms(const std::string& text) {
  T from_tree{};
  T from_text{};
  json tree = json::parse(text);
  auto expected = decode(tree, from_tree);
  auto held = jsonrpc::Params::from_text(text);
  // When shallow_mismatch can answer from the held text alone, the tree decode must fail with the
  // same words, and the params must still be held as text, so no tree was built for them.
  if (auto shallow = shallow_mismatch<T>(held)) {
    ASSERT_FALSE(expected) << text;
    EXPECT_EQ(*shallow, expected.error()) << text;
    EXPECT_TRUE(held.held_as_text()) << "a tree was read for " << text;
  }
  // In every case, whether or not the shallow check answered, decoding the held params must give
  // the tree decode's result or error.
  EXPECT_EQ(decode(held, from_text), expected) << text;
}

TEST(ParamsHeldAsText, DescribedAsTheTreeIs) {
  // Arrays, nested arrays, objects and padded whitespace are decoded into each shape the decoder
  // handles: structures, arrays, fixed-size arrays, unions, maps, ignored values, a literal and an
  // unsigned.
  for (std::string text : {"[]", "[[]]", "[1,{\"line\":1}]", "{}", "{\"line\":1,\"character\":2}", " [ [ ] ] ", "[1,2]",
                           "[\"a\"]", "{\"a\":[1]}", "{\"x\":{}}"}) {
    expect_same_in_both_forms<Position>(text);
    expect_same_in_both_forms<CancelParams>(text);
    expect_same_in_both_forms<HoverParams>(text);
    expect_same_in_both_forms<std::vector<Position>>(text);
    expect_same_in_both_forms<std::array<Integer, 2>>(text);
    expect_same_in_both_forms<std::variant<Integer, std::string>>(text);
    expect_same_in_both_forms<std::variant<std::vector<Integer>, Position>>(text);
    expect_same_in_both_forms<Map<std::string, Integer>>(text);
    expect_same_in_both_forms<IgnoredObject>(text);
    expect_same_in_both_forms<Ignored>(text);
    expect_same_in_both_forms<Literal<"x">>(text);
    expect_same_in_both_forms<UInteger>(text);
  }
}

}  // namespace
}  // namespace tarnu::lsp
