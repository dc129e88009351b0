#include "lsp/results.h"

#include <map>
#include <mutex>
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

nlohmann::json to_json(std::optional<Hover>&& hover) {
  if (!hover) return nullptr;
  auto& value = hover->contents.value;
  nlohmann::json text = std::holds_alternative<std::string>(value) ? std::move(std::get<std::string>(value))
                                                                   : std::string(std::get<StaticText>(value).text);
  nlohmann::json result = {{"contents", {{"kind", std::move(hover->contents.kind)}, {"value", std::move(text)}}}};
  if (const auto& range = hover->range) {
    auto position = [](const Position& at) { return nlohmann::json{{"character", at.character}, {"line", at.line}}; };
    result["range"] = {{"end", position(range->end)}, {"start", position(range->start)}};
  }
  return result;
}

nlohmann::json to_json(std::vector<CompletionItem>&& items) {
  nlohmann::json array = nlohmann::json::array();
  array.get_ref<nlohmann::json::array_t&>().reserve(items.size());
  for (auto& item : items) {
    nlohmann::json object = {{"label", std::move(item.label)}};
    if (item.detail) object["detail"] = std::move(*item.detail);
    array.push_back(std::move(object));
  }
  return array;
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

// The texts of hovers on constant pages, by kind and page. The pages are few; should a server hand out
// ever new ones, the cache stops growing and the others are encoded for each reply.
class StaticHoverTexts {
 public:
  std::shared_ptr<const std::string> get(const std::string& kind, std::string_view page) {
    std::lock_guard lock(mutex_);
    auto key = std::make_tuple(page.data(), page.size(), kind);
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
    auto text = std::make_shared<const std::string>(hover_text(kind, page));
    if (texts_.size() < kLimit) texts_.emplace(std::move(key), text);
    return text;
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::mutex mutex_;
  std::map<std::tuple<const char*, std::size_t, std::string>, std::shared_ptr<const std::string>> texts_;
};

// The text of the last list of items encoded; the list is held so that its address cannot be reused.
class CompletionTexts {
 public:
  std::shared_ptr<const std::string> get(const CompletionItems& items) {
    std::lock_guard lock(mutex_);
    if (!text_ || items != items_) {
      std::vector<CompletionItem> copy = items ? *items : std::vector<CompletionItem>{};
      text_ = std::make_shared<const std::string>(jsonrpc::to_json_text(to_json(std::move(copy))));
      items_ = items;
    }
    return text_;
  }

 private:
  std::mutex mutex_;
  CompletionItems items_;
  std::shared_ptr<const std::string> text_;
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
    static StaticHoverTexts texts;
    return jsonrpc::ResultText(texts.get(hover->contents.kind, page->text));
  }
  return jsonrpc::ResultText(hover_text(hover->contents.kind, std::get<std::string>(hover->contents.value)));
}

jsonrpc::ResultText result_text(const CompletionItems& items) {
  static CompletionTexts texts;
  return jsonrpc::ResultText(texts.get(items));
}

}  // namespace tarnu::lsp
