// The index that hovers keep with a stored text: none for the first hover after a change, then made from the
// text that is stored when the second hover comes, and gone with it, so that hovers after a change see the new
// text's definitions and not the old ones.
#include "server/document_map.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "hover/hover.h"

namespace tarnu::server {
namespace {

constexpr std::string_view kUri = "file:///a.simf";

// The page at (line, character) with the document's index, when it has one, and as the scan of the stored
// text gives it.
struct Pages {
  bool indexed = false;
  std::optional<hover::Page> page;
  std::optional<hover::Page> scanned;
};

asio::awaitable<Pages> hover_at(DocumentMap& map, std::uint32_t line, std::uint32_t character) {
  auto reader = co_await map.read();
  const DocumentMap::Document* document = reader.find(kUri);
  EXPECT_NE(document, nullptr);
  if (!document) co_return Pages{};
  Pages pages;
  pages.scanned = hover::find_page(document->text(), line, character);
  const hover::DefinitionIndex* index = document->definitions();
  pages.indexed = index != nullptr;
  pages.page = index ? hover::find_page(document->text(), *index, line, character) : pages.scanned;
  co_return pages;
}

asio::awaitable<void> store(DocumentMap& map, std::string text) {
  auto writer = co_await map.write();
  writer.store(std::string(kUri), std::move(text));
}

std::string title(const std::optional<hover::Page>& page) {
  if (!page) return "none";
  const std::string_view text =
      std::holds_alternative<std::string>(*page) ? std::get<std::string>(*page) : std::get<std::string_view>(*page);
  return std::string(text.substr(0, text.find('\n')));
}

TEST(DocumentMapTest, ChangesReplaceWhatHoversFind) {
  asio::io_context loop;
  std::vector<std::string> titles;
  asio::co_spawn(
      loop,
      [&]() -> asio::awaitable<void> {
        DocumentMap map;
        const auto hover_on_call = [&]() -> asio::awaitable<void> {
          // The call "f()" on the last line, three times after each change: scanned, then indexed twice.
          for (const bool indexed : {false, true, true}) {
            const Pages pages = co_await hover_at(map, 2, 0);
            EXPECT_EQ(pages.indexed, indexed);
            EXPECT_EQ(pages.page, pages.scanned);
            if (indexed) titles.push_back(title(pages.page));
          }
        };
        co_await store(map, "fn f() {}\nconst f: u8 = 1;\nf()\n");
        co_await hover_on_call();
        co_await store(map, "fn g() {}\nconst f: u8 = 1;\nf()\n");  // the function gone, the constant left
        co_await hover_on_call();
        co_await store(map, "fn g() {}\nconst g: u8 = 1;\nf()\n");  // no definition left
        co_await hover_on_call();
        co_await store(map, "\n\nf()");  // fewer lines than the index had
        co_await hover_on_call();
        co_await store(map, "");
        titles.push_back(title((co_await hover_at(map, 2, 0)).page));
      },
      [](std::exception_ptr fault) {
        if (fault) std::rethrow_exception(fault);
      });
  loop.run();
  const std::string function = "# `f` - User-Defined Function", constant = "# `f` - User-Defined Constant",
                    general = "# Simplicity Language Reference";
  EXPECT_EQ(titles, (std::vector<std::string>{function, function, constant, constant, general, general, general,
                                              general, "none"}));
}

}  // namespace
}  // namespace tarnu::server
