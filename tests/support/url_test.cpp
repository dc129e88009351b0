// URL normalisation: the results the URL Standard gives, and a differential run against a browser-grade parser.
#include "support/url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu::support {
namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view input;
  std::optional<std::string_view> href;  // nothing: the parser must fail
};

// JSON text of possibly ill-formed UTF-8, for failure messages.
std::string quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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
      {"file:///C:x/../y", "file:///y"},       // and only when it is the whole segment (Node 20 keeps "C:x")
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
      // Node 20 accepts these: it skips the Bidi rule, which every label of a domain with a right-to-left
      // label must pass, and it accepts Punycode labels that decode to plain ASCII.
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
  for (const std::string_view c : {" "sv, "<"sv, ">"sv, "["sv, "]"sv, "^"sv, "|"sv, "\0"sv}) {
    for (const std::string_view scheme : {"http://a", "foo://a", "file://a"}) {
      const std::string input = std::string(scheme) + std::string(c) + "b/";
      EXPECT_EQ(normalize_url(input), std::nullopt) << quoted(input);
    }
  }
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
      // Node 20 leaves the path empty here, although ".." as the last segment always leaves an empty one.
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

// ---- Differential test against Node's URL parser ----------------------------------------------------------------

std::optional<std::string> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One JSON string per line; other lines are comments.
std::vector<std::string> read_corpus(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> inputs;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.front() == '"') inputs.push_back(nlohmann::json::parse(line).get<std::string>());
  }
  return inputs;
}

// Every scheme kind with every kind of authority, host and path, the path chosen in rotation.
std::vector<std::string> combined_inputs() {
  const std::vector<std::string_view> schemes = {"http:", "HTTPS:", "ws:", "wss:", "ftp:", "file:", "FILE:", "foo:",
                                                 "git:", "untitled:", "vscode-notebook-cell:", "Mailto:"};
  const std::vector<std::string_view> openings = {"", "/", "//", "///", "\\\\", "//u:p@"};
  const std::vector<std::string_view> hosts = {
      "", "host", "HOST.Example.COM.", "localhost", "LOCALHOST", "C:", "c|", "a.b.c.", "a^b", "a\x01",
      "127.0.0.1", "0x7f.1", "4294967296", "1.2.3.08", "[::1]", "[1:0:0:2::3:0]", "[::ffff:192.168.0.1]", "[",
      "café", "xn--caf-dma", "xn--a", "ÿ.example", "sub.例え.jp", "a b", "a%20b", "a%", "ex%41mple", "%zz",
      "a:b", "a:", "a:65536", "a:0080", "h:8080", "u@h", "@h", ":@h"};
  const std::vector<std::string_view> paths = {
      "", "/", "/a/b", "/a b/ü", "/%2e%2E/x", "/./a/../b", "/C:/../x", "/c|/x", "\\a\\b", "/a/b/..", "/.", "//x",
      "/a%2fb", "/{}`^|\"<>'", "?q=1&r='s'", "#frag ment", "/x?a#b", "/x?é#é", "?", "#", "/a/./"};
  std::vector<std::string> inputs;
  std::size_t rotation = 0;
  for (const auto scheme : schemes) {
    for (const auto opening : openings) {
      for (const auto host : hosts) {
        const auto path = paths[rotation++ % paths.size()];
        inputs.push_back(std::string(scheme) + std::string(opening) + std::string(host) + std::string(path));
      }
    }
  }
  return inputs;
}

