// The exact-key lookup over the reference pages, and the promise that looking a page up allocates nothing.
// The pages' texts are checked against their Markdown files in page_template_test.cpp.

#include "docs/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of this test program goes through here, so a lookup that builds a std::string (to trim,
// to lower-case, to copy a page) is counted.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using tarnu::docs::general_reference_page;
using tarnu::docs::get_doc;

TEST(GetDoc, FindsEveryKindOfKeyExactly) {
  // One key of each kind, with the punctuation the construct has in source text.
  for (std::string_view key : {"fn", "assert!", "jet::sha_256_ctx_8_finalize", "Option", "Either", "Ctx8", "u8", "Some",
                               "None", "witness::", "param::", "0x"}) {
    const auto page = get_doc(key);
    ASSERT_TRUE(page.has_value()) << key;
    // The title shows the key in a code span, possibly with parameters after it (`Either<L, R>`).
    EXPECT_TRUE(page->starts_with("# `" + std::string(key))) << key;
  }
}

TEST(GetDoc, YieldsNothingForWordsThatAreNotKeys) {
  // clang-format off
  const std::string_view not_keys[] = {
      // empty and whitespace
      "", " ", "\n", " let", "let ", "let\n", "\tfn",
      // case matters
      "option", "some", "none", "NONE", "Fn", "LET", "U256", "pubkey", "signature", "0X",
      // the assertion macro needs its mark, prefixes need both colons
      "assert", "witness", "param", "witness:", "param:", "witness::COMPLETE_OR_CANCEL", "param::EXPECTED_HASH",
      // jets only under their full name
      "add_256", "jet::add_25", "jet::add_2567", "jet::", "jet:add_256", "jet::ADD_256", "jet::add_128",
      // title forms are not keys
      "Either<L, R>", "Option<T>", "Some(value)", "jet::add_256(a, b)", "`let`",
      // named on the general page, but without a page of their own
      "main", "[u8; 32]", "[u8; 64]", "jet::xor_256", "jet::eq_64", "jet::check_lock_time", "jet::multiply_256",
      "bool",
      // a key followed by a NUL byte is a different word
      std::string_view("let\0", 4),
      // neighbours of keys in byte order, for a search that settles for the nearest key
      "/", "0w", "0y", "Ctx7", "Ctx9", "Left!", "Righ", "u1", "u255", "u257", "~",
      // not Simplicity at all
      "0", "x", "::", "Ünicode", "\xff\xfe",
  };
  // clang-format on
  for (std::string_view word : not_keys) {
    EXPECT_EQ(get_doc(word), std::nullopt) << "\"" << word << "\" (" << word.size() << " bytes)";
  }
}

TEST(GetDoc, ReturnsViewsOfTheSameConstantText) {
  const auto first = get_doc("let");
  const auto again = get_doc(std::string("let"));
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->data(), again->data()) << "each call must see the one constant page, not a copy";
  EXPECT_EQ(general_reference_page().data(), general_reference_page().data());
}

TEST(GetDoc, AllocatesNothing) {
  const std::string words[] = {"let", "jet::add_256", "0x", "", "option", " let", "main", std::string(4096, 'x')};
  const long before = allocations.load();
  std::size_t found = 0;
  for (const auto& word : words) {
    found += get_doc(word).has_value() ? 1 : 0;
  }
  found += general_reference_page().size() > 0 ? 1 : 0;
  const long after = allocations.load();
  EXPECT_EQ(after - before, 0);
  EXPECT_EQ(found, 4u);
}

}  // namespace
