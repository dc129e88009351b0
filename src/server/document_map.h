// The text of every document the editor opened or changed, by normalised URI, behind an asynchronous
// readers-writer lock. Access goes through a Reader or a Writer, which hold the lock while they live, so
// the map cannot be touched without it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <asio/awaitable.hpp>

#include "hover/definition_index.h"
#include "support/rw_lock.h"

namespace tarnu::server {

class DocumentMap {
 public:
  // A stored text, with what hovers gather about it.
  class Document {
   public:
    const std::string& text() const { return text_; }

    // The index of the text's lines and definitions, kept until the text is replaced; null for the first
    // hover after the text was stored, which scans it. Making the index costs about what a scan does, so a
    // text hovered once between two changes, as while typing, is not indexed at all; the second hover makes
    // it. Readers hold the lock together, so the index is made under a mutex of its own.
    const hover::DefinitionIndex* definitions() const;

   private:
    friend class DocumentMap;
    std::string text_;
    mutable std::mutex mutex_;
    mutable bool hovered_ = false;
    mutable std::unique_ptr<const hover::DefinitionIndex> definitions_;
  };

  class Reader {
   public:
    // The stored document, read in place while the lock is held; null when the URI was never stored.
    const Document* find(std::string_view uri) const;

   private:
    friend class DocumentMap;
    Reader(const DocumentMap& map, support::RwLock::Guard guard) : map_(map), guard_(std::move(guard)) {}
    const DocumentMap& map_;
    support::RwLock::Guard guard_;
  };

  class Writer {
   public:
    // Stores `text` as the whole text of `uri`, releasing any earlier one and all that was gathered about it.
    void store(std::string uri, std::string text);

   private:
    friend class DocumentMap;
    Writer(DocumentMap& map, support::RwLock::Guard guard) : map_(map), guard_(std::move(guard)) {}
    DocumentMap& map_;
    support::RwLock::Guard guard_;
  };

  asio::awaitable<Reader> read();
  asio::awaitable<Writer> write();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  support::RwLock lock_;
  std::unordered_map<std::string, Document, Hash, std::equal_to<>> documents_;
};

}  // namespace tarnu::server
