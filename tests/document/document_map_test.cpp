// What a stored document knows is made from the text stored last: a change drops the index, the lines and the
// tree made from the old text, so that hovers after a change see the new text's definitions and not the old.
#include "document/document_map.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "hover/hover.h"

namespace tarnu::document {
namespace {

constexpr std::string_view kUri = "file:///a.simf";

std::string title(const std::optional<hover::Page>& page) {
  if (!page) return "none";
  const std::string_view text =
      std::holds_alternative<std::string>(*page) ? std::get<std::string>(*page) : std::get<std::string_view>(*page);
  return std::string(text.substr(0, text.find('\n')));
}

// Runs `body` on a loop of its own, as the connection runs handlers.
template <class Body> void run(Body body) {
  asio::io_context loop;
  asio::co_spawn(loop, body, [](std::exception_ptr fault) {
    if (fault) std::rethrow_exception(fault);
  });
  loop.run();
}

TEST(DocumentMapTest, ChangesReplaceWhatHoversFind) {
  std::vector<std::string> titles;
  run([&]() -> asio::awaitable<void> {
    DocumentMap map;
    const auto hover_on_call = [&]() -> asio::awaitable<void> {
      // The call "f()" on the last line, twice after each change: the index is made once and kept.
      for (int i = 0; i < 2; ++i) {
        auto reader = co_await map.read();
        Document* document = reader.find(kUri);
        EXPECT_NE(document, nullptr);
        if (!document) co_return;
        const auto page = hover::find_page(document->text(), document->definitions(), 2, 0);
        EXPECT_EQ(page, hover::find_page(document->text(), 2, 0));
        titles.push_back(title(page));
      }
    };
    const auto store = [&](std::string text) -> asio::awaitable<void> {
      auto writer = co_await map.write();
      writer.store(std::string(kUri), std::move(text));
    };
    co_await store("fn f() {}\nconst f: u8 = 1;\nf()\n");
    co_await hover_on_call();
    co_await store("fn g() {}\nconst f: u8 = 1;\nf()\n");  // the function gone, the constant left
    co_await hover_on_call();
    co_await store("fn g() {}\nconst g: u8 = 1;\nf()\n");  // no definition left
    co_await hover_on_call();
    co_await store("\n\nf()");  // fewer lines than the index had
    co_await hover_on_call();
  });
  const std::string function = "# `f` - User-Defined Function", constant = "# `f` - User-Defined Constant",
                    general = "# Simplicity Language Reference";
  EXPECT_EQ(titles,
            (std::vector<std::string>{function, function, constant, constant, general, general, general, general}));
}

TEST(DocumentMapTest, TreeAndLinesFollowTheStoredTextAndForgettingRemovesIt) {
  run([&]() -> asio::awaitable<void> {
    DocumentMap map;
    {
      auto writer = co_await map.write();
      writer.store(std::string(kUri), "fn a() {}\n", 1);
    }
    {
      auto reader = co_await map.read();
      Document* document = reader.find(kUri);
      EXPECT_EQ(document->lines().line_count(), 2u);
      EXPECT_EQ(document->version(), 1);
    }
    {
      auto writer = co_await map.write();
      Document& document = writer.store(std::string(kUri), "fn a() {}\nfn b() {}\n\n", 2);
      EXPECT_EQ(document.lines().line_count(), 4u);
      EXPECT_EQ(document.version(), 2);
      writer.forget(kUri);
      writer.forget("file:///never-stored.simf");
    }
    auto reader = co_await map.read();
    EXPECT_EQ(reader.find(kUri), nullptr);
  });
}

}  // namespace
}  // namespace tarnu::document
