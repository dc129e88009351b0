// One hover on a 1 MiB document. Without an index each hover scans the text: the place of the cursor and of
// the definition decide how far. With the index the server keeps per text, a hover is a lookup and the page,
// and the index costs one pass on the first hover after a change.
#include <benchmark/benchmark.h>

#include "hover/hover.h"
#include "workload.h"

namespace {

using namespace tarnu;

const std::string& document() {
  static const std::string text = bench::generated_document(1 << 20);
  return text;
}

void hover_at(benchmark::State& state, int line, int character) {
  const std::string& text = document();
  std::size_t page_bytes = 0;
  for (auto _ : state) {
    auto page = hover::hover_page(text, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(character));
    page_bytes = page ? page->size() : 0;
    benchmark::DoNotOptimize(page);
  }
  if (page_bytes == 0) state.SkipWithError("no page at that position");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The name of the first function, defined right there: the search stops at once.
void BM_HoverTop(benchmark::State& state) {
  auto at = bench::positions_in(document());
  hover_at(state, at.top_line, at.top_character);
}
BENCHMARK(BM_HoverTop);

// A type in the middle: no definition has its name, so both searches read the whole text before the
// reference page is found.
void BM_HoverMiddle(benchmark::State& state) {
  auto at = bench::positions_in(document());
  hover_at(state, at.middle_line, at.middle_character);
}
BENCHMARK(BM_HoverMiddle)->Unit(benchmark::kMicrosecond);

// A call on the last lines of a function defined near the end: finding the line and then the definition
// each read nearly the whole text.
void BM_HoverEnd(benchmark::State& state) {
  auto at = bench::positions_in(document());
  hover_at(state, at.end_line, at.end_character);
}
BENCHMARK(BM_HoverEnd)->Unit(benchmark::kMicrosecond);

void hover_indexed_at(benchmark::State& state, int line, int character) {
  const std::string& text = document();
  const document::DefinitionIndex index(text);
  bool found = true;
  for (auto _ : state) {
    auto page = hover::find_page(text, index, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(character));
    found = found && page.has_value();
    benchmark::DoNotOptimize(page);
  }
  if (!found) state.SkipWithError("no page at that position");
}

void BM_HoverMiddleIndexed(benchmark::State& state) {
  auto at = bench::positions_in(document());
  hover_indexed_at(state, at.middle_line, at.middle_character);
}
BENCHMARK(BM_HoverMiddleIndexed);

void BM_HoverEndIndexed(benchmark::State& state) {
  auto at = bench::positions_in(document());
  hover_indexed_at(state, at.end_line, at.end_character);
}
BENCHMARK(BM_HoverEndIndexed);

// What the first hover after a change pays on top of its lookup, for the 1 MiB document and for 50 KB (what a
// keystroke in a document of that size costs).
void BM_IndexBuild(benchmark::State& state) {
  const std::string text = document().substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    document::DefinitionIndex index(text);
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IndexBuild)->Arg(50 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The hover that follows a keystroke in a 50 KB document: the scans, or the index made anew and a lookup. Arg 0
// picks the way (0 scans, 1 indexes), arg 1 the place (0 a type in the middle, 1 a function at the end). The
// two cost about the same at this size, so the server indexes on the first hover and keeps the index for the
// next ones.
void BM_HoverAfterChange(benchmark::State& state) {
  static const std::string text = bench::generated_document(50 << 10);
  const auto at = bench::positions_in(text);
  const bool indexed = state.range(0) != 0;
  const auto line = static_cast<std::uint32_t>(state.range(1) != 0 ? at.end_line : at.middle_line);
  const auto character = static_cast<std::uint32_t>(state.range(1) != 0 ? at.end_character : at.middle_character);
  bool found = true;
  for (auto _ : state) {
    std::optional<hover::Page> page;
    if (indexed) {
      const document::DefinitionIndex index(text);
      page = hover::find_page(text, index, line, character);
    } else {
      page = hover::find_page(text, line, character);
    }
    found = found && page.has_value();
    benchmark::DoNotOptimize(page);
  }
  if (!found) state.SkipWithError("no page at that position");
}
BENCHMARK(BM_HoverAfterChange)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
