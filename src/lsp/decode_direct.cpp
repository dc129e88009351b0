// Params of the busiest requests read straight from their text. The text was checked as JSON when the
// message was decoded, so values this reader does not want are skipped by their brackets and quotes alone;
// everything it does keep is read as strictly as the tree's decoder reads it, and the first thing that is not
// plain gives up, leaving the answer and its words to that decoder.
#include <cstdint>
#include <limits>

#include "jsonrpc/plain_json.h"
#include "lsp/decode.h"

namespace tarnu::lsp {
namespace {

// Marks a member as read; false when it was read already (the tree keeps the last one, and says so in its
// own words when that one does not fit).
bool once(unsigned& seen, unsigned bit) {
  if (seen & bit) return false;
  seen |= bit;
  return true;
}

class PlainReader : public jsonrpc::PlainJson {
 public:
  using PlainJson::PlainJson;

  // Digits alone, as JSON writes an integer, within 32 bits; "-0" and every fraction or exponent give up.
  bool uinteger(UInteger& out) {
    std::uint64_t value = 0;
    if (!digits(value, std::numeric_limits<UInteger>::max())) return false;
    out = static_cast<UInteger>(value);
    return true;
  }

  bool integer(Integer& out) {
    std::int64_t value = 0;
    if (!PlainJson::integer(value, std::numeric_limits<Integer>::max())) return false;
    out = static_cast<Integer>(value);
    return true;
  }

  // An integer or a string, as the first alternative of the union that fits.
  bool id(std::variant<Integer, std::string>& out) {
    if (at('"')) return string(out.emplace<std::string>());
    return integer(out.emplace<Integer>());
  }

  bool token(std::optional<ProgressToken>& out) {
    if (null()) return true;
    return id(out.emplace());
  }

  bool uri(DocumentUri& out) {
    std::string decoded;
    std::string_view text;
    if (!string_view(text, decoded)) return false;
    auto href = normalized_uri(text);
    if (!href) return false;
    out.href = std::move(*href);
    return true;
  }

  // Any value, by its brackets and quotes: the text is known to be JSON.
  bool skip() {
    skip_whitespace();
    std::size_t depth = 0;
    do {
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '"') {
        for (++p_; p_ < end_ && *p_ != '"'; ++p_) {
          if (*p_ == '\\' && ++p_ == end_) return false;
        }
        if (p_ == end_) return false;
        ++p_;
      } else if (c == '{' || c == '[') {
        ++depth;
        ++p_;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return false;
        --depth;
        ++p_;
      } else if (c == ',' || c == ':' || is_whitespace(c)) {
        if (depth == 0) return false;
        ++p_;
      } else {  // a number or a literal
        while (p_ < end_ && !is_whitespace(*p_) && *p_ != ',' && *p_ != ':' && *p_ != '}' && *p_ != ']' && *p_ != '"' &&
               *p_ != '{' && *p_ != '[')
          ++p_;
      }
    } while (depth > 0);
    return true;
  }

 private:
  static bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
};

bool text_document(PlainReader& in, TextDocumentIdentifier& out) {
  unsigned seen = 0;
  return in.object([&](std::string_view name) {
    if (name == "uri") return once(seen, 1) && in.uri(out.uri);
    return in.skip();
  }) && seen == 1;
}

bool position(PlainReader& in, Position& out) {
  unsigned seen = 0;
  return in.object([&](std::string_view name) {
    if (name == "line") return once(seen, 1) && in.uinteger(out.line);
    if (name == "character") return once(seen, 2) && in.uinteger(out.character);
    return in.skip();
  }) && seen == 3;
}

bool context(PlainReader& in, std::optional<CompletionContext>& out) {
  if (in.null()) return true;
  CompletionContext& context = out.emplace();
  unsigned seen = 0;
  return in.object([&](std::string_view name) {
    if (name == "triggerKind") return once(seen, 1) && in.uinteger(context.triggerKind);
    if (name == "triggerCharacter") {
      return once(seen, 2) && (in.null() || in.string(context.triggerCharacter.emplace()));
    }
    return in.skip();
  }) && (seen & 1);
}

// The members of a TextDocumentPositionParams with progress tokens; `more` reads the structure's others.
template <class P, class More> bool position_params(std::string_view text, P& out, More&& more) {
  PlainReader in(text);
  unsigned seen = 0;
  return in.object([&](std::string_view name) {
    if (name == "textDocument") return once(seen, 1) && text_document(in, out.textDocument);
    if (name == "position") return once(seen, 2) && position(in, out.position);
    if (name == "workDoneToken") return once(seen, 4) && in.token(out.workDoneToken);
    return more(in, name, seen);
  }) && (seen & 3) == 3 &&
         in.at_end();
}

}  // namespace

bool decode_direct(std::string_view text, HoverParams& out) {
  return position_params(text, out, [](PlainReader& in, std::string_view, unsigned&) { return in.skip(); });
}

bool decode_direct(std::string_view text, CompletionParams& out) {
  return position_params(text, out, [&out](PlainReader& in, std::string_view name, unsigned& seen) {
    if (name == "partialResultToken") return once(seen, 8) && in.token(out.partialResultToken);
    if (name == "context") return once(seen, 16) && context(in, out.context);
    return in.skip();
  });
}

bool decode_direct(std::string_view text, CancelParams& out) {
  PlainReader in(text);
  unsigned seen = 0;
  return in.object([&](std::string_view name) {
    if (name == "id") return once(seen, 1) && in.id(out.id);
    return in.skip();
  }) && seen == 1 &&
         in.at_end();
}

}  // namespace tarnu::lsp
