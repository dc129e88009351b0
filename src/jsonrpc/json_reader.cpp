#include "jsonrpc/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "jsonrpc/json_reader_strings.h"
#include "jsonrpc/json_text.h"

namespace tarnu::jsonrpc {
namespace {

using nlohmann::json;

// Text written in pieces that can be relinked into another order: a list of ranges of one buffer, linked by
// index. The last piece is open: what is appended to the buffer extends it, until cut() begins another.
class Pieces {
 public:
  Pieces() { pieces_.push_back({0, kOpen, kNone}); }

  std::string& text() { return text_; }
  std::size_t last() const { return last_; }

  // Appends `c` and gives the piece that holds it.
  std::size_t write(char c) {
    text_ += c;
    return last_;
  }

  // Ends the last piece here: what comes next begins a piece of its own.
  void cut() {
    pieces_[last_].end = text_.size();
    pieces_[last_].next = pieces_.size();
    last_ = pieces_.size();
    pieces_.push_back({text_.size(), kOpen, kNone});
  }

  // Links the members of an object, whose '{' is in piece `brace` and whose '}' begins piece `close`, in
  // the order of the tree: sorted by name, the last of a repeated name kept. Each member's pieces begin with
  // a comma, which the first one drops.
  template <class Member> void link_members(std::size_t brace, std::size_t close, std::vector<Member>& members) {
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return members[a].name < members[b].name; });
    std::size_t previous = brace;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Member& member = members[order[i]];
      if (i + 1 < order.size() && members[order[i + 1]].name == member.name) continue;  // a later one wins
      pieces_[previous].next = member.first;
      if (previous == brace) ++pieces_[member.first].begin;  // its comma
      previous = member.last;
    }
    pieces_[previous].next = close;
  }

  std::string join() {
    if (pieces_.size() == 1) return std::move(text_);
    std::string out;
    out.reserve(text_.size());
    for (std::size_t i = 0; i != kNone; i = pieces_[i].next) {
      const Piece& piece = pieces_[i];
      out.append(text_, piece.begin, (piece.end == kOpen ? text_.size() : piece.end) - piece.begin);
    }
    return out;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kOpen = static_cast<std::size_t>(-1);
  struct Piece {
    std::size_t begin;
    std::size_t end;   // kOpen while it is the last
    std::size_t next;  // kNone for the last
  };
  std::string text_;
  std::vector<Piece> pieces_;
  std::size_t last_ = 0;
};

class Reader {
 public:
  Reader(std::string_view text, std::optional<TextMember> text_member)
      : p_(text.data()), end_(text.data() + text.size()), text_member_(text_member) {}

  bool read(ParsedJson& out);
  bool compact(std::string& out) { return compact_value(out) && (skip_whitespace(), p_ == end_); }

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
  bool compact_value(std::string& out);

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
      out.member_text.emplace();
      if (!compact_value(*out.member_text)) return false;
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

// Checks one value as `read` would read it and writes its compact form, as write_json writes the tree that
// `read` would build, without building it: arrays nest at a few bytes a level. Members of an object are
// written as they come, each as `,"name":value` in pieces of their own (Pieces); when the object closes,
// the pieces are linked in the tree's order, sorted by name with the last of a repeated name kept, and the
// first member's comma dropped. Relinking costs a step per member, however deep the members nest.
bool Reader::compact_value(std::string& out) {
  Pieces pieces;
  struct Member {
    std::string name;
    std::size_t first;  // its first piece, which begins with its comma
    std::size_t last;   // its last piece
  };
  struct OpenObject {
    std::size_t brace;  // the piece that holds the '{'
    std::vector<Member> members;
  };
  std::vector<bool> in_object;  // for each container not yet closed, whether it is an object: a bit a level
  std::vector<OpenObject> objects;
  std::string name;
  json scalar;
  auto key = [&] {
    skip_whitespace();
    if (!read_string(name) || !consume(':')) return false;
    pieces.cut();
    const std::size_t first = pieces.write(',');
    write_json_string(pieces.text(), name);
    pieces.write(':');
    objects.back().members.push_back({std::move(name), first, 0});
    return true;
  };
  for (;;) {
    skip_whitespace();
    if (p_ == end_) return false;
    char c = *p_;
    if (c == '{' || c == '[') {
      ++p_;
      const std::size_t brace = pieces.write(c);
      if (consume(c == '{' ? '}' : ']')) {
        pieces.write(c == '{' ? '}' : ']');
      } else {
        in_object.push_back(c == '{');
        if (c == '[') continue;
        objects.push_back({brace, {}});
        if (!key()) return false;
        continue;
      }
    } else if (c == '"') {
      if (!read_string(name)) return false;
      write_json_string(pieces.text(), name);
    } else {
      const bool ok = c == 't'   ? read_literal("true", json(true), scalar)
                      : c == 'f' ? read_literal("false", json(false), scalar)
                      : c == 'n' ? read_literal("null", json(nullptr), scalar)
                                 : read_number(scalar);
      if (!ok) return false;
      write_json(pieces.text(), scalar);  // numbers as the tree holds them
    }
    for (;;) {
      if (in_object.empty()) {
        out = pieces.join();
        return true;
      }
      const bool object = in_object.back();
      if (object) objects.back().members.back().last = pieces.last();
      skip_whitespace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        if (!object) {
          pieces.write(',');
        } else if (!key()) {
          return false;
        }
        break;
      }
      if (*p_ != (object ? '}' : ']')) return false;
      ++p_;
      if (object) {
        pieces.cut();
        pieces.link_members(objects.back().brace, pieces.write('}'), objects.back().members);
        objects.pop_back();
      } else {
        pieces.write(']');
      }
      in_object.pop_back();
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

std::optional<std::string> compact_json(std::string_view text) {
  std::string out;
  if (!Reader(text, std::nullopt).compact(out)) return std::nullopt;
  return out;
}

}  // namespace tarnu::jsonrpc
