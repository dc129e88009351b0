#include "lsp/results.h"

#include <map>
#include <string_view>
#include <tuple>

#include "jsonrpc/json_text.h"

namespace tarnu::lsp {

nlohmann::json to_json(const InitializeResult& result) {
  nlohmann::json object = {{"capabilities", to_json(result.capabilities)}};
  if (result.serverInfo) {
    nlohmann::json info = {{"name", result.serverInfo->name}};
    if (result.serverInfo->version) info["version"] = *result.serverInfo->version;
    object["serverInfo"] = std::move(info);
  }
  return object;
}

namespace {

// The members in the order write_json gives them: sorted by name.
std::string hover_text(std::string_view kind, std::string_view value) {
  std::string out;
  out.reserve(value.size() + kind.size() + 40);
  out += R"({"contents":{"kind":)";
  jsonrpc::write_json_string(out, kind);
  out += R"(,"value":)";
  jsonrpc::write_json_string(out, value);
  out += "}}";
  return out;
}

std::string items_text(const std::vector<CompletionItem>& items) {
  std::string out = "[";
  for (const auto& item : items) {
    if (out.size() > 1) out += ',';
    out += '{';
    if (item.detail) {
      out += R"("detail":)";
      jsonrpc::write_json_string(out, *item.detail);
      out += ',';
    }
    out += R"("label":)";
    jsonrpc::write_json_string(out, item.label);
    out += '}';
  }
  out += ']';
  return out;
}

// Texts written once per thread and kept while it runs, so that a reply can carry a view of them: at most
// `Limit` of them, past which every reply writes its own. The connection runs on one thread; keeping them
// per thread needs no lock where tests run several connections at once.
template <class Key, std::size_t Limit> class ConstantTexts {
 public:
  template <class Write> jsonrpc::ResultText get(const Key& key, Write&& write) {
    if (auto it = texts_.find(key); it != texts_.end()) return jsonrpc::ResultText::constant(it->second);
    if (texts_.size() >= Limit) return jsonrpc::ResultText(write());
    return jsonrpc::ResultText::constant(texts_.emplace(key, write()).first->second);
  }

 private:
  std::map<Key, std::string> texts_;  // never erased: the views handed out stay valid
};

}  // namespace

// `"range":{...}` after the contents, members sorted.
void append_range(std::string& out, const Range& range) {
  auto position = [&out](std::string_view name, const Position& at) {
    out += '"';
    out += name;
    out += R"(":{"character":)";
    out += std::to_string(at.character);
    out += R"(,"line":)";
    out += std::to_string(at.line);
    out += '}';
  };
  out += R"(,"range":{)";
  position("end", range.end);
  out += ',';
  position("start", range.start);
  out += '}';
}

jsonrpc::ResultText result_text(std::optional<Hover>&& hover) {
  if (!hover) return jsonrpc::ResultText(std::string("null"));
  if (hover->range) {  // a hover of the language features: made for this reply, never shared
    const auto& value = hover->contents.value;
    std::string text = hover_text(hover->contents.kind, std::holds_alternative<std::string>(value)
                                                            ? std::string_view(std::get<std::string>(value))
                                                            : std::get<StaticText>(value).text);
    text.pop_back();  // the closing brace of the result
    append_range(text, *hover->range);
    text += '}';
    return jsonrpc::ResultText(std::move(text));
  }
  if (const auto* page = std::get_if<StaticText>(&hover->contents.value)) {
    // By the page's place and size: a page is constant text that lives as long as the program.
    thread_local ConstantTexts<std::tuple<const char*, std::size_t, std::string>, 4096> texts;
    return texts.get({page->text.data(), page->text.size(), hover->contents.kind},
                     [&] { return hover_text(hover->contents.kind, page->text); });
  }
  return jsonrpc::ResultText(hover_text(hover->contents.kind, std::get<std::string>(hover->contents.value)));
}

jsonrpc::ResultText result_text(const CompletionItems& items) {
  if (!items) return jsonrpc::ResultText(std::string("[]"));
  // By the list, which is held so that its address is not reused while its text is kept.
  thread_local ConstantTexts<CompletionItems, 16> texts;
  return texts.get(items, [&] { return items_text(*items); });
}

}  // namespace tarnu::lsp
