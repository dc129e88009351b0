// What a stored document knows is made from the text stored last: a change drops the index, the lines and the
// tree made from the old text, so that what is asked after a change sees the new text and not the old.
#include "document/document_map.h"
#include "syntax/dump.h"
#include "syntax/verify.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

namespace tarnu::document {
namespace {

constexpr std::string_view kUri = "file:///a.simf";

// Runs `body` on a loop of its own, as the connection runs handlers.
template <class Body> void run(Body body) {
  asio::io_context loop;
  asio::co_spawn(loop, body, [](std::exception_ptr fault) {
    if (fault) std::rethrow_exception(fault);
  });
  loop.run();
}

TEST(DocumentMapTest, ChangesReplaceTheDefinitionsFound) {
  std::vector<std::string> found;
  run([&]() -> asio::awaitable<void> {
    DocumentMap map;
    const auto find_f = [&]() -> asio::awaitable<void> {
      // Twice after each change: the index is made once and kept.
      for (int i = 0; i < 2; ++i) {
        auto reader = co_await map.read();
        Document* document = reader.find(kUri);
        EXPECT_NE(document, nullptr);
        if (!document) co_return;
        const auto definition = document->definitions().find(document->text(), "f");
        found.push_back(
            !definition ? "none" : (definition->function ? "fn@" : "const@") + std::to_string(definition->line_start));
      }
    };
    const auto store = [&](std::string text) -> asio::awaitable<void> {
      auto writer = co_await map.write();
      writer.store(std::string(kUri), std::move(text));
    };
    co_await store("fn f() {}\nconst f: u8 = 1;\nf()\n");
    co_await find_f();
    co_await store("fn g() {}\nconst f: u8 = 1;\nf()\n");  // the function gone, the constant left
    co_await find_f();
    co_await store("fn g() {}\nconst g: u8 = 1;\nf()\n");  // no definition left
    co_await find_f();
    co_await store("\n\n  const f: u8 = 2;");  // fewer lines than the index had
    co_await find_f();
  });
  EXPECT_EQ(found,
            (std::vector<std::string>{"fn@0", "fn@0", "const@10", "const@10", "none", "none", "const@2", "const@2"}));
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

// A tree made once is the base of the next one, through versions no tree was asked of.
TEST(DocumentTest, TreeFollowsEveryReplace) {
  Document document("fn a() {}\nfn b() { x }\n", 1, 1);
  EXPECT_EQ(syntax::dump(document.tree()),
            "(file (function parameters\"()\" block\"{}\") (function "
            "parameters\"()\" (block (expr_statement path\"x\"))))");
  const std::string texts[] = {"fn a() {}\nfn b() { y }\n",
                               "fn a() {\nfn b() { y }\nconst C: u8 = 1;\n",
                               "const C: u8 = 1;\n",
                               "fn a(){}",
                               "fn b(){}",
                               "fn a() {}\nfn b() { x }\n"};
  for (const std::string& text : texts) {
    document.replace(text, 2, 2);
    document.replace(text, 3, 3);  // a second version before the tree is asked for
    EXPECT_EQ(syntax::dump(document.tree()), syntax::dump(syntax::parse(text))) << text;
    EXPECT_EQ(document.names().occurrences().size(), syntax::Names(syntax::parse(text)).occurrences().size());
    EXPECT_TRUE(document.semantic_tokens().tokens.flat() == syntax::semantic_tokens(syntax::parse(text))) << text;
  }
}

// Names and tokens asked for once in several versions are made through the versions that made only a tree,
// and a chain longer than a document keeps is cut without harm.
TEST(DocumentTest, PiecesAreMadeThroughVersionsThatDidNotMakeThem) {
  std::string text = "fn a(x: u8) -> u8 { x }\nfn b() { a(1) }\n";
  Document document(text, 1, 1);
  document.names();
  document.semantic_tokens();
  for (int version = 2; version < 12; ++version) {
    text.insert(text.find("fn b"), "fn c" + std::to_string(version) + "() {}\n");
    document.replace(text, version, version);
    document.tree();
    if (version % 4 != 0) continue;
    const syntax::Tree fresh = syntax::parse(text);
    EXPECT_EQ(syntax::difference(document.names(), syntax::Names(fresh)), "") << version;
    EXPECT_TRUE(document.semantic_tokens().tokens.flat() == syntax::semantic_tokens(fresh)) << version;
  }
}

}  // namespace
}  // namespace tarnu::document
