// Call sites: every call of a function, a jet or a macro with its argument list, and the call whose argument
// list holds an offset with the argument the offset is in (for signature help and parameter hints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace tarnu::syntax {

// function: a bare name (`checksig(...)`); jet: `jet::NAME(...)`; macro: `assert!(...)`; other: a
// constructor (`Left(...)`) or a qualified path that is no jet.
enum class CalleeKind { function, jet, macro, other };

struct CallSite {
  CalleeKind kind;
  Span callee;            // the whole callee as written: `checksig`, `jet::add_256`, `assert!`
  std::string_view name;  // `checksig`, `add_256` (a jet's name without `jet::`), `assert`
  // From `(` to `)` inclusive; where the list is unclosed, to where the parser closed it (the next token
  // that is not part of it, or the end of the text).
  Span arguments;
  // One per argument, separated by the list's own commas (a trailing comma adds none); an empty argument
  // is an empty span where it would be.
  std::vector<Span> argument_spans;
};

// Every call, in document order of the callee.
std::vector<CallSite> calls(const Tree& tree);

// The innermost call whose argument list holds `offset` (after its `(`, up to and including the position
// of its `)`), and the index of the argument the offset is in: the commas of the call's own list before
// the offset (commas inside nested calls, tuples and comments do not count).
struct ActiveCall {
  CallSite call;
  std::uint32_t active_argument;
};
std::optional<ActiveCall> call_at(const Tree& tree, std::size_t offset);

}  // namespace tarnu::syntax
