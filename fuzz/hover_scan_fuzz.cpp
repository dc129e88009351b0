// The one-pass definition scan and the index of definitions against the line-by-line reference scans
// (find_user_function, then find_user_constant), the indexed hover against the scanning one, and the line
// trim against the trim by code point: each pair must agree on every input.
//
// Input: a selector, a word and a position from the front of the data (FuzzedDataProvider), the text from the
// rest. The word is either fuzzed or cut out of the text after a "fn " or "const ", so that it is often defined.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/definition_index.h"
#include "document/definition_line.h"
#include "hover/hover.h"
#include "hover/user_symbols.h"
#include "support/unicode.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "hover_scan_fuzz: %s\n", what);
  std::abort();
}

// The name after the `n`th "fn " or "const " of `text`, up to its delimiter, trimmed.
std::string defined_name(const std::string& text, unsigned n) {
  std::size_t at = 0;
  for (;;) {
    std::size_t fn = text.find("fn ", at);
    std::size_t constant = text.find("const ", at);
    std::size_t found = std::min(fn, constant);
    if (found == std::string::npos) return {};
    bool is_fn = found == fn;
    std::size_t begin = found + (is_fn ? 3 : 6);
    if (n-- == 0) {
      std::size_t end = text.find(is_fn ? '(' : ':', begin);
      if (end == std::string::npos) return {};
      return std::string(tarnu::support::trim_white_space(std::string_view(text).substr(begin, end - begin)));
    }
    at = found + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool fuzzed_word = provider.ConsumeBool();
  const unsigned which = provider.ConsumeIntegralInRange<unsigned>(0, 7);
  std::string word = fuzzed_word ? provider.ConsumeRandomLengthString(12) : std::string();
  const auto line = provider.ConsumeIntegralInRange<std::uint32_t>(0, 80);
  const auto character = provider.ConsumeIntegralInRange<std::uint32_t>(0, 120);
  const std::string text = provider.ConsumeRemainingBytesAsString();
  if (!fuzzed_word) word = defined_name(text, which);

  auto fast = tarnu::hover::find_user_definition(text, word);
  auto reference = tarnu::hover::find_user_function(text, word);
  if (!reference) reference = tarnu::hover::find_user_constant(text, word);
  if (fast != reference) fail("the one-pass scan and the reference scans give different pages");
  const tarnu::document::DefinitionIndex index(text);
  if (tarnu::hover::user_definition_page(text, index, word) != reference)
    fail("the index and the reference scans give different pages");
  if (tarnu::hover::find_page(text, index, line, character) != tarnu::hover::find_page(text, line, character)) {
    fail("the indexed hover and the scanning hover give different pages");
  }

  if (tarnu::document::trim_line(text) != tarnu::support::trim_white_space(text)) fail("the trims differ");
  if (tarnu::document::trim_line(word) != tarnu::support::trim_white_space(word)) fail("the trims differ on the word");
  return 0;
}
