// Writing the protocol's structures as JSON, driven by the member descriptions that decoding reads
// (Structure<T> in lsp/decode.h): one description per structure serves both directions.
//
// Json is nlohmann::json, whose objects keep their members sorted by name (the wire), or
// nlohmann::ordered_json, which keeps the declaration order (text for display). Optional members without
// a value and null pointers are left out, never written as null.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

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

}  // namespace tarnu::lsp
