// The documents the editor opened or changed, by normalised URI, behind an asynchronous readers-writer
// lock. Access goes through a Reader or a Writer, which hold the lock while they live, so the map cannot be
// touched without it. A reader may still build what a document derives from its text (document.h): all of
// it happens on the connection's thread, between two waits.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <asio/awaitable.hpp>

#include "document/document.h"
#include "support/rw_lock.h"

namespace tarnu::document {

class DocumentMap {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  // Nodes hold the documents by pointer: a document never moves, whatever the map does.
  using Map = std::unordered_map<std::string, std::unique_ptr<Document>, Hash, std::equal_to<>>;

 public:
  class Reader {
   public:
    // The stored document; null when the URI was never stored.
    Document* find(std::string_view uri) const;
    // Calls `visit` with every stored document and its URI, in no particular order.
    void for_each(const std::function<void(const std::string& uri, Document& document)>& visit) const;

   private:
    friend class DocumentMap;
    Reader(const DocumentMap& map, support::RwLock::Guard guard) : map_(map), guard_(std::move(guard)) {}
    const DocumentMap& map_;
    support::RwLock::Guard guard_;
  };

  class Writer {
   public:
    // Stores `text` as the whole text of `uri`, releasing any earlier one and all that was made from it.
    Document& store(std::string uri, std::string text, std::optional<int> version = std::nullopt);
    // Forgets the document of `uri`, if there is one.
    void forget(std::string_view uri);

   private:
    friend class DocumentMap;
    Writer(DocumentMap& map, support::RwLock::Guard guard) : map_(map), guard_(std::move(guard)) {}
    DocumentMap& map_;
    support::RwLock::Guard guard_;
  };

  asio::awaitable<Reader> read();
  asio::awaitable<Writer> write();

 private:
  support::RwLock lock_;
  Map documents_;
  std::uint64_t stores_ = 0;  // the serial of the last text stored
};

}  // namespace tarnu::document
