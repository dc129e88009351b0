// URL normalisation: the results the URL Standard gives, and a differential run against the Standard's reference
// implementation over a corpus of its results.
#include "support/url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu::support {
namespace {

using namespace std::string_view_literals;

// href holds the exact string normalize_url must return for input.
struct Case {
  std::string_view input;
  std::optional<std::string_view> href;  // nothing: the parser must fail
};

// JSON text of possibly ill-formed UTF-8, for failure messages.
std::string quoted(std::string_view text) {
  // The dump is on one line (indent -1) and not escaped to ASCII. The replace handler puts U+FFFD
  // in place of ill-formed bytes where dump would otherwise throw.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Each case is checked with EXPECT rather than ASSERT, so every failing input is reported, not
// just the first.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const auto href = normalize_url(c.input);
    if (c.href) {
      EXPECT_EQ(href, std::string(*c.href)) << "input: " << quoted(c.input);
    } else {
      EXPECT_EQ(href, std::nullopt) << "input: " << quoted(c.input);
    }
  }
}

TEST(UrlTest, NormalizesWhatEditorsSend) {
  expect_cases({
      {"file:///home/u/main.simf", "file:///home/u/main.simf"},
      {"FILE:///home/u/main.simf", "file:///home/u/main.simf"},
      {"file:///home/u/My Project/a b.simf", "file:///home/u/My%20Project/a%20b.simf"},
      {"file:///home/jürgen/café.simf", "file:///home/j%C3%BCrgen/caf%C3%A9.simf"},
      {"file:///home/u/%7e/%41.simf", "file:///home/u/%7e/%41.simf"},  // escapes are kept as written
      {"file:///c%3A/Users/x.simf", "file:///c%3A/Users/x.simf"},
      {"file:///C:/Users/x.simf", "file:///C:/Users/x.simf"},
      {"file:///c|/x", "file:///c:/x"},
      {"file:c|/x", "file:///c:/x"},
      {"file://C|/x", "file:///C:/x"},
      {"file://c:?q", "file:///c:?q"},
      {"file:///C:/../../x", "file:///C:/x"},
      {"file:///C|/a/%2e%2E/..", "file:///C:/"},
      {"file:///x/C|/y", "file:///x/C|/y"},  // a drive letter only as the first segment
      {"file:///C:x/../y", "file:///y"},     // and only when it is the whole segment
      {"file://localhost/x", "file:///x"},
      {"file://LocalHost/x", "file:///x"},
      {"file://host/share/a.simf", "file://host/share/a.simf"},
      {"file://host/C|/x", "file://host/C:/x"},
      {"file:\\\\server\\share\\x", "file://server/share/x"},
      {"file:", "file:///"},
      {"file:/x?y#z", "file:///x?y#z"},
      {"untitled:Untitled-1", "untitled:Untitled-1"},
      {"Untitled:Untitled 1", "untitled:Untitled 1"},
      {"vscode-notebook-cell:/home/u/nb.ipynb#W0sZmlsZQ%3D%3D",
       "vscode-notebook-cell:/home/u/nb.ipynb#W0sZmlsZQ%3D%3D"},
      {"vscode-notebook-cell://ssh-remote%2Bhost/nb.ipynb#X1", "vscode-notebook-cell://ssh-remote%2Bhost/nb.ipynb#X1"},
      {R"(git:/a.simf?{"path":"c:\\x","ref":"~"}#L1)", R"(git:/a.simf?{%22path%22:%22c:\\x%22,%22ref%22:%22~%22}#L1)"},
      {"mailto:x@example.com", "mailto:x@example.com"},
  });
}