std::vector<std::string> long_inputs() {
  return {"file:///" + repeat("a/", 5000),
          "http://a/" + repeat("../", 3000),
          "http://a/" + repeat("%", 10000),
          "http://a/" + repeat("é", 5000),
          "foo:" + repeat("x", 20000),
          "http://a/?" + repeat("'", 5000),
          "http://a/#" + repeat("`", 5000),
          "http://" + repeat("u", 5000) + ":" + repeat("p", 5000) + "@h/",
          "file:///" + repeat("./", 3000) + "x",
          "foo:/" + repeat("../", 2000) + "x",
          "foo:/" + repeat("/", 3000),
          "http://a:" + repeat("0", 5000) + "1/",
          "http://[" + repeat("1:", 1000) + "]/",
          "http://" + repeat("0.", 2000) + "0/",
          repeat("a", 10000) + ":x",
          "http://a/" + repeat(std::string(1, '\0'), 1000),
          "file:///C:/" + repeat("../", 1000) + "x",
          "http://" + repeat("%41", 3000) + "/",
          "http://" + repeat("a", 5000) + "/",
          "http://" + repeat("ü", 900) + "/",
          "foo://" + repeat("é", 3000) + "/",
          repeat(" ", 5000) + "http://a/" + repeat(" ", 5000),
          repeat("\t", 3000) + "http://a/" + repeat("\n", 3000)};
}

std::vector<std::size_t> code_point_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

// Seeds with a few random edits each: inserted delimiters, dots, escapes, digits and letters, deleted code points,
// duplicated stretches. The generator is seeded, so the inputs are the same on every run.
std::vector<std::string> mutated_inputs(std::size_t count) {
  const std::vector<std::string_view> seeds = {
      "file:///home/u/My%20Project/a.simf", "file:///C:/Users/x/a.simf", "file:///c|/x", "file://host/share/x",
      "file://localhost/x", "file:///a/./b/../c", "file:\\\\server\\share", "FILE:c:x", "untitled:Untitled-1",
      "vscode-notebook-cell:/home/u/nb.ipynb#W0sZmlsZQ%3D%3D", "git:/a.simf?{\"ref\":\"HEAD\"}#L1",
      "mailto:x@example.com", "a:b c?d#e", "http://user:pass@host:8080/p/a/t/h?query=1#frag", "https://a.b.c:443/",
      "ws://h:80/x", "ftp://h:21/", "foo://u:p@h:1/x?y#z", "foo:/a/b/../c", "foo:///x", "foo://h", "http://127.0.0.1/",
      "http://0x7f.1/", "http://4294967295/", "http://1.2.3/", "http://[::1]/", "http://[1:0:0:2::3:0]:80/",
      "http://[::ffff:1.2.3.4]/", "http://café.com/", "http://xn--caf-dma.com/", "http://faß.de/", "http://ＡＢＣ.com/",
      "http://a%C2%ADb/", "http://a..b/", "http://a/b/c/./../../g", "http://a/%2e%2E/x", "http://a/?'\"<> #`",
      "http:\\\\a\\b"};
  const std::vector<std::string_view> pieces = {
      "/", "\\", "//", ".", "..", "%2e", ":", "::", "@", "[", "]", "?", "#", "%", "%41", "%zz", " ", "\t", "\x01",
      "\x7F", "|", "^", "'", "\"", "~", "0x", "0", "1", "9", "255", "65536", "a", "Z", "é", "ß", "日", "\u200D",
      "\u00AD", "\uFF0E", "xn--", "localhost", "C:", "c|"};
  std::mt19937 random(20240611);
  std::vector<std::string> inputs;
  while (inputs.size() < count) {
    std::string text(seeds[random() % seeds.size()]);
    for (unsigned edits = 1 + random() % 3; edits > 0; --edits) {
      const auto starts = code_point_starts(text);
      const std::size_t at = starts[random() % starts.size()];
      switch (random() % 3) {
        case 0:
          text.insert(at, pieces[random() % pieces.size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, *std::upper_bound(starts.begin(), starts.end(), at) - at);
          break;
        default: {
          const std::size_t end = starts[random() % starts.size()];
          if (end > at) text.insert(at, text.substr(at, end - at));
        }
      }
    }
    inputs.push_back(std::move(text));
  }
  return inputs;
}

// Runs the reference script over `inputs`; the results are in input order, nothing for a rejected input.
std::vector<std::optional<std::string>> run_reference(const std::string& node, const std::vector<std::string>& inputs) {
  const char* temp = std::getenv("TMPDIR");
  std::string name = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/tarnu_url_inputs_XXXXXX";
  const int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0) << name;
  if (fd < 0) return {};
  ::close(fd);
  {
    std::ofstream file(name);
    for (const auto& input : inputs) file << nlohmann::json(input).dump() << '\n';
  }
  const std::string script = std::string(TARNU_SOURCE_DIR) + "/tests/support/url_reference.mjs";
  const std::string command = shell_quote(node) + " " + shell_quote(script) + " " + shell_quote(name);
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
  }
  std::remove(name.c_str());

  std::vector<std::optional<std::string>> results;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto value = nlohmann::json::parse(line);
    results.push_back(value.is_null() ? std::nullopt : std::optional(value.get<std::string>()));
  }
  return results;
}

