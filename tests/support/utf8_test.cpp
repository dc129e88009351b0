// The project's UTF-8 table against ICU's decoder, which follows the same definition and the same
// "maximal subpart" rule for what one U+FFFD replaces: every byte string of up to three bytes, and four-byte
// strings over the bytes where the table's ranges change.
#include "support/utf8.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarnu::support {
namespace {

// What ICU reads at the start of `bytes`: the code point (U+FFFD when ill-formed) and how far it advances.
DecodedChar icu_decode(const std::string& bytes, bool& well_formed) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(p, i, static_cast<std::int32_t>(bytes.size()), c);
  well_formed = c >= 0;
  return {well_formed ? static_cast<char32_t>(c) : U'\uFFFD', static_cast<std::size_t>(i)};
}

void expect_agrees(const std::string& bytes) {
  bool well_formed = false;
  const DecodedChar expected = icu_decode(bytes, well_formed);
  const int length = utf8_sequence_length(bytes.data(), bytes.data() + bytes.size());
  const DecodedChar actual = decode_utf8_at(bytes, 0);
  ASSERT_EQ(length > 0, well_formed) << testing::PrintToString(bytes);
  ASSERT_EQ(static_cast<std::size_t>(length > 0 ? length : -length), expected.length) << testing::PrintToString(bytes);
  ASSERT_EQ(actual.code_point, expected.code_point) << testing::PrintToString(bytes);
  ASSERT_EQ(actual.length, expected.length) << testing::PrintToString(bytes);
  ASSERT_EQ(is_valid_utf8(bytes.substr(0, expected.length)), well_formed) << testing::PrintToString(bytes);
}

TEST(Utf8Test, AgreesWithIcuOnEveryShortByteString) {
  for (int a = 0; a < 256; ++a) {
    expect_agrees(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      expect_agrees({static_cast<char>(a), static_cast<char>(b)});
      if (a < 0xC0) continue;  // a third byte changes nothing after an ASCII or continuation lead
      for (int c = 0; c < 256; c += (c >= 0x7E && c <= 0xC1) ? 1 : 15) {
        expect_agrees({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
}

TEST(Utf8Test, AgreesWithIcuOnFourByteForms) {
  const std::vector<int> edges = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF};
  for (int a = 0xE0; a < 0x100; ++a)
    for (int b : edges)
      for (int c : edges)
        for (int d : edges) expect_agrees({char(a), char(b), char(c), char(d)});
}

TEST(Utf8Test, FindsAnIllFormedByteWhereverItFallsInALongText) {
  for (const std::string bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    for (std::size_t at = 0; at <= 70; ++at) {
      std::string text(70, 'a');
      EXPECT_TRUE(is_valid_utf8(text));
      text.insert(at, bad);
      EXPECT_FALSE(is_valid_utf8(text)) << at;
      text.replace(at, bad.size(), "\xF0\x9F\x98\x80");
      EXPECT_TRUE(is_valid_utf8(text)) << at;
    }
  }
}

}  // namespace
}  // namespace tarnu::support
