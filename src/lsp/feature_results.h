// The results of the language features, as plain values with the protocol's names. They are written as
// JSON by one encoder driven by the same member descriptions that decode parameters (lsp/encode.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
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

struct PrepareRenameResult {
  Range range;
  std::string placeholder;
};

}  // namespace tarnu::lsp
