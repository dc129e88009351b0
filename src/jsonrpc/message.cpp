/*
 * Decodes JSON-RPC bodies into a Call, a Response or the Error to answer with, and writes the
 * texts of replies, errors and notifications. decode_message reads the body once; params nested
 * past the depth limit come back as compact text, which Params holds until tree() is first asked
 * for. Reply texts are built by appending members in a fixed order. A ResultText held in pieces is
 * passed through to MessageText by view, with its keeper moved along so the pieces outlive the
 * message.
 */
#include "jsonrpc/message.h"

#include <functional>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/json_text.h"

namespace tarnu::jsonrpc {

// Ids of different kinds may hash alike. That is allowed because equality still tells them apart
// by kind and value.
std::size_t IdHash::operator()(const Id& id) const noexcept {
  return std::visit(
      [](const auto& v) -> std::size_t {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          return 0x9e3779b9;
        } else {
          return std::hash<V>{}(v) ^ (std::is_same_v<V, std::string> ? 0x5bd1e995 : 0);
        }
      },
      id.value);
}

namespace errors {
Error parse() { return {codes::parse_error, "Parse error", std::nullopt}; }
Error invalid_request() { return {codes::invalid_request, "Invalid request", std::nullopt}; }
}  // namespace errors

namespace {

// Floats, booleans, arrays and objects yield nothing, which decode_message answers with
// invalid_request. An unsigned value above INT64_MAX, for example 9223372036854775808, also yields
// nothing because Id holds only int64_t.
std::optional<Id> to_id(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return Id{nullptr};
    case json::value_t::number_integer: return Id{value.get<std::int64_t>()};
    case json::value_t::number_unsigned: {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return Id{static_cast<std::int64_t>(v)};
    }
    case json::value_t::string: return Id{value.get<std::string>()};
    default: return std::nullopt;
  }
}

// Only code and message are checked, so an error member such as "x" or {"code":1} does not make
// the message a response.
bool is_error_object(const json& value) {
  if (!value.is_object()) return false;
  auto code = value.find("code");
  auto message = value.find("message");
  return code != value.end() && code->is_number_integer() && message != value.end() && message->is_string();
}

}  // namespace

// Text that is empty, all whitespace or a scalar is read into a tree; text read_json rejects
// becomes a null tree. A container goes through compact_json, and the literal "null" is kept as
// text when compact_json gives nothing.
Params Params::from_text(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos || (text[begin] != '[' && text[begin] != '{')) {
    auto parsed = read_json(text);  // a scalar costs no more as a tree
    return Params(parsed ? std::move(parsed->value) : json());
  }
  return from_compact_text(compact_json(text).value_or("null"));
}

Params Params::from_compact_text(std::string text) {
  Params params;
  params.text_ = std::move(text);
  return params;
}

// Compact text starts with the container's bracket, with no whitespace before it, so its first
// character decides.
bool Params::is_array() const { return tree_ ? tree_->is_array() : text_.front() == '['; }

bool Params::is_object() const { return tree_ ? tree_->is_object() : text_.front() == '{'; }

bool Params::is_empty_container() const {
  if (tree_) return (tree_->is_object() || tree_->is_array()) && tree_->empty();
  // Compact text holds no whitespace, so only an empty container is two characters long.
  return text_.size() == 2;  // "[]" or "{}"
}

std::string Params::compact_text() const {
  if (!tree_) return text_;
  std::string out;
  write_json(out, *tree_);
  return out;
}

// On the first call the text is read and then cleared, so held_as_text turns false; later calls
// return the same tree. Text that cannot be read gives a null tree.
json& Params::tree() {
  if (!tree_) {
    auto parsed = read_json(text_);
    tree_ = parsed ? std::move(parsed->value) : json();
    text_ = std::string();
  }
  return *tree_;
}

Decoded decode_message(std::string_view body, std::size_t tree_depth) {
  // Params nested deeper than tree_depth come back in member_text rather than in the tree.
  auto parsed = read_json(body, TextMember{"params", tree_depth});
  if (!parsed) return errors::parse();
  json& message = parsed->value;
  if (!message.is_object()) return errors::invalid_request();
  // Only repeats of protocol members are rejected; a repeated name of any other member is let
  // through.
  for (const auto& name : parsed->repeated_members) {
    if (name == "jsonrpc" || name == "method" || name == "params" || name == "id" || name == "result" ||
        name == "error")
      return errors::invalid_request();  // which of the two counts is anybody's guess
  }

  auto version = message.find("jsonrpc");
  // The version must be exactly the string "2.0"; a number 2.0 or a missing member is rejected.
  if (version == message.end() || !version->is_string() || version->get_ref<const std::string&>() != "2.0")
    return errors::invalid_request();

  std::optional<Id> id;
  // has_id tells an absent id apart from a present one that to_id rejects. A present null becomes
  // Id{nullptr}, not nothing.
  bool has_id = false;
  if (auto it = message.find("id"); it != message.end()) {
    has_id = true;
    id = to_id(*it);
  }

  // Tried first as a response, then as a request or notification.
  if (has_id && id) {
    auto error = message.find("error");
    // With a usable id, a result member of any value, or a well-formed error object, makes a
    // response even if method is also present. {"id":1,"error":"x","method":"m"} falls through and
    // is decoded as a call.
    if (message.contains("result") || (error != message.end() && is_error_object(*error)))
      return Response{std::move(*id)};
  }
  // This also rejects would-be responses, because the response check above requires a usable id.
  if (has_id && !id) return errors::invalid_request();

  Call call;
  call.id = std::move(id);
  // A missing method leaves call.method empty, while a method of any non-string kind is rejected.
  if (auto it = message.find("method"); it != message.end()) {
    if (!it->is_string()) return errors::invalid_request();
    // Moving out of the parsed tree is harmless because the tree is dropped when this function
    // returns.
    call.method = std::move(it->get_ref<std::string&>());
  }
  // Params kept as text take precedence. Otherwise the tree member is moved in, so "params":null
  // gives Params holding a null tree rather than no Params.
  if (parsed->member_text) {
    call.params = Params::from_compact_text(std::move(*parsed->member_text));
  } else if (auto it = message.find("params"); it != message.end()) {
    call.params = std::move(*it);
  }
  return call;
}