std::string shorten(std::string_view text) {
  const std::string json = quoted(text);
  return json.size() > 160 ? json.substr(0, 160) + "..." : json;
}

// Where Node 20 departs from the URL Standard, or judges a domain by newer Unicode data, the input stays out of
// the comparison; the tables above check the Standard's results for such inputs.
//   Left out of the corpus file:
//     http://ೳ/, http://𑼀/ : U+0CF3 and U+11F00 (Unicode 15) are combining marks, which cannot start a label.
//     http://١/, http://aא/, http://1.א/, http://0א/, http://א.١/, http://xn--9hb/ : Node skips the Bidi rule.
//     http://xn--abc-/, http://xn--xn--a-/ : Node accepts Punycode labels that decode to ASCII only.
//     foo:/.., foo:/..#f, foo://h/.., foo:/a/./b/../../../.. : Node drops the empty segment that a last ".." leaves.
//     http:// with a label of 2000 CJK code points: ICU's Punycode stops at 1000 code points, so the parser fails.
//   Generated inputs, skipped by value:
const std::set<std::string_view> kNodeDepartures = {
    // Node takes any first segment that starts with a drive letter for a drive.
    "FILE:a:0080/%2e%2E/x",
    "FILE:///a:b/%2e%2E/x",
    // Node keeps the dot segments that follow a segment starting with a dot.
    "file:///a/.b/../c",
    "file:///a.b/.file:///a./b/../c",
    // Node accepts Punycode labels that decode to ASCII only.
    "http://xn--ca-://xn--caf-dma.com/",
    "http://xn--caf-/da.com/Z",
};

TEST(UrlDifferentialTest, MatchesNode) {
  const auto node = find_on_path("node");
  if (!node) {
    GTEST_SKIP() << "node is not on PATH: the URL differential test did not run";
  }

  std::vector<std::string> inputs = read_corpus(std::string(TARNU_TEST_DATA) + "/url_corpus.jsonl");
  ASSERT_GT(inputs.size(), 1000u);
  for (auto& input : combined_inputs()) inputs.push_back(std::move(input));
  for (auto& input : long_inputs()) inputs.push_back(std::move(input));
  for (auto& input : mutated_inputs(1500)) inputs.push_back(std::move(input));

  const auto expected = run_reference(*node, inputs);
  ASSERT_EQ(expected.size(), inputs.size()) << "the reference script did not answer every input";
  std::size_t differences = 0;
  std::size_t skipped = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (kNodeDepartures.contains(inputs[i])) {
      ++skipped;
      continue;
    }
    const auto href = normalize_url(inputs[i]);
    if (href != expected[i]) {
      if (++differences <= 25) {
        ADD_FAILURE() << "input " << shorten(inputs[i]) << "\n  ours: " << (href ? shorten(*href) : "failure")
                      << "\n  node: " << (expected[i] ? shorten(*expected[i]) : "failure");
      }
    }
    // The href of a URL parses to itself.
    if (href) {
      EXPECT_EQ(normalize_url(*href), href) << "input " << shorten(inputs[i]);
    }
  }
  EXPECT_EQ(differences, 0u) << "of " << inputs.size() << " inputs";
  EXPECT_EQ(skipped, kNodeDepartures.size()) << "a listed departure is no longer generated";
}

}  // namespace
}  // namespace tarnu::support