TEST(UrlTest, StripsControlsAndNewlines) {
  // Leading and trailing C0 controls and spaces are stripped, and tabs, LF and CR are removed
  // anywhere, even inside the scheme. DEL and inner controls are percent-encoded instead. An input
  // that is empty after stripping has no scheme and fails.
  expect_cases({
      {" \t\0\x1Fhttp://a/\x01 \n"sv, "http://a/"},
      {"h\tt\nt\rp:/\n/a/\tb"sv, "http://a/b"},
      {"http://a/ "sv, "http://a/"},
      {"http://a/\x7F"sv, "http://a/%7F"},
      {"a:\0b\x1F?\x01#\x02x"sv, "a:%00b%1F?%01#%02x"},
      {"\0"sv, std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
  });
}

TEST(UrlTest, ParsesSchemesAndAuthorities) {
  expect_cases({
      {"HTTP://EXAMPLE.COM/A?B#C", "http://example.com/A?B#C"},
      {"a1+-.:x", "a1+-.:x"},
      {"http:\\\\a\\b", "http://a/b"},
      {"http:a", "http://a/"},
      {"http:/\\/\\a/", "http://a/"},
      {"foo://a\\b", std::nullopt},  // a backslash only ends the authority of special schemes
      {"foo://", "foo://"},
      {"foo:///x", "foo:///x"},
      {"foo://h", "foo://h"},
      {"http://a?", "http://a/?"},
      {"http://u@h@i/", "http://u%40h@i/"},
      {"http://a:b:c@h/", "http://a:b%3Ac@h/"},
      {"http://:@h/", "http://h/"},
      {"http://@h/", "http://h/"},
      {"http://us er:pä;ss@h/", "http://us%20er:p%C3%A4%3Bss@h/"},
      {"foo://u:p@h:1/", "foo://u:p@h:1/"},
      {"http://a:80/", "http://a/"},
      {"https://a:0443/", "https://a/"},
      {"wss://a:443/", "wss://a/"},
      {"ws://a:443/", "ws://a:443/"},
      {"ftp://a:21/", "ftp://a/"},
      {"foo://a:80/", "foo://a:80/"},
      {"http://a:/", "http://a/"},
      {"http://a:0000000000000000000000008080/", "http://a:8080/"},
      {"http://a:65535", "http://a:65535/"},
      {"http://a:80\\x", "http://a/x"},
      {"", std::nullopt},
      {"a", std::nullopt},
      {"1a:x", std::nullopt},
      {"a_b:x", std::nullopt},
      {"http:", std::nullopt},
      {"http://", std::nullopt},
      {"http://u@/", std::nullopt},
      {"http://:80/", std::nullopt},
      {"foo://:80/", std::nullopt},
      {"http://a:65536/", std::nullopt},
      {"http://a:8a/", std::nullopt},
      {"foo://a:80\\x", std::nullopt},
      {"file://h:80/", std::nullopt},
      {"file://u@h/", std::nullopt},
  });
}

TEST(UrlTest, ParsesIpAddresses) {
  expect_cases({
      {"http://127.0.0.1/", "http://127.0.0.1/"},
      {"http://0x7F.1/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://1.2.65535/", "http://1.2.255.255/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://%31%32%37.0.0.1/", "http://127.0.0.1/"},
      {"http://１２７.０.０.１/", "http://127.0.0.1/"},
      {"http://0x00000000000000000000000000000001/", "http://0.0.0.1/"},
      {"http://4294967296/", std::nullopt},
      {"http://1.2.65536/", std::nullopt},
      {"http://256.0.0.1/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://1..2/", std::nullopt},
      {"http://1.2.3.09/", std::nullopt},
      {"http://a.09/", std::nullopt},  // ends in a number, so it must be an address
      {"http://a.0x/", std::nullopt},
      {"http://18446744073709551617/", std::nullopt},
      {"http://a.b.c.d.e/", "http://a.b.c.d.e/"},
      {"http://1.a/", "http://1.a/"},
      {"http://1.2.3.4../", "http://1.2.3.4../"},
      {"foo://0x7F.1/", "foo://0x7F.1/"},
      {"file://0x7F.1/x", "file://127.0.0.1/x"},

      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {"http://[::]/", "http://[::]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[1:0:0:2:0:0:3:4]/", "http://[1::2:0:0:3:4]/"},
      {"http://[1:0:1:0:1:0:1:0]/", "http://[1:0:1:0:1:0:1:0]/"},
      {"http://[ABCD::0001:0]/", "http://[abcd::1:0]/"},
      {"http://[::ffff:192.168.0.1]:8080/", "http://[::ffff:c0a8:1]:8080/"},
      {"http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:102:304]/"},
      {"foo://[::1]:1/", "foo://[::1]:1/"},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7]/", std::nullopt},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[:1]/", std::nullopt},
      {"http://[1:]/", std::nullopt},
      {"http://[12345::]/", std::nullopt},
      {"http://[::1.2.3.04]/", std::nullopt},
      {"http://[::1.2.3]/", std::nullopt},
      {"http://[::1.2.3.256]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", std::nullopt},
      {"http://[::%31]/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[::1]x/", std::nullopt},
      {"foo://[v1.x]/", std::nullopt},
  });
}

