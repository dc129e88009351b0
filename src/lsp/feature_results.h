// The results of the language features, as plain values with the protocol's names. They are written as
// JSON by one encoder driven by the same member descriptions that decode parameters (lsp/encode.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/feature_params.h"
#include "lsp/types.h"

namespace tarnu::lsp {

namespace symbol_kinds {
inline constexpr UInteger module = 2;
inline constexpr UInteger function = 12;
inline constexpr UInteger constant = 14;
inline constexpr UInteger type_parameter = 26;
}  // namespace symbol_kinds

struct DocumentSymbol {
  std::string name;
  std::optional<std::string> detail;
  SymbolKind kind = 0;
  Range range;
  Range selectionRange;
  std::optional<std::vector<DocumentSymbol>> children;
};

struct SymbolInformation {
  std::string name;
  SymbolKind kind = 0;
  Location location;
  std::optional<std::string> containerName;
};

using DocumentSymbols = std::variant<std::vector<DocumentSymbol>, std::vector<SymbolInformation>>;

// A result of type T already written as its JSON text, as encode_result writes it: for results that a server
// keeps and writes again only in part (lsp/array_parts.h). The text is `text`, or, when there are pieces, the
// pieces joined, which `keeper` keeps alive and unchanged.
template <class T> struct Written {
  std::string text;
  std::vector<std::string_view> pieces;
  std::shared_ptr<const void> keeper;
};

struct FoldingRange {
  UInteger startLine = 0;
  std::optional<UInteger> startCharacter;
  UInteger endLine = 0;
  std::optional<UInteger> endCharacter;
  std::optional<std::string> kind;
};

struct SelectionRange {
  Range range;
  std::shared_ptr<const SelectionRange> parent;  // null for the outermost
};

struct SemanticTokens {
  std::optional<std::string> resultId;
  std::vector<UInteger> data;
};

struct LocationLink {
  std::optional<Range> originSelectionRange;
  DocumentUri targetUri;
  Range targetRange;
  Range targetSelectionRange;
};

using Definition = std::variant<std::vector<Location>, std::vector<LocationLink>>;

namespace highlight_kinds {
inline constexpr UInteger read = 2;
inline constexpr UInteger write = 3;
}  // namespace highlight_kinds

struct DocumentHighlight {
  Range range;
  std::optional<UInteger> kind;
};

namespace completion_kinds {
inline constexpr UInteger function = 3;
inline constexpr UInteger variable = 6;
inline constexpr UInteger module = 9;
inline constexpr UInteger keyword = 14;
inline constexpr UInteger snippet = 15;
inline constexpr UInteger constant = 21;
inline constexpr UInteger enum_member = 20;
inline constexpr UInteger type_parameter = 25;
inline constexpr UInteger structure = 22;
}  // namespace completion_kinds

// A completion that knows where it stands: it replaces the word being typed, and may be a snippet.
struct ContextCompletionItem {
  std::string label;
  std::optional<CompletionItemKind> kind;
  std::optional<std::string> detail;
  std::optional<MarkupContent> documentation;
  std::optional<std::string> sortText;
  std::optional<std::string> filterText;
  std::optional<InsertTextFormat> insertTextFormat;  // 2: newText is a snippet
  std::optional<TextEdit> textEdit;
};

// The catalogue shared by every request without the completion feature, or the items that fit the cursor.
using CompletionResult = std::variant<CompletionItems, std::vector<ContextCompletionItem>>;

namespace diagnostic_severities {
inline constexpr UInteger error = 1;
inline constexpr UInteger warning = 2;
inline constexpr UInteger hint = 4;
}  // namespace diagnostic_severities

inline constexpr UInteger kUnnecessary = 1;  // DiagnosticTag: shown faded

struct PublishDiagnosticsParams {
  DocumentUri uri;
  std::optional<Integer> version;
  std::vector<Diagnostic> diagnostics;
};

// A full report (`kind` "full", with its items) or one that says the client's last report still holds
// (`kind` "unchanged", without items).
struct DocumentDiagnosticReport {
  std::string kind;
  std::optional<std::string> resultId;
  std::optional<std::vector<Diagnostic>> items;
};

struct PrepareRenameResult {
  Range range;
  std::string placeholder;
};

}  // namespace tarnu::lsp
