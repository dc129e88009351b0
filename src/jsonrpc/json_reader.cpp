#include "jsonrpc/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "jsonrpc/json_reader_strings.h"

namespace tarnu::jsonrpc {
namespace {

using nlohmann::json;

class Reader {
 public:
  Reader(std::string_view text, std::optional<TextMember> text_member)
      : p_(text.data()), end_(text.data() + text.size()), text_member_(text_member) {}

  bool read(ParsedJson& out);
  const char* skip() { return skip_value() ? p_ : nullptr; }

 private:
  void skip_whitespace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool consume(char c) {
    skip_whitespace();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool read_key(ParsedJson& out);
  bool read_string(std::string& out);
  bool read_string_value(json& out) {
    out = json::string_t();
    return read_string(out.get_ref<json::string_t&>());
  }
  bool read_number(json& out);
  bool read_literal(std::string_view word, json value, json& out);
  json* place(json&& value, ParsedJson& out);
  bool skip_value();

  const char* p_;
  const char* end_;
  std::optional<TextMember> text_member_;
  const char* member_start_ = nullptr;  // where the value of the member kept as text begins, while inside it
  std::vector<json*> open_;             // containers not yet closed, innermost last
  std::string key_;                     // name of the member whose value comes next
};

json* Reader::place(json&& value, ParsedJson& out) {
  if (open_.empty()) {
    out.value = std::move(value);
    return &out.value;
  }
  json& parent = *open_.back();
  if (parent.is_array()) {
    // Only the innermost container is ever appended to, so no pointer on the stack moves.
    auto& array = parent.get_ref<json::array_t&>();
    array.push_back(std::move(value));
    return &array.back();
  }
  json& slot = parent.get_ref<json::object_t&>()[key_];
  slot = std::move(value);
  return &slot;
}

bool Reader::read_key(ParsedJson& out) {
  skip_whitespace();
  if (!read_string(key_) || !consume(':')) return false;
  if (open_.size() == 1 && open_.back()->contains(key_)) out.repeated_members.push_back(key_);
  return true;
}

bool Reader::read(ParsedJson& out) {
  for (;;) {
    // A value.
    skip_whitespace();
    if (p_ == end_) return false;
    if (text_member_ && open_.size() == 1)
      member_start_ = open_.back()->is_object() && key_ == text_member_->name ? p_ : nullptr;
    char c = *p_;
    const bool too_deep = (c == '{' || c == '[') && member_start_ && open_.size() > text_member_->depth;
    if (too_deep) {
      // Too deep for a tree: what was read of the member goes, and its text is checked from the start.
      if (open_.size() > 1) {
        *open_[1] = nullptr;
        open_.resize(1);
      } else {
        place(json(), out);
      }
      p_ = member_start_;
      if (!skip_value()) return false;
      out.member_text = std::string_view(member_start_, static_cast<std::size_t>(p_ - member_start_));
      member_start_ = nullptr;
    } else if (c == '{' || c == '[') {
      ++p_;
      json* container = place(c == '{' ? json::object() : json::array(), out);
      open_.push_back(container);
      if (consume(c == '{' ? '}' : ']')) {
        open_.pop_back();
      } else {
        if (c == '{' && !read_key(out)) return false;
        continue;
      }
    } else {
      json value;
      bool ok = c == '"'   ? read_string_value(value)
                : c == 't' ? read_literal("true", json(true), value)
                : c == 'f' ? read_literal("false", json(false), value)
                : c == 'n' ? read_literal("null", json(nullptr), value)
                           : read_number(value);
      if (!ok) return false;
      place(std::move(value), out);
    }
    // What follows a value: the end of the text, a separator, or the end of containers.
    for (;;) {
      skip_whitespace();
      if (open_.empty()) return p_ == end_;
      if (p_ == end_) return false;
      bool object = open_.back()->is_object();
      if (*p_ == ',') {
        ++p_;
        if (object && !read_key(out)) return false;
        break;
      }
      if (*p_ != (object ? '}' : ']')) return false;
      ++p_;
      open_.pop_back();
    }
  }
}

// Checks one value as `read` would read it, building nothing: the stack holds a bit a level.
bool Reader::skip_value() {
  std::vector<bool> objects;  // for each container not yet closed, whether it is an object
  std::string scratch;
  json scalar;
  auto skip_key = [&] {
    skip_whitespace();
    return read_string(scratch) && consume(':');
  };
  for (;;) {
    skip_whitespace();
    if (p_ == end_) return false;
    char c = *p_;
    if (c == '{' || c == '[') {
      ++p_;
      objects.push_back(c == '{');
      if (consume(c == '{' ? '}' : ']')) {
        objects.pop_back();
      } else {
        if (c == '{' && !skip_key()) return false;
        continue;
      }
    } else {
      bool ok = c == '"'   ? read_string(scratch)
                : c == 't' ? read_literal("true", json(true), scalar)
                : c == 'f' ? read_literal("false", json(false), scalar)
                : c == 'n' ? read_literal("null", json(nullptr), scalar)
                           : read_number(scalar);
      if (!ok) return false;
    }
    for (;;) {
      if (objects.empty()) return true;
      skip_whitespace();
      if (p_ == end_) return false;
      bool object = objects.back();
      if (*p_ == ',') {
        ++p_;
        if (object && !skip_key()) return false;
        break;
      }
      if (*p_ != (object ? '}' : ']')) return false;
      ++p_;
      objects.pop_back();
    }
  }
}

bool Reader::read_string(std::string& out) {
  if (p_ == end_ || *p_ != '"') return false;
  const char* after = read_string_contents(p_ + 1, end_, out);
  if (!after) return false;
  p_ = after;
  return true;
}

bool Reader::read_number(json& out) {
  const char* start = p_;
  auto digits = [this] {
    const char* from = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > from;
  };
  bool negative = p_ < end_ && *p_ == '-';
  if (negative) ++p_;
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else if (!digits()) {
    return false;
  }
  bool integral = true;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    integral = false;
    if (!digits()) return false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    integral = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) return false;
  }
  if (integral) {
    if (negative) {
      std::int64_t value;
      if (std::from_chars(start, p_, value).ec == std::errc()) {
        out = value;
        return true;
      }
    } else {
      std::uint64_t value;
      if (std::from_chars(start, p_, value).ec == std::errc()) {
        out = value;
        return true;
      }
    }
  }
  // Fractions, exponents and integers too wide for 64 bits become floating point.
  double value;
  auto [end, error] = std::from_chars(start, p_, value);
  if (error == std::errc::result_out_of_range)
    value = std::strtod(std::string(start, p_).c_str(), nullptr);
  else if (error != std::errc() || end != p_)
    return false;
  out = value;
  return true;
}

bool Reader::read_literal(std::string_view word, json value, json& out) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
  p_ += word.size();
  out = std::move(value);
  return true;
}

}  // namespace

// Outside strings JSON text is ASCII, so checking that the strings are UTF-8 checks the whole text.
std::optional<ParsedJson> read_json(std::string_view text, std::optional<TextMember> text_member) {
  ParsedJson parsed;
  if (!Reader(text, text_member).read(parsed)) return std::nullopt;
  return parsed;
}

const char* skip_json_value(const char* p, const char* end) {
  return Reader(std::string_view(p, static_cast<std::size_t>(end - p)), std::nullopt).skip();
}

}  // namespace tarnu::jsonrpc
