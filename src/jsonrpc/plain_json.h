// A cursor for readers that take JSON text in its plainest forms only and give up on anything else, leaving
// it to the tree reader: the direct readers of small messages and of the busiest params. Every method
// returns false where the text is not what it reads; what it has consumed then no longer matters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "jsonrpc/json_reader_strings.h"

namespace tarnu::jsonrpc {

class PlainJson {
 public:
  explicit PlainJson(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skip_whitespace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at(char c) const { return p_ < end_ && *p_ == c; }
  bool at_end() {
    skip_whitespace();
    return p_ == end_;
  }

  // A string, decoded and checked as the tree reader decodes it.
  bool string(std::string& out) {
    if (!at('"')) return false;
    p_ = read_string_contents(p_ + 1, end_, out);
    return p_ != nullptr;
  }

  // A string as a view: of the text itself when it is printable ASCII without escapes, which is then its own
  // contents, else of `scratch`, which holds them decoded.
  bool string_view(std::string_view& out, std::string& scratch) {
    if (!at('"')) return false;
    const char* start = p_ + 1;
    const char* q = start;
    while (q < end_ && *q >= 0x20 && *q <= 0x7e && *q != '"' && *q != '\\') ++q;
    if (q < end_ && *q == '"') {
      out = std::string_view(start, static_cast<std::size_t>(q - start));
      p_ = q + 1;
      return true;
    }
    if (!string(scratch)) return false;
    out = scratch;
    return true;
  }

  // A literal null, consumed; false, consuming nothing, for anything else.
  bool null() {
    if (end_ - p_ < 4 || std::string_view(p_, 4) != "null") return false;
    p_ += 4;
    return true;
  }

  // Digits as JSON writes a whole number, at most `limit`; a fraction or an exponent gives up.
  bool digits(std::uint64_t& value, std::uint64_t limit) {
    if (!(p_ < end_ && is_digit(*p_))) return false;
    if (*p_ == '0' && p_ + 1 < end_ && is_digit(p_[1])) return false;  // not JSON
    value = 0;
    for (; p_ < end_ && is_digit(*p_); ++p_) {
      const auto digit = static_cast<std::uint64_t>(*p_ - '0');
      if (value > (limit - digit) / 10) return false;  // checked before it could wrap
      value = value * 10 + digit;
    }
    return !(at('.') || at('e') || at('E'));
  }

  // A whole number from -(`max` + 1) to `max`.
  bool integer(std::int64_t& out, std::int64_t max) {
    const bool negative = at('-');
    if (negative) ++p_;
    std::uint64_t value = 0;
    if (!digits(value, static_cast<std::uint64_t>(max) + (negative ? 1 : 0))) return false;
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
  }

  // The members of the object that starts here, each handed to `member` by name with its value next in the
  // text; `member` reads the value or gives up.
  template <class F> bool object(F&& member) {
    skip_whitespace();
    if (!at('{')) return false;
    ++p_;
    skip_whitespace();
    if (at('}')) {
      ++p_;
      return true;
    }
    std::string scratch;
    for (;;) {
      skip_whitespace();
      std::string_view name;
      if (!string_view(name, scratch)) return false;
      skip_whitespace();
      if (!at(':')) return false;
      ++p_;
      skip_whitespace();
      if (!member(name)) return false;
      skip_whitespace();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (!at('}')) return false;
      ++p_;
      return true;
    }
  }

 protected:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  const char* p_;
  const char* end_;
};

}  // namespace tarnu::jsonrpc
