// The codes diagnostics carry, one per kind of finding: what `initializationOptions.ignoredDiagnostics`
// names and what quick fixes are matched by.
#pragma once

#include "syntax/checks.h"

namespace tarnu::server {

inline const char* diagnostic_code(syntax::CheckCode code) {
  switch (code) {
    case syntax::CheckCode::unclosed_delimiter: return "unclosed-delimiter";
    case syntax::CheckCode::unexpected_delimiter: return "unexpected-delimiter";
    case syntax::CheckCode::unterminated_comment: return "unterminated-comment";
    case syntax::CheckCode::syntax: return "syntax";
    case syntax::CheckCode::duplicate_definition: return "duplicate-definition";
    case syntax::CheckCode::undeclared_module_constant: return "undeclared-module-constant";
    case syntax::CheckCode::unused: return "unused";
  }
  return "syntax";
}

}  // namespace tarnu::server