TEST(UrlTest, MapsDomainsToAscii) {
  // Domains are mapped and lowercased, fullwidth forms folded, U+3002 treated as a dot, and soft
  // hyphen and BOM removed, even when percent-encoded. Unicode labels become xn-- Punycode. U+200C
  // is accepted only in the virama context shown, a leading combining mark fails, and ill-formed
  // or empty Punycode fails.
  expect_cases({
      {"http://Bücher.example/", "http://xn--bcher-kva.example/"},
      {"http://faß.de/", "http://xn--fa-hia.de/"},  // nontransitional: ß stays
      {"http://ＡＢＣ.com/", "http://abc.com/"},
      {"http://a\u3002b/", "http://a.b/"},
      {"http://a%C2%ADb/", "http://ab/"},
      {"http://%ef%bb%bfa/", "http://a/"},
      {"http://XN--CAF-DMA.com/", "http://xn--caf-dma.com/"},
      {"http://-a-.ab--c/", "http://-a-.ab--c/"},  // hyphens are not checked
      {"http://a..b/", "http://a..b/"},            // nor label lengths
      {"http://\u0915\u094D\u200C/", "http://xn--11b6iv14e/"},
      {"http://\u05D0\u05D1/", "http://xn--4dbc/"},
      {"http://a*b/", "http://a*b/"},
      {"http://%C2%AD/", std::nullopt},  // maps to the empty string
      {"http://a\u200Cb/", std::nullopt},
      {"http://\u0915\u094D\u200D\u200D/", std::nullopt},  // a joiner only after a virama
      {"http://\u0301a/", std::nullopt},
      {"http://xn--a/", std::nullopt},
      {"http://xn--/", std::nullopt},
      {"http://xn--ab--c/", std::nullopt},
      {"http://%FF/", std::nullopt},
      {"http://a\u3000b/", std::nullopt},
      {"http://%41%25/", std::nullopt},
      // Every label of a domain with a right-to-left label must pass the Bidi rule; a Punycode label must not
      // decode to plain ASCII.
      {"http://1.\u05D0/", std::nullopt},
      {"http://a\u05D0/", std::nullopt},
      {"http://\u0661/", std::nullopt},
      {"http://xn--abc-/", std::nullopt},
      {"http://xn--xn--a-/", std::nullopt},
      {"http://xn---n---/", std::nullopt},
      {"http://xn---n3h/", std::nullopt},  // a leading delimiter is not Punycode
  });
}

TEST(UrlTest, RejectsForbiddenHostCodePoints) {
  // Each forbidden character is put between "a" and "b/" for a special, an opaque and a file host,
  // and every one of the 24 inputs must fail.
  for (const std::string_view c : {" "sv, "<"sv, ">"sv, "["sv, "]"sv, "^"sv, "|"sv, "\0"sv}) {
    for (const std::string_view scheme : {"http://a", "foo://a", "file://a"}) {
      const std::string input = std::string(scheme) + std::string(c) + "b/";
      EXPECT_EQ(normalize_url(input), std::nullopt) << quoted(input);
    }
  }
  // Special hosts are percent-decoded before the checks, so %25 yields a forbidden '%'. An opaque
  // foo host instead percent-encodes controls, DEL and non-ASCII bytes, but a space still fails
  // there.
  expect_cases({
      {"http://a%b/", std::nullopt},
      {"http://a%25b/", std::nullopt},
      {"http://a%00b/", std::nullopt},
      {"http://a\x01"
       "b/",
       std::nullopt},
      {"foo://a%b/", "foo://a%b/"},  // an opaque host keeps escapes and bytes the domain rules reject
      {"foo://a\x01\x7F\u00E9/", "foo://a%01%7F%C3%A9/"},
      {"foo://a b/", std::nullopt},
  });
}

