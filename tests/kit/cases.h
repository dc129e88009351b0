// The protocol cases of tests/cases/*.case, run in process. tests/cases/README.md describes the notation;
// tests/e2e/transcript.py reads the same files and runs them through the launcher.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kit/run_server.h"

namespace tarnu::kit {

// Where the texts that cases name instead of pasting them are kept.
struct CaseTexts {
  std::filesystem::path pages;       // {{page:NAME}} is the JSON string of pages/NAME.md
  std::filesystem::path completion;  // {{completion}} is this file with its line breaks removed
  std::filesystem::path initialize;  // {{initialize}} is the result in this file, its final line break removed
};

struct CaseLine {
  enum class Kind { other, send, expect, close, ends };
  Kind kind = Kind::other;
  std::string text;     // the line as written
  std::string content;  // send: the bytes; expect: the body; placeholders expanded
};

struct Case {
  std::vector<CaseLine> lines;
  std::vector<Step> steps;            // the input, paced by the expectations before each part
  std::vector<std::string> expected;  // the bodies, in order
  bool ends_by_itself = false;        // "-- ends": the input stays open
};

// A file holds one case, or several, each after a line "=== NAME"; lines before the first of them are
// comments about all of them. The sections' texts put together give the file back.
struct CaseSection {
  std::string name;  // empty for the lines before the first "===" line
  std::string text;
};
std::vector<CaseSection> split_sections(const std::string& file_text);

// Throws std::invalid_argument, naming the line, for a line it cannot read.
Case parse_case(const std::string& text, const CaseTexts& texts);

struct CaseOutcome {
  RunResult run;
  std::vector<std::string> problems;  // empty when the server wrote exactly what the case expects
};

CaseOutcome run_case(const Case& c, std::size_t max_read = 0);

// Runs the case's input with each part handed over once the server has nothing left to do, whatever the
// case expects: what updated_case_text needs when the expected counts are wrong.
RunResult run_case_settled(const Case& c);

// The case's text with its expectations replaced by what the server wrote, keeping the lines that still
// match; written texts that are pages or the completion list are named by their placeholders.
std::string updated_case_text(const Case& c, const RunResult& run, const CaseTexts& texts);

}  // namespace tarnu::kit
