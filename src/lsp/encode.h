// Writing the protocol's structures as JSON, driven by the member descriptions that decoding reads
// (Structure<T> in lsp/decode.h): one description per structure serves both directions.
//
// write_text writes the wire's compact text straight from the values, members sorted by name: results of
// many thousands of items (the semantic tokens of a large document) cost no tree of JSON values. encode
// builds a value tree instead, as nlohmann::json (members sorted) or nlohmann::ordered_json (declaration
// order, for text meant to be read). Either way, optional members without a value and null pointers are
// left out, never written as null.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jsonrpc/json_text.h"
#include "lsp/decode.h"

namespace tarnu::lsp {

template <class Json, class T> Json encode(const T& value);

template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class Json, class T> void encode_member(Json& object, std::string_view name, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (value) object[std::string(name)] = encode<Json>(*value);
  } else if constexpr (IsSharedPtr<T>::value) {
    if (value) object[std::string(name)] = encode<Json>(*value);
  } else {
    object[std::string(name)] = encode<Json>(value);
  }
}

template <class Json, class T> Json encode(const T& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (std::is_enum_v<T>) {
    return Json(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, DocumentUri>) {
    return Json(value.href);
  } else if constexpr (IsLiteral<T>::value) {
    return Json(std::string(T::value));
  } else if constexpr (std::is_same_v<T, Ignored>) {
    return Json();
  } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    return value ? encode<Json>(*value) : Json();
  } else if constexpr (IsVector<T>::value || IsFixedArray<T>::value) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(encode<Json>(element));
    return array;
  } else if constexpr (IsVariant<T>::value) {
    return std::visit([](const auto& alternative) { return encode<Json>(alternative); }, value);
  } else if constexpr (requires { value.entries; }) {  // Map<K, V>
    Json object = Json::object();
    for (const auto& [key, entry] : value.entries) {
      if constexpr (std::is_same_v<std::decay_t<decltype(key)>, DocumentUri>) {
        object[key.href] = encode<Json>(entry);
      } else {
        object[key] = encode<Json>(entry);
      }
    }
    return object;
  } else {
    static_assert(Described<T>, "no description to encode this structure by");
    Json object = Json::object();
    Structure<T>::members.apply(
        [&](const auto&... members) { (encode_member<Json>(object, members.name, value.*members.pointer), ...); });
    return object;
  }
}

template <class T> void write_text(std::string& out, const T& value);

template <class T> struct IsIntegerList : std::false_type {};
template <class N>
requires(std::is_integral_v<N> && !std::is_same_v<N, bool>) struct IsIntegerList<std::vector<N>> : std::true_type {
};

template <class T> bool is_absent(const T& value) {
  if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    return !value;
  } else {
    return false;
  }
}

// The member descriptions' positions in ascending byte order of their names, fixed at compile time.
template <class T> constexpr auto kMemberOrder = [] {
  constexpr auto names = Structure<T>::members.apply(
      [](const auto&... members) { return std::array<std::string_view, sizeof...(members)>{members.name...}; });
  std::array<std::size_t, names.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  return order;
}();

// Description I of a structure's members: the slot's type is deduced from the one base of that index.
template <std::size_t I, class M> constexpr const M& member_at(const MemberSlot<I, M>& slot) { return slot.member; }

// Inlined into each object's writer, as the loop it replaces was: called, it cost a fifth more on large lists.
template <class T, class M>
[[gnu::always_inline]] inline void write_member(std::string& out, const T& value, const M& member, bool& first) {
  const auto& field = value.*member.pointer;
  if (is_absent(field)) return;
  if (!first) out += ',';
  first = false;
  out += '"';  // member names are the protocol's identifiers: nothing in them needs escaping
  out += member.name;
  out += "\":";
  write_text(out, field);
}

