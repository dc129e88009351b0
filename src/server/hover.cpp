#include "hover/hover.h"
#include "server/backend.h"

namespace tarnu::server {

asio::awaitable<std::optional<lsp::Hover>> Backend::hover(lsp::HoverParams params) {
  auto page = co_await get_hover_information(params.textDocument.uri, params.position);
  if (!page) co_return std::nullopt;
  if (auto* constant = std::get_if<std::string_view>(&*page))
    co_return lsp::Hover{lsp::MarkupText{"markdown", lsp::StaticText{*constant}}};
  co_return lsp::Hover{lsp::MarkupText{"markdown", std::move(std::get<std::string>(*page))}};
}

// Without the language features `character` is a byte offset into the line; with them it counts in the
// negotiated encoding, and the position is first made a byte offset of the text.
asio::awaitable<std::optional<hover::Page>> Backend::get_hover_information(const lsp::DocumentUri& uri,
                                                                           lsp::Position position) {
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(uri.href);
  if (!document) co_return std::nullopt;
  const auto& index = document->definitions();
  if (options_.extended()) {
    co_return hover::find_page_at(document->text(), index, positions(*document).offset(position));
  }
  co_return hover::find_page(document->text(), index, position.line, position.character);
}

}  // namespace tarnu::server
