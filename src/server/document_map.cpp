#include "server/document_map.h"

namespace tarnu::server {

const hover::DefinitionIndex* DocumentMap::Document::definitions() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!hovered_) {
    hovered_ = true;
    return nullptr;
  }
  if (!definitions_) {
    definitions_ = std::make_unique<const hover::DefinitionIndex>(text_);
  }
  return definitions_.get();
}

const DocumentMap::Document* DocumentMap::Reader::find(std::string_view uri) const {
  auto it = map_.documents_.find(uri);
  return it == map_.documents_.end() ? nullptr : &it->second;
}

void DocumentMap::Writer::store(std::string uri, std::string text) {
  // Under the write lock no reader holds the index or the text, so both can go. The node stays where it is,
  // as its mutex cannot move.
  auto it = map_.documents_.find(uri);
  if (it == map_.documents_.end()) {
    it = map_.documents_.try_emplace(std::move(uri)).first;
  }
  it->second.definitions_.reset();
  it->second.hovered_ = false;
  it->second.text_ = std::move(text);
}

asio::awaitable<DocumentMap::Reader> DocumentMap::read() { co_return Reader(*this, co_await lock_.read()); }

asio::awaitable<DocumentMap::Writer> DocumentMap::write() { co_return Writer(*this, co_await lock_.write()); }

}  // namespace tarnu::server
