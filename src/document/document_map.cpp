/*
 * Reader and Writer reach the map only through the guard that read() or write() awaited, so every
 * lookup, store and erase here runs under the readers-writer lock.
 */
#include "document/document_map.h"

namespace tarnu::document {

Document* DocumentMap::Reader::find(std::string_view uri) const {
  auto it = map_.documents_.find(uri);
  return it == map_.documents_.end() ? nullptr : it->second.get();
}

void DocumentMap::Reader::for_each(const std::function<void(const std::string&, Document&)>& visit) const {
  for (const auto& [uri, document] : map_.documents_) visit(uri, *document);
}

Document& DocumentMap::Writer::store(std::string uri, std::string text, std::optional<int> version) {
  auto it = map_.documents_.find(uri);
  if (it == map_.documents_.end()) {
    // The key is moved only on this path, after the lookup has used it; the serial is bumped
    // before use, so the first store ever gets 1.
    auto& slot = map_.documents_[std::move(uri)];
    slot = std::make_unique<Document>(std::move(text), version, ++map_.stores_);
    return *slot;
  }
  // A known URI keeps its Document object and only its text is replaced, so a pointer from find()
  // still points at it.
  it->second->replace(std::move(text), version, ++map_.stores_);
  return *it->second;
}

void DocumentMap::Writer::forget(std::string_view uri) {
  auto it = map_.documents_.find(uri);
  if (it != map_.documents_.end()) map_.documents_.erase(it);
}

asio::awaitable<DocumentMap::Reader> DocumentMap::read() { co_return Reader(*this, co_await lock_.read()); }

asio::awaitable<DocumentMap::Writer> DocumentMap::write() { co_return Writer(*this, co_await lock_.write()); }

}  // namespace tarnu::document
