#include "docs/completion_catalogue.h"
#include "server/backend.h"

namespace tarnu::server {

// The whole catalogue for every request: narrowing it to what was typed is the editor's job. The items
// are made once and shared by every reply.
asio::awaitable<lsp::CompletionItems> Backend::completion(lsp::CompletionParams) {
  static const lsp::CompletionItems items = [] {
    auto catalogue = docs::completion_catalogue();
    std::vector<lsp::CompletionItem> list;
    list.reserve(catalogue.size());
    for (const auto& entry : catalogue) list.push_back({std::string(entry.label), std::string(entry.detail)});
    return std::make_shared<const std::vector<lsp::CompletionItem>>(std::move(list));
  }();
  co_return items;
}

}  // namespace tarnu::server
