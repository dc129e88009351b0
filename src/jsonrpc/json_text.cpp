#include "jsonrpc/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace tarnu::jsonrpc {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Where the first byte at or after `i` that a JSON string cannot hold as it is lies, or the text's size.
// Eight bytes at a time while none of them is a control character, '"' or '\\': the strings are names, URIs
// and pages, written by the thousand in lists of locations and completion items.
std::size_t next_to_escape(std::string_view text, std::size_t i) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  // A byte of `word` is zero, or below 0x20, each as a high bit in its byte (exact for bytes below 0x80; a
  // byte at or above 0x80 may be flagged too, which only sends the word to the byte loop).
  const auto has_zero = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
  while (i + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (((word - ones * 0x20) | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) & highs) break;
    i += 8;
  }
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

std::string to_json_text(const nlohmann::json& value) {
  std::string out;
  write_json(out, value);
  return out;
}

}  // namespace tarnu::jsonrpc
