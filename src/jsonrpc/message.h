// JSON-RPC 2.0 messages: what a body decodes to, and the texts of the messages the server sends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnu::jsonrpc {

using nlohmann::json;

// A request identifier: an integer, a string or null, compared by kind and value.
struct Id {
  std::variant<std::nullptr_t, std::int64_t, std::string> value;
  friend bool operator==(const Id&, const Id&) = default;
};

struct IdHash {
  std::size_t operator()(const Id& id) const noexcept;
};

// The params member of a call: a value tree, or, for a value nested too deep to be worth a tree up front,
// its compact text (compact_json), from which a tree is read only when one is asked for. Most methods need
// none: what they say about params they do not take, or that are of the wrong kind, comes from the text.
class Params {
 public:
  Params(json tree) : tree_(std::move(tree)) {}  // NOLINT: a tree is the usual form
  // `text` must be one valid JSON value; a container is held as its compact text.
  static Params from_text(std::string_view text);
  // `text` must be a container's compact text, as compact_json writes it.
  static Params from_compact_text(std::string text);

  bool held_as_text() const { return !tree_; }
  bool is_null() const { return tree_ && tree_->is_null(); }
  bool is_array() const;
  bool is_object() const;
  // An object or array without members or elements.
  bool is_empty_container() const;
  // The value as compact JSON text, exactly as write_json writes its tree.
  std::string compact_text() const;
  // The tree, read from the text on the first call.
  json& tree();

 private:
  Params() = default;

  std::optional<json> tree_;
  std::string text_;  // when held as text: a container's compact text
};

// A request (with an id) or a notification (without).
struct Call {
  std::string method;            // empty when the message has none
  std::optional<Params> params;  // a present null is present
  std::optional<Id> id;
};

// How deep the containers of params nest before they are kept as text.
inline constexpr std::size_t params_tree_depth = 64;

// A response from the editor to a request of the server.
struct Response {
  Id id;
};

// The error member of a reply.
struct Error {
  int code;
  std::string message;
  std::optional<json> data;
};

// The error codes of the protocol.
namespace codes {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
inline constexpr int server_not_initialized = -32002;
inline constexpr int request_cancelled = -32800;
}  // namespace codes

namespace errors {
Error parse();
Error invalid_request();
}  // namespace errors

// Decodes one message body; `tree_depth` is how deep params nest before they are kept as text. The result is a
// Call, a Response, or the Error that the editor is answered with (ParseError for text that is not JSON,
// InvalidRequest for JSON that is not a message).
using Decoded = std::variant<Call, Response, Error>;
Decoded decode_message(std::string_view body, std::size_t tree_depth = params_tree_depth);

// A result's JSON text written ahead of its reply (compact, as write_json writes it): made for one reply, a
// constant written once, which the writer of the result keeps for as long as the thread runs, or pieces of
// text kept by their writer (a result kept between requests), written where they lie.
class ResultText {
 public:
  // The pieces stay alive, and unchanged, for as long as `keeper` does.
  struct Pieces {
    std::vector<std::string_view> views;
    std::shared_ptr<const void> keeper;
  };

  explicit ResultText(std::string text) : text_(std::move(text)) {}
  explicit ResultText(Pieces pieces) : text_(std::move(pieces)) {}
  static ResultText constant(std::string_view text) { return ResultText(text); }

  // The text in one piece: nothing when it is held in pieces.
  std::optional<std::string_view> whole() const;
  const Pieces* pieces() const { return std::get_if<Pieces>(&text_); }
  Pieces* pieces() { return std::get_if<Pieces>(&text_); }
  // The text, joined when it is held in pieces.
  std::string joined() const;

 private:
  explicit ResultText(std::string_view text) : text_(text) {}
  std::variant<std::string, std::string_view, Pieces> text_;
};

// What a request comes to: its result, as a value or as text already written, or an error.
using Outcome = std::variant<json, Error, ResultText>;

// The reply to a request: the connection writes it.
struct Reply {
  Id id;
  Outcome outcome;
};

// A message as the writer writes it: `text`, then `pieces` where they lie (kept alive by `keeper`), then
// `tail`. Most messages are `text` alone.
struct MessageText {
  std::string text;
  std::vector<std::string_view> pieces;
  std::shared_ptr<const void> keeper;
  std::string tail;

  std::size_t size() const;
  // Its text, in order, appended to `out`; its parts, in order, appended to `parts` (the empty ones left out).
  void append_to(std::string& out) const;
  void add_parts(std::vector<std::span<const char>>& parts) const;
  std::string joined() const;
};

// Message texts in the member order the protocol's peers expect. A result value that JSON cannot hold (a
// string that is not UTF-8) is answered with an InternalError instead.
MessageText reply_text(Reply reply);
std::string encode_reply(const Reply& reply);
std::string encode_result(const Id& id, const json& result);
std::string encode_error(const Id& id, const Error& error);
// The same, with params already written as compact JSON text (members sorted), for params too large to be
// worth a value tree.
std::string encode_notification_text(std::string_view method, std::string_view params);
std::string encode_notification(std::string_view method, const json& params);

}  // namespace tarnu::jsonrpc
