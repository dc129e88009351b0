#include "jsonrpc/message.h"

#include <functional>
#include <limits>

#include "jsonrpc/json_reader.h"
#include "jsonrpc/json_reader_strings.h"
#include "jsonrpc/json_text.h"
#include "jsonrpc/plain_json.h"

namespace tarnu::jsonrpc {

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

bool is_error_object(const json& value) {
  if (!value.is_object()) return false;
  auto code = value.find("code");
  auto message = value.find("message");
  return code != value.end() && code->is_number_integer() && message != value.end() && message->is_string();
}

}  // namespace

Params Params::from_text(std::string text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  auto end = text.find_last_not_of(" \t\r\n");
  if (begin == std::string::npos || (text[begin] != '[' && text[begin] != '{')) {
    auto parsed = read_json(text);  // a scalar costs no more as a tree
    return Params(parsed ? std::move(parsed->value) : json());
  }
  // Trimmed in place: the text of deeply nested params may be many MiB, and one copy is enough.
  text.erase(end + 1);
  text.erase(0, begin);
  Params params;
  params.text_ = std::move(text);
  return params;
}

bool Params::is_array() const { return tree_ ? tree_->is_array() : text_.front() == '['; }

bool Params::is_object() const { return tree_ ? tree_->is_object() : text_.front() == '{'; }

bool Params::is_empty_container() const {
  if (tree_) return (tree_->is_object() || tree_->is_array()) && tree_->empty();
  auto next = text_.find_first_not_of(" \t\r\n", 1);
  return text_[next] == ']' || text_[next] == '}';
}

std::string Params::compact_text() const {
  std::string out;
  if (tree_) {
    write_json(out, *tree_);
  } else {
    write_json_text(out, text_);
  }
  return out;
}

json& Params::tree() {
  if (!tree_) {
    auto parsed = read_json(text_);
    tree_ = parsed ? std::move(parsed->value) : json();
    text_ = std::string();
  }
  return *tree_;
}

Decoded decode_message(std::string_view body, std::size_t tree_depth) {
  if (auto call = decode_call_direct(body)) return std::move(*call);
  return decode_message_generic(body, tree_depth);
}

namespace {

// Bodies past this size go to the generic decoder: the hot requests are a few hundred bytes, and a long body
// (a whole document) is better read once, into its tree, with its input given back as it goes.
constexpr std::size_t direct_body_limit = 4096;

class DirectReader : PlainJson {
 public:
  using PlainJson::PlainJson;

  std::optional<Call> read();

 private:
  bool id(std::optional<Id>& out);
};

// Null, a string, or an integer that fits 64 bits signed: the ids that the generic decoder takes as they are.
bool DirectReader::id(std::optional<Id>& out) {
  if (at('"')) {
    std::string text;
    if (!string(text)) return false;
    out = Id{std::move(text)};
    return true;
  }
  if (null()) {
    out = Id{nullptr};
    return true;
  }
  std::int64_t value = 0;
  if (!integer(value, std::numeric_limits<std::int64_t>::max())) return false;
  out = Id{value};
  return true;
}

std::optional<Call> DirectReader::read() {
  Call call;
  bool seen_version = false;
  bool seen_method = false;
  bool seen_params = false;
  bool seen_id = false;
  std::string scratch;
  std::string_view params;
  const bool plain = object([&](std::string_view name) {
    bool* seen = name == "jsonrpc"  ? &seen_version
                 : name == "method" ? &seen_method
                 : name == "params" ? &seen_params
                 : name == "id"     ? &seen_id
                                    : nullptr;
    if (!seen || *seen) return false;  // another member, or one repeated
    *seen = true;
    if (seen == &seen_version) {
      std::string_view version;
      return string_view(version, scratch) && version == "2.0";
    }
    if (seen == &seen_method) return string(call.method);
    if (seen == &seen_id) return id(call.id);
    const char* start = p_;
    p_ = skip_json_value(p_, end_);
    if (!p_) return false;
    params = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  });
  if (!plain || !at_end() || !seen_version) return std::nullopt;
  if (seen_params) call.params = Params::from_text(std::string(params));
  return call;
}

}  // namespace

std::optional<Call> decode_call_direct(std::string_view body) {
  if (body.size() > direct_body_limit) return std::nullopt;
  return DirectReader(body).read();
}

Decoded decode_message_generic(std::string_view body, std::size_t tree_depth) {
  auto parsed = read_json(body, TextMember{"params", tree_depth});
  if (!parsed) return errors::parse();
  json& message = parsed->value;
  if (!message.is_object()) return errors::invalid_request();
  for (const auto& name : parsed->repeated_members) {
    if (name == "jsonrpc" || name == "method" || name == "params" || name == "id" || name == "result" ||
        name == "error")
      return errors::invalid_request();  // which of the two counts is anybody's guess
  }

  auto version = message.find("jsonrpc");
  if (version == message.end() || !version->is_string() || version->get_ref<const std::string&>() != "2.0")
    return errors::invalid_request();

  std::optional<Id> id;
  bool has_id = false;
  if (auto it = message.find("id"); it != message.end()) {
    has_id = true;
    id = to_id(*it);
  }

  // Tried first as a response, then as a request or notification.
  if (has_id && id) {
    auto error = message.find("error");
    if (message.contains("result") || (error != message.end() && is_error_object(*error)))
      return Response{std::move(*id)};
  }
  if (has_id && !id) return errors::invalid_request();

  Call call;
  call.id = std::move(id);
  if (auto it = message.find("method"); it != message.end()) {
    if (!it->is_string()) return errors::invalid_request();
    call.method = std::move(it->get_ref<std::string&>());
  }
  if (parsed->member_text) {
    call.params = Params::from_text(std::string(*parsed->member_text));
  } else if (auto it = message.find("params"); it != message.end()) {
    call.params = std::move(*it);
  }
  return call;
}

namespace {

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

std::string encode_result(const Id& id, const json& result) {
  std::string out = R"({"jsonrpc":"2.0","result":)";
  write_json(out, result);
  out += R"(,"id":)";
  write_id(out, id);
  out += '}';
  return out;
}

std::string encode_result(const Id& id, const ResultText& result) {
  constexpr std::string_view head = R"({"jsonrpc":"2.0","result":)";
  constexpr std::string_view tail = R"(,"id":)";
  std::string out;
  out.reserve(head.size() + result.text().size() + tail.size() + 24);
  out += head;
  out += result.text();
  out += tail;
  write_id(out, id);
  out += '}';
  return out;
}

std::string encode_error(const Id& id, const Error& error) {
  std::string out = R"({"jsonrpc":"2.0","error":{"code":)";
  out += std::to_string(error.code);
  out += R"(,"message":)";
  write_json_string(out, error.message);
  if (error.data) {
    out += R"(,"data":)";
    write_json(out, *error.data);
  }
  out += R"(},"id":)";
  write_id(out, id);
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