TEST(UrlTest, ResolvesPathsAndEncodesComponents) {
  expect_cases({
      {"http://a/b/c/./../../g", "http://a/g"},
      {"http://a/b/c/..", "http://a/b/"},
      {"http://a/b/%2e%2E/c/.%2E", "http://a/"},
      {"http://a/b/..%2f", "http://a/b/..%2f"},
      {"http://a/...", "http://a/..."},
      {"http://h/a/.b/./c/.b/..", "http://h/a/.b/c/"},
      {"http://a/b\\..\\c", "http://a/c"},
      {"foo://h/b\\..\\c", "foo://h/b\\..\\c"},
      {"foo:/a/b/../../c", "foo:/c"},
      {"foo:/.//x", "foo:/.//x"},  // without "/." the empty first segment would read back as a host
      {"foo:/a/..//x", "foo:/.//x"},
      {"foo://h/..//x", "foo://h//x"},
      // ".." as the last segment always leaves an empty one.
      {"foo:/..", "foo:/"},
      {"foo://h/..", "foo://h/"},
      {"foo:/a/../..?x", "foo:/?x"},
      {"http://a/ \"<>`{}|^'?x", "http://a/%20%22%3C%3E%60%7B%7D|^'?x"},
      {"http://a/?' \"<>`{}", "http://a/?%27%20%22%3C%3E`{}"},
      {"foo://a/?' \"<>", "foo://a/?'%20%22%3C%3E"},
      {"http://a/# \"<>`{}'", "http://a/#%20%22%3C%3E%60{}'"},
      {"http://a/?a#b#c", "http://a/?a#b#c"},
      {"http://a/é?é#é", "http://a/%C3%A9?%C3%A9#%C3%A9"},
      {"mailto:a b", "mailto:a b"},
      {"a:b ?x", "a:b ?x"},
      {"a: \"<>`{}é", "a: \"<>`{}%C3%A9"},
      {"a:/..", "a:/"},
      {"a:..", "a:.."},
  });
}

