#include "jsonrpc/json_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>

#include "jsonrpc/json_reader.h"
#include "support/utf8.h"

namespace tarnu::jsonrpc {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Where the first byte at or after `i` that a JSON string cannot hold as it is lies, or the text's size:
// sixteen bytes at a time, for pages of Markdown whose lines run some tens of bytes between escapes.
std::size_t next_to_escape(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  const __m128i controls_end = _mm_set1_epi8(0x1f);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; text.size() - i >= 16; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, controls_end), bytes);  // bytes up to 0x1f
    const __m128i special =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  while (i < text.size() && !needs_escape(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

void write_double(std::string& out, double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc() || !std::isfinite(value)) {
    out += "null";  // JSON has no spelling for infinities or NaN
    return;
  }
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";  // keep it a floating-point number
}

void write_scalar(std::string& out, const nlohmann::json& value) {
  char buffer[24];
  switch (value.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer: {
      auto end = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>()).ptr;
      out.append(buffer, end);
      break;
    }
    case nlohmann::json::value_t::number_unsigned: {
      auto end = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>()).ptr;
      out.append(buffer, end);
      break;
    }
    case nlohmann::json::value_t::number_float: write_double(out, value.get<double>()); break;
    case nlohmann::json::value_t::string: write_json_string(out, value.get_ref<const std::string&>()); break;
    default: throw JsonWriteError("value of a type that JSON text cannot hold");
  }
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  if (!support::is_valid_utf8(text)) throw JsonWriteError("string is not valid UTF-8");
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    i = next_to_escape(text, i);
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void write_json(std::string& out, const nlohmann::json& value) {
  struct Level {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Level> stack;
  const nlohmann::json* current = &value;
  for (;;) {
    if (current) {
      if (current->is_object() || current->is_array()) {
        out += current->is_object() ? '{' : '[';
        stack.push_back({current, current->cbegin()});
      } else {
        write_scalar(out, *current);
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    auto& level = stack.back();
    if (level.next == level.container->cend()) {
      out += level.container->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (level.next != level.container->cbegin()) out += ',';
    if (level.container->is_object()) {
      write_json_string(out, level.next.key());
      out += ':';
    }
    current = &*level.next;
    ++level.next;
  }
}

namespace {

// Walks text already known to be valid JSON.
class TextWalk {
 public:
  explicit TextWalk(std::string_view text) : begin_(text.data()), end_(text.data() + text.size()) {
    // Only objects are written out of order, and skipping a member's value must not cost a walk over
    // it at every level above: where the text may hold an object, every container's end is noted once.
    if (text.find('{') != std::string_view::npos) index_containers();
  }

  const char* begin() const { return begin_; }

  const char* skip_whitespace(const char* p) const {
    while (p < end_ && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    return p;
  }

  // The end of the string, number or literal at `p`.
  const char* scalar_end(const char* p) const {
    if (*p == '"') {
      for (++p; *p != '"'; ++p) {
        if (*p == '\\') ++p;
      }
      return p + 1;
    }
    while (p < end_ &&
           ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || *p == '-' || *p == '+' || *p == '.' || *p == 'E'))
      ++p;
    return p;
  }

  // The end of the value at `p`.
  const char* value_end(const char* p) const {
    if (*p != '{' && *p != '[') return scalar_end(p);
    auto offset = static_cast<std::size_t>(p - begin_);
    auto it = std::lower_bound(containers_.begin(), containers_.end(), offset,
                               [](const auto& container, std::size_t at) { return container.first < at; });
    return begin_ + it->second + 1;
  }

 private:
  void index_containers() {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t open = none;  // the innermost container not yet closed; each open one holds its parent
    for (const char* p = begin_; p < end_;) {
      char c = *p;
      if (c == '"') {
        p = scalar_end(p);
        continue;
      }
      if (c == '{' || c == '[') {
        containers_.emplace_back(static_cast<std::size_t>(p - begin_), open);
        open = containers_.size() - 1;
      } else if (c == '}' || c == ']') {
        std::size_t parent = containers_[open].second;
        containers_[open].second = static_cast<std::size_t>(p - begin_);
        open = parent;
      }
      ++p;
    }
  }

  const char* begin_;
  const char* end_;
  std::vector<std::pair<std::size_t, std::size_t>> containers_;  // where each begins and ends, in order
};

void write_scalar_text(std::string& out, std::string_view text) {
  // Read as the tree reader reads it, so numbers come out as they would from the tree.
  write_scalar(out, read_json(text)->value);
}

std::string member_name(std::string_view literal) {
  return std::move(read_json(literal)->value.get_ref<std::string&>());
}

}  // namespace

void write_json_text(std::string& out, std::string_view text) {
  struct Object {
    std::vector<std::pair<std::string, const char*>> members;  // name and where its value begins, sorted
    std::size_t next;
    const char* end;
  };
  TextWalk walk(text);
  std::vector<bool> in_object;  // for each container being written, whether it is an object
  std::vector<Object> objects;
  const char* p = walk.skip_whitespace(walk.begin());
  for (;;) {
    // A value at p.
    if (*p == '[') {
      p = walk.skip_whitespace(p + 1);
      if (*p == ']') {
        out += "[]";
        ++p;
      } else {
        out += '[';
        in_object.push_back(false);
        continue;
      }
    } else if (*p == '{') {
      const char* q = walk.skip_whitespace(p + 1);
      if (*q == '}') {
        out += "{}";
        p = q + 1;
      } else {
        Object object{{}, 1, nullptr};
        for (;;) {
          const char* name_end = walk.scalar_end(q);
          std::string name = member_name(std::string_view(q, static_cast<std::size_t>(name_end - q)));
          q = walk.skip_whitespace(walk.skip_whitespace(name_end) + 1);  // past the colon
          object.members.emplace_back(std::move(name), q);
          q = walk.skip_whitespace(walk.value_end(q));
          if (*q == '}') break;
          q = walk.skip_whitespace(q + 1);  // past the comma
        }
        object.end = q;
        // As in the tree: sorted by name, and of a repeated name the last value.
        auto& members = object.members;
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        auto last = std::unique(members.rbegin(), members.rend(),
                                [](const auto& a, const auto& b) { return a.first == b.first; });
        members.erase(members.begin(), last.base());
        out += '{';
        write_json_string(out, members.front().first);
        out += ':';
        p = members.front().second;
        objects.push_back(std::move(object));
        in_object.push_back(true);
        continue;
      }
    } else {
      const char* end = walk.scalar_end(p);
      write_scalar_text(out, std::string_view(p, static_cast<std::size_t>(end - p)));
      p = end;
    }
    // What follows a value: the next element or member, or the end of containers.
    for (;;) {
      if (in_object.empty()) return;
      if (!in_object.back()) {
        p = walk.skip_whitespace(p);
        if (*p == ',') {
          out += ',';
          p = walk.skip_whitespace(p + 1);
          break;
        }
        out += ']';
        ++p;
        in_object.pop_back();
        continue;
      }
      auto& object = objects.back();
      if (object.next < object.members.size()) {
        auto& [name, value] = object.members[object.next++];
        out += ',';
        write_json_string(out, name);
        out += ':';
        p = value;
        break;
      }
      out += '}';
      p = object.end + 1;
      objects.pop_back();
      in_object.pop_back();
    }
  }
}

std::string to_json_text(const nlohmann::json& value) {
  std::string out;
  write_json(out, value);
  return out;
}

}  // namespace tarnu::jsonrpc
