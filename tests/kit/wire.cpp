/*
 * Writes and reads Content-Length framing and JSON string literals. frame puts one header before a
 * body. FrameCutter::feed appends output to pending_ and cuts every whole frame it can, keeping
 * the unfinished tail. Its malformed flag, once set, makes every later feed return nothing.
 */
#include "kit/wire.h"

namespace tarnu::kit {

std::string frame(std::string_view body) {
  std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  bytes += body;
  return bytes;
}

std::vector<std::string> FrameCutter::feed(std::string_view bytes) {
  std::vector<std::string> bodies;
  if (malformed_) return bodies;
  pending_ += bytes;
  constexpr std::string_view field = "Content-Length: ";
  std::size_t at = 0;
  for (;;) {
    std::string_view rest = std::string_view(pending_).substr(at);
    // A rest shorter than the field name is accepted only as a prefix of it: "Cont" waits for more
    // bytes, and an empty rest is a prefix too.
    if (rest.size() < field.size()) {
      malformed_ = !field.starts_with(rest);
      break;
    }
    if (!rest.starts_with(field)) {
      malformed_ = true;
      break;
    }
    std::size_t digits_end = field.size();
    while (digits_end < rest.size() && rest[digits_end] >= '0' && rest[digits_end] <= '9') ++digits_end;
    std::string_view after = rest.substr(digits_end);
    if (after.size() < 4 && std::string_view("\r\n\r\n").starts_with(after)) break;  // header not complete yet
    // No digits, more than 18 digits, or anything but CRLF CRLF after the digits is malformed; 18
    // digits always fit in the 64-bit result of stoull.
    if (digits_end == field.size() || digits_end - field.size() > 18 || !after.starts_with("\r\n\r\n")) {
      malformed_ = true;
      break;
    }
    std::size_t length = std::stoull(std::string(rest.substr(field.size(), digits_end - field.size())));
    std::size_t body_start = digits_end + 4;
    // The whole body must be there: "Content-Length: 5\r\n\r\nab" has body_start 21 and only 2 of
    // the 5 bytes, so feed waits.
    if (rest.size() - body_start < length) break;
    bodies.emplace_back(rest.substr(body_start, length));
    at += body_start + length;
  }
  // Only consumed whole frames are dropped, so partial() shows the tail; after a malformed header
  // the offending bytes stay in pending_.
  pending_.erase(0, at);
  return bodies;
}

std::string json_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[static_cast<unsigned char>(c) >> 4];
          // The char is below 0x20 here and so non-negative, so c & 0xf indexes one of the 16
          // digits.
          out += hex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace tarnu::kit