TEST(UrlTest, DecodesIllFormedUtf8AsReplacementCharacters) {
  // Each ill-formed subsequence becomes one U+FFFD, written %EF%BF%BD. An overlong F0 80 80 80
  // gives four, a surrogate ED A0 80 gives three, and a truncated E2 82 gives one. In a host the
  // same byte fails the parse.
  expect_cases({
      {"http://a/\xFF", "http://a/%EF%BF%BD"},
      {"a:\xE2\x82", "a:%EF%BF%BD"},
      {"a:\xE2\x82x\xC3", "a:%EF%BF%BDx%EF%BF%BD"},
      {"a:\xF0\x80\x80\x80", "a:%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"a:\xED\xA0\x80", "a:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"a:\xF4\x90\x80\x80", "a:%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"a:\xF0\x9F\x98\x80\x80", "a:%F0%9F%98%80%EF%BF%BD"},
      {"a:\t\xC3\n\xA9", "a:%EF%BF%BD%EF%BF%BD"},  // bytes become text before tabs and newlines go
      {"http://\xFF/", std::nullopt},
  });
}

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  // Reserving the final size lets the loop append without reallocating.
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(UrlTest, HandlesHugeInputs) {
  constexpr std::size_t kTimes = 200'000;
  EXPECT_EQ(normalize_url("http://a/" + repeat("../", kTimes) + "x"), "http://a/x");
  EXPECT_EQ(normalize_url("foo:/" + repeat("a/..//", kTimes)), "foo:/." + repeat("/", kTimes + 1));
  EXPECT_EQ(normalize_url("file:///" + repeat("a/", kTimes)).value_or("").size(), 8 + 2 * kTimes);
  EXPECT_EQ(normalize_url("a:" + repeat(" ", kTimes) + "x"), "a:" + repeat(" ", kTimes) + "x");
  EXPECT_EQ(normalize_url("http://a/?" + repeat("\"", kTimes)), "http://a/?" + repeat("%22", kTimes));
  EXPECT_EQ(normalize_url("http://" + repeat("[", kTimes) + "/"), std::nullopt);
  EXPECT_EQ(normalize_url("http://[" + repeat("1:", kTimes) + "]/"), std::nullopt);
  EXPECT_EQ(normalize_url("http://" + repeat("1.", kTimes) + "/"), std::nullopt);
  EXPECT_EQ(normalize_url("http://" + repeat("a", kTimes) + "/").value_or("").size(), 8 + kTimes);
  EXPECT_EQ(normalize_url("http://a:" + repeat("0", kTimes) + "1/"), "http://a:1/");
  EXPECT_EQ(normalize_url(repeat("a", kTimes) + ":"), repeat("a", kTimes) + ":");
}

// ---- Differential test against the URL Standard's reference implementation ---------------------------------------

// The inputs of a corpus file and the href the reference implementation gives each (nothing where it rejects
// the input): ["input", "href"] per line, other lines comments. url_reference.sh writes and checks the hrefs.
std::vector<std::pair<std::string, std::optional<std::string>>> read_corpus(const std::string& path) {
  // Binary mode keeps every byte, including a CR before the newline, exactly as the corpus holds
  // it.
  std::ifstream file(path, std::ios::binary);
  std::vector<std::pair<std::string, std::optional<std::string>>> rows;
  for (std::string line; std::getline(file, line);) {
    // Only lines starting with '[' are rows; blank and comment lines are skipped.
    if (line.empty() || line.front() != '[') continue;
    // A malformed row makes parse or at() throw, which fails the test instead of skipping the row.
    const auto row = nlohmann::json::parse(line);
    rows.emplace_back(row.at(0).get<std::string>(),
                      row.at(1).is_null() ? std::nullopt : std::optional(row.at(1).get<std::string>()));
  }
  return rows;
}

// The JSON quoting is cut to 160 characters so a huge input does not flood the failure message.
std::string shorten(std::string_view text) {
  const std::string json = quoted(text);
  return json.size() > 160 ? json.substr(0, 160) + "..." : json;
}

TEST(UrlDifferentialTest, MatchesTheReferenceImplementation) {
  // TARNU_TEST_DATA comes from outside this file. The size asserts stop a missing or unreadable
  // corpus, which reads as zero rows, from passing unnoticed.
  auto rows = read_corpus(std::string(TARNU_TEST_DATA) + "/url_corpus.jsonl");
  ASSERT_GT(rows.size(), 1000u);
  auto generated = read_corpus(std::string(TARNU_TEST_DATA) + "/url_generated.jsonl");
  ASSERT_GT(generated.size(), 4000u);
  rows.insert(rows.end(), generated.begin(), generated.end());

  std::size_t differences = 0;
  for (const auto& [input, expected] : rows) {
    const auto href = normalize_url(input);
    // Every difference is counted, but only the first 25 are printed.
    if (href != expected && ++differences <= 25) {
      ADD_FAILURE() << "input " << shorten(input) << "\n  ours:      " << (href ? shorten(*href) : "failure")
                    << "\n  reference: " << (expected ? shorten(*expected) : "failure");
    }
    // The href of a URL parses to itself.
    if (href) {
      // Normalizing must be idempotent: feeding a produced href back must return the same href.
      EXPECT_EQ(normalize_url(*href), href) << "input " << shorten(input);
    }
  }
  EXPECT_EQ(differences, 0u) << "of " << rows.size() << " inputs";
}

}  // namespace
}  // namespace tarnu::support
