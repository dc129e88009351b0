// The protocol cases of tests/cases/*.case, each run against a whole server in memory: once with each part
// of the input in one read, once one byte per read, which must make no difference to what is written.
// With TARNU_UPDATE_CASES=1, a case whose expectations no longer hold is rewritten with what the server
// wrote, for the change to be reviewed in the diff.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/cases.h"
#include "kit/wire.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnu::kit;

const fs::path cases_dir = fs::path(TARNU_SOURCE_DIR) / "tests" / "cases";
const CaseTexts texts{fs::path(TARNU_SOURCE_DIR) / "src" / "docs" / "pages", cases_dir / "completion.json",
                      cases_dir / "initialize.json"};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "file" for a file of one case, "file/section" for each case of a file of several.
std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cases_dir)) {
    if (entry.path().extension() != ".case") continue;
    const auto sections = split_sections(read(entry.path()));
    const std::string file = entry.path().stem().string();
    if (sections.size() == 1) names.push_back(file);
    for (std::size_t i = 1; i < sections.size(); ++i) names.push_back(file + "/" + sections[i].name);
  }
  std::ranges::sort(names);
  return names;
}

bool updating() {
  const char* update = std::getenv("TARNU_UPDATE_CASES");
  return update != nullptr && std::string(update) == "1";
}

class ProtocolCase : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto slash = GetParam().find('/');
    path = cases_dir / (GetParam().substr(0, slash) + ".case");
    sections = split_sections(read(path));
    if (slash == std::string::npos) return;
    const std::string name = GetParam().substr(slash + 1);
    while (index + 1 < sections.size() && sections[index].name != name) ++index;
  }
  std::string text() const { return sections[index].text; }

  fs::path path;
  std::vector<CaseSection> sections;
  std::size_t index = 0;
};

TEST_P(ProtocolCase, ServerWritesExactlyWhatTheCaseExpects) {
  const Case c = parse_case(text(), texts);
  const CaseOutcome outcome = run_case(c);
  if (!outcome.problems.empty() && updating()) {
    sections[index].text = updated_case_text(c, run_case_settled(c), texts);
    std::ofstream file(path, std::ios::binary);
    for (const auto& section : sections) file << section.text;
    std::cerr << "rewrote " << GetParam() << " in " << path << " with what the server wrote\n";
    return;
  }
  for (const auto& problem : outcome.problems) ADD_FAILURE() << problem;
}

TEST_P(ProtocolCase, OneBytePerReadChangesNothing) {
  const Case c = parse_case(text(), texts);
  for (const auto& problem : run_case(c, 1).problems) ADD_FAILURE() << problem;
}

// The items of a JSON array as they are written, cut at the commas between them.
std::vector<std::string> array_items(const std::string& array) {
  std::vector<std::string> items;
  int depth = 0;
  bool in_string = false;
  std::size_t start = 1;
  for (std::size_t i = 0; i < array.size(); ++i) {
    const char c = array[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) items.push_back(array.substr(start, i - start));
    } else if (c == ',' && depth == 1) {
      items.push_back(array.substr(start, i - start));
      start = i + 1;
    }
  }
  return items;
}

// The completion list is kept once, in tests/cases/completion.json, one item per line, and the cases name
// it. This is the list the server writes; in update mode the file is rewritten from it.
TEST(CompletionGolden, IsTheListTheServerWrites) {
  const std::vector<Step> steps = {
      {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})", 0},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/completion","params":)"
       R"({"textDocument":{"uri":"file:///a.simf"},"position":{"line":0,"character":0}}})",
       1},
  };
  std::vector<Step> framed;
  for (const auto& step : steps) framed.push_back({frame(step.input), step.after_frames});
  const RunResult run = run_server(framed);
  ASSERT_EQ(run.frames.size(), 2u);
  const std::string prefix = R"({"jsonrpc":"2.0","result":)", suffix = R"(,"id":1})";
  const std::string& reply = run.frames[1];
  ASSERT_TRUE(reply.starts_with(prefix) && reply.ends_with(suffix)) << reply.substr(0, 200);
  const std::string list = reply.substr(prefix.size(), reply.size() - prefix.size() - suffix.size());

  std::string golden = read(texts.completion);
  std::erase(golden, '\n');
  if (list != golden && updating()) {
    std::string text = "[\n";
    const auto items = array_items(list);
    for (std::size_t i = 0; i < items.size(); ++i) text += items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    std::ofstream(texts.completion, std::ios::binary) << text + "]\n";
    std::cerr << "rewrote " << texts.completion << " with the list the server wrote\n";
    return;
  }
  EXPECT_EQ(list, golden);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProtocolCase, ::testing::ValuesIn(case_names()), [](const auto& info) {
  std::string name = info.param;
  std::ranges::replace_if(
      name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