namespace {

// Strings are escaped by write_json_string and integers written in decimal by std::to_string.
void write_id(std::string& out, const Id& id) {
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<V, std::string>) {
          write_json_string(out, v);
        } else {
          out += std::to_string(v);
        }
      },
      id.value);
}

}  // namespace

// write_json may throw JsonWriteError; reply_text catches it.
std::string encode_result(const Id& id, const json& result) {
  std::string out = R"({"jsonrpc":"2.0","result":)";
  write_json(out, result);
  out += R"(,"id":)";
  write_id(out, id);
  out += '}';
  return out;
}

std::optional<std::string_view> ResultText::whole() const {
  if (const auto* text = std::get_if<std::string>(&text_)) return *text;
  if (const auto* text = std::get_if<std::string_view>(&text_)) return *text;
  return std::nullopt;
}

std::string ResultText::joined() const {
  if (const auto text = whole()) return std::string(*text);
  std::string out;
  for (const std::string_view piece : std::get<Pieces>(text_).views) out += piece;
  return out;
}

// Counts every part, so joined can reserve exactly once.
std::size_t MessageText::size() const {
  std::size_t size = text.size() + tail.size();
  for (const std::string_view piece : pieces) size += piece.size();
  return size;
}

void MessageText::append_to(std::string& out) const {
  out += text;
  for (const std::string_view piece : pieces) out += piece;
  out += tail;
}

// The spans point into this object's strings and into the pieces kept by keeper, so they stay
// valid only while this MessageText lives unchanged.
void MessageText::add_parts(std::vector<std::span<const char>>& parts) const {
  const auto add = [&parts](std::string_view part) {
    if (!part.empty()) parts.emplace_back(part);
  };
  add(text);
  for (const std::string_view piece : pieces) add(piece);
  add(tail);
}

std::string MessageText::joined() const {
  std::string out;
  out.reserve(size());
  append_to(out);
  return out;
}

// The reply is taken by value so that a pieces outcome can be moved out of it.
MessageText reply_text(Reply reply) {
  if (const auto* error = std::get_if<Error>(&reply.outcome)) return {encode_error(reply.id, *error)};
  if (const auto* value = std::get_if<json>(&reply.outcome)) {
    try {
      return {encode_result(reply.id, *value)};
    } catch (const JsonWriteError& failure) {
      // The error reply keeps the request's id, and the exception text becomes the error message.
      return {encode_error(reply.id, Error{codes::internal_error, failure.what(), std::nullopt})};
    }
  }
  constexpr std::string_view head = R"({"jsonrpc":"2.0","result":)";
  constexpr std::string_view tail = R"(,"id":)";
  auto& result = std::get<ResultText>(reply.outcome);
  MessageText out;
  // A ResultText's text is inserted as is, without being read or checked, so it must already be
  // one compact JSON value.
  if (auto* pieces = result.pieces()) {
    // Kept text is written where it lies: only the envelope around it is new.
    out.text = head;
    out.pieces = std::move(pieces->views);
    out.keeper = std::move(pieces->keeper);
    out.tail = tail;
    // The id goes into tail, after the pieces, keeping the member order used by encode_result.
    write_id(out.tail, reply.id);
    out.tail += '}';
    return out;
  }
  const std::string_view text = *result.whole();
  // The 24 extra bytes are room for the id and the closing brace; a longer string id only makes
  // the string grow.
  out.text.reserve(head.size() + text.size() + tail.size() + 24);
  out.text += head;
  out.text += text;
  out.text += tail;
  write_id(out.text, reply.id);
  out.text += '}';
  return out;
}

// reply_text takes its argument by value, so the reply is copied here.
std::string encode_reply(const Reply& reply) { return reply_text(reply).joined(); }

std::string encode_error(const Id& id, const Error& error) {
  std::string out = R"({"jsonrpc":"2.0","error":{"code":)";
  out += std::to_string(error.code);
  out += R"(,"message":)";
  write_json_string(out, error.message);
  // The data member is written only when present; an Error without data gets none, not
  // "data":null.
  if (error.data) {
    out += R"(,"data":)";
    write_json(out, *error.data);
  }
  out += R"(},"id":)";
  write_id(out, id);
  out += '}';
  return out;
}

// params is inserted verbatim and not checked, so the caller must pass one valid JSON value.
std::string encode_notification_text(std::string_view method, std::string_view params) {
  std::string out = R"({"jsonrpc":"2.0","method":)";
  write_json_string(out, method);
  out.reserve(out.size() + params.size() + 12);
  out += R"(,"params":)";
  out += params;
  out += '}';
  return out;
}

std::string encode_notification(std::string_view method, const json& params) {
  std::string out = R"({"jsonrpc":"2.0","method":)";
  write_json_string(out, method);
  out += R"(,"params":)";
  write_json(out, params);
  out += '}';
  return out;
}

}  // namespace tarnu::jsonrpc