// The members in the order of kMemberOrder, each visited once.
template <class T> void write_object(std::string& out, const T& value) {
  out += '{';
  bool first = true;
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (write_member(out, value, member_at<kMemberOrder<T>[K]>(Structure<T>::members), first), ...);
  }
  (std::make_index_sequence<kMemberOrder<T>.size()>{});
  out += '}';
}

// Positions and ranges are in nearly every reply, and by the thousand in outlines, folds and diagnostics:
// each is written with one append, as write_object writes it (members in ascending order of their names).
inline char* write_position(char* at, const Position& position) {
  constexpr std::string_view character = "{\"character\":";
  constexpr std::string_view line = ",\"line\":";
  at = std::copy(character.begin(), character.end(), at);
  at = std::to_chars(at, at + 10, position.character).ptr;
  at = std::copy(line.begin(), line.end(), at);
  at = std::to_chars(at, at + 10, position.line).ptr;
  *at++ = '}';
  return at;
}

inline void write_range(std::string& out, const Range& range) {
  constexpr std::string_view end = "{\"end\":";
  constexpr std::string_view start = ",\"start\":";
  char text[128];  // two positions of at most 42 bytes each, and 17 more
  char* at = std::copy(end.begin(), end.end(), text);
  at = write_position(at, range.end);
  at = std::copy(start.begin(), start.end(), at);
  at = write_position(at, range.start);
  *at++ = '}';
  out.append(text, at);
}

template <class T> void write_text(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    write_text(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T>) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  } else if constexpr (std::is_same_v<T, std::string>) {
    jsonrpc::write_json_string(out, value);
  } else if constexpr (std::is_same_v<T, DocumentUri>) {
    jsonrpc::write_json_string(out, value.href);
  } else if constexpr (IsLiteral<T>::value) {
    jsonrpc::write_json_string(out, T::value);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, Ignored>) {
    jsonrpc::write_json(out, encode<nlohmann::json>(value));
  } else if constexpr (std::is_same_v<T, Position>) {
    char text[64];
    out.append(text, write_position(text, value));
  } else if constexpr (std::is_same_v<T, Range>) {
    write_range(out, value);
  } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    if (value) {
      write_text(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (IsIntegerList<T>::value) {
    // Numbers by the hundred thousand (semantic tokens): formatted into a small buffer appended a chunk at a
    // time. Room for the widest numbers, made up front, was zero-filled: a page fault every 4 KiB of a reply
    // mostly of one- and two-digit numbers.
    constexpr std::size_t kWidest = std::numeric_limits<typename T::value_type>::digits10 + 4;  // sign, ',', ']'
    out.reserve(out.size() + value.size() * 4 + 2);
    char chunk[4096];
    char* at = chunk;
    char* const end = chunk + sizeof chunk;
    *at++ = '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (static_cast<std::size_t>(end - at) < kWidest) {
        out.append(chunk, at);
        at = chunk;
      }
      if (i) *at++ = ',';
      // Most are deltas and lengths of one or two digits.
      const auto number = value[i];
      if (std::cmp_greater_equal(number, 0) && std::cmp_less(number, 10)) {
        *at++ = static_cast<char>('0' + number);
      } else if (std::cmp_greater_equal(number, 10) && std::cmp_less(number, 100)) {
        *at++ = static_cast<char>('0' + number / 10);
        *at++ = static_cast<char>('0' + number % 10);
      } else {
        at = std::to_chars(at, end, value[i]).ptr;
      }
    }
    *at++ = ']';
    out.append(chunk, at);
  } else if constexpr (IsVector<T>::value || IsFixedArray<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      write_text(out, element);
    }
    out += ']';
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&](const auto& alternative) { write_text(out, alternative); }, value);
  } else if constexpr (requires { value.entries; }) {  // Map<K, V>: written as the tree would, keys sorted
    jsonrpc::write_json(out, encode<nlohmann::json>(value));
  } else {
    static_assert(Described<T>, "no description to encode this structure by");
    write_object(out, value);
  }
}

}  // namespace tarnu::lsp
