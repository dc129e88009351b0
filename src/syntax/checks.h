// Facts for diagnostics: what the text has that no valid contract has (delimiters, comments, what the
// parser had to skip, names defined twice, module constants that do not exist), and names never used. No
// check guesses at types or at forms the parser does not know: valid code gets no finding but `unused`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "syntax/names.h"
#include "syntax/tree.h"

namespace tarnu::syntax {

enum class CheckCode {
  unclosed_delimiter,
  unexpected_delimiter,
  unterminated_comment,
  syntax,
  duplicate_definition,
  undeclared_module_constant,
  unused
};

struct Finding {
  CheckCode code;
  Span span;
  std::string message;  // says what to do
  std::optional<Span> related;
  std::string related_message;
  // undeclared_module_constant: the declared type of the parameters that every use of the constant is passed
  // to straight (all of one type, as written), for a fix that declares it; nothing where the uses disagree.
  std::optional<Span> suggested_type;
};

// unclosed_delimiter: span the opening delimiter, related where the parser closed it (empty, at the start
// of the next item or the end of the text); unterminated_comment: span the `/*`; duplicate_definition: span
// the second name, related the first; undeclared_module_constant: span the `X` of `witness::X` where the
// document has `mod witness` but no `X` in it; unused: a parameter, `let` binding or match binder never used
// (names starting with `_` excepted), span the name. In document order.
std::vector<Finding> check(const Tree& tree, const Names& names);
// The same for a tree that reparse made from the one whose findings are `before`, with names made from that
// tree's names.
std::vector<Finding> check(const Tree& tree, const Names& names, const std::vector<Finding>& before);
// The same without the names, when the reparse parsed no item again (an edit of white space or comments
// between items): the findings of the names are those before, moved with their items. Nothing when an item
// was parsed again, or when a module constant was missing before (its finding looks at every use).
std::optional<std::vector<Finding>> check_moved(const Tree& tree, const std::vector<Finding>& before);
// The same taking the texts of the findings before, which are left empty when it gives findings.
std::optional<std::vector<Finding>> check_moved(const Tree& tree, std::vector<Finding>&& before);

}  // namespace tarnu::syntax
