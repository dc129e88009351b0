/*
 * Builds the fixed table that pairs each protocol method name with its kind, its parameter rule
 * and a binding function, plus a by-name index over that table. A binding first decodes the raw
 * params into the method's structure and returns the failure if they do not fit. Otherwise it
 * returns a coroutine that calls the LanguageServer operation and turns its result into an
 * Outcome: null for operations returning void, a jsonrpc::Error for a Refusal, and encoded JSON or
 * text for anything else. Methods without an operation still check their params, then answer
 * method-not-found for requests or null for notifications. The ids of $/cancelRequest are decoded
 * here as well.
 */
#include "lsp/methods.h"

#include <type_traits>
#include <unordered_map>

#include "lsp/feature_checks.h"
#include "lsp/feature_params.h"
#include "lsp/results.h"
#include "lsp/structures.h"

namespace tarnu::lsp {
namespace {

using jsonrpc::json;

// Detects an Answer<T> result. Because Answer<T> is std::variant<T, Refusal>, the partial
// specialization matches any two-alternative variant whose second alternative is Refusal.
template <class T> struct IsAnswer : std::false_type {};
template <class T> struct IsAnswer<Answer<T>> : std::true_type {};

// The JSON of a result: by the hand-written encoders of the busiest results, else by the encoder that the
// structures' descriptions drive.
template <class Result> Outcome encode_outcome(Result&& result) {
  // A variant result is encoded as whichever alternative it holds. Each alternative runs back
  // through this same chain, so it can reach a different encoder than its siblings.
  if constexpr (IsVariant<std::decay_t<Result>>::value) {
    return std::visit([](auto&& alternative) { return encode_outcome(std::move(alternative)); }, std::move(result));
  } else if constexpr (requires { result_text(std::move(result)); }) {
    return result_text(std::move(result));
  } else if constexpr (requires { to_json(std::move(result)); }) {
    return to_json(std::move(result));
  } else {
    return encode_result(result);
  }
}

// Operation is a pointer to a LanguageServer member function. Result is the value_type of the
// awaitable that member returns, and it selects one of the three branches below at compile time.
template <auto Operation, class Params> asio::awaitable<Outcome> call(LanguageServer& server, Params params) {
  using Result = typename std::invoke_result_t<decltype(Operation), LanguageServer&, Params>::value_type;
  if constexpr (std::is_void_v<Result>) {
    co_await (server.*Operation)(std::move(params));
    // Operations returning void are the notifications, whose work yields a null result.
    co_return json(nullptr);
  } else if constexpr (IsAnswer<Result>::value) {
    auto answer = co_await (server.*Operation)(std::move(params));
    // A refusal becomes the JSON-RPC error directly, with its optional third member left empty.
    // For example, invalid_params("bad uri") becomes Error{-32602, "bad uri", nullopt}.
    if (auto* refusal = std::get_if<Refusal>(&answer))
      co_return jsonrpc::Error{refusal->code, std::move(refusal->message), std::nullopt};
    // Index 0 is the T alternative, because Answer<T> lists T before Refusal.
    co_return encode_outcome(std::move(std::get<0>(answer)));
  } else {
    co_return encode_outcome(co_await (server.*Operation)(std::move(params)));
  }
}

// Dereferences params without checking that it is present. Every row in the table that binds
// handled is marked required.
template <class Params, auto Operation> Bound handled(LanguageServer& server, std::optional<jsonrpc::Params>& params) {
  Params decoded{};
  // A decoding failure is returned before the operation is called, so the server only ever
  // receives params that fit their structure.
  if (auto decoding = decode_params(*params, decoded); !decoding) return std::move(decoding).failure();
  return call<Operation>(server, std::move(decoded));
}

// Shutdown takes no params, so it cannot go through handled and call, which both decode a Params
// value.
asio::awaitable<Outcome> call_shutdown(LanguageServer& server) {
  co_await server.shutdown();
  co_return json(nullptr);
}

// Never reads params, which matches the none rule that shutdown's row carries.
Bound shutdown(LanguageServer& server, std::optional<jsonrpc::Params>&) { return call_shutdown(server); }

// Wraps an Outcome that is already known in a coroutine, so that unhandled methods return the same
// Bound type as handled ones.
asio::awaitable<Outcome> ready(Outcome outcome) { co_return outcome; }

// Methods the server does not implement still check their parameters, so that a malformed request is
// told so rather than that the method is missing.
template <class Params> Bound unhandled_request(LanguageServer&, std::optional<jsonrpc::Params>& params) {
  // Only validates the params and keeps no decoded value. A malformed request therefore gets the
  // parameter error rather than method-not-found.
  if (auto check = check_params<Params>(*params); !check) return std::move(check).failure();
  return ready(jsonrpc::Error{jsonrpc::codes::method_not_found, "Method not found", std::nullopt});
}

template <class Params> Bound unhandled_notification(LanguageServer&, std::optional<jsonrpc::Params>& params) {
  // Unhandled notifications are validated the same way, then end with the null outcome that a
  // notification's work yields.
  if (auto check = check_params<Params>(*params); !check) return std::move(check).failure();
  return ready(json(nullptr));
}

// Shorthands that keep the table rows short.
constexpr auto request = MethodKind::request;
constexpr auto notification = MethodKind::notification;
constexpr auto required = ParamsRule::required;

// Order does not matter for lookup, because find_method indexes the rows by name. Names must be
// unique, though: emplace keeps the first of two equal keys, so a later duplicate row could never
// be found. The rows for exit and $/cancelRequest have a null bind, because the connection serves
// those itself.
const Method methods[] = {
    // Lifecycle
    {"initialize", request, required, &handled<InitializeParams, &LanguageServer::initialize>},
    {"initialized", notification, required, &handled<InitializedParams, &LanguageServer::initialized>},
    {"shutdown", request, ParamsRule::none, &shutdown},
    {"exit", notification, ParamsRule::ignored, nullptr},
    {"$/cancelRequest", notification, required, nullptr},
    // Document synchronisation
    {"textDocument/didOpen", notification, required, &handled<DidOpenTextDocumentParams, &LanguageServer::did_open>},
    {"textDocument/didChange", notification, required,
     &handled<DidChangeTextDocumentParams, &LanguageServer::did_change>},
    {"textDocument/willSave", notification, required, &unhandled_notification<WillSaveTextDocumentParams>},
    {"textDocument/willSaveWaitUntil", request, required, &unhandled_request<WillSaveTextDocumentParams>},
    {"textDocument/didSave", notification, required, &unhandled_notification<DidSaveTextDocumentParams>},
    {"textDocument/didClose", notification, required, &handled<DidCloseTextDocumentParams, &LanguageServer::did_close>},
    // Language features
    {"textDocument/hover", request, required, &handled<HoverParams, &LanguageServer::hover>},
    {"textDocument/completion", request, required, &handled<CompletionParams, &LanguageServer::completion>},
    {"completionItem/resolve", request, required, &unhandled_request<CompletionItemToResolve>},
    {"textDocument/declaration", request, required, &handled<DeclarationParams, &LanguageServer::declaration>},
    {"textDocument/definition", request, required, &handled<DefinitionParams, &LanguageServer::definition>},
    {"textDocument/typeDefinition", request, required, &unhandled_request<TypeDefinitionParams>},
    {"textDocument/implementation", request, required, &unhandled_request<ImplementationParams>},
    {"textDocument/references", request, required, &handled<ReferenceParams, &LanguageServer::references>},
    {"textDocument/prepareCallHierarchy", request, required, &unhandled_request<CallHierarchyPrepareParams>},
    {"callHierarchy/incomingCalls", request, required, &unhandled_request<CallHierarchyIncomingCallsParams>},
    {"callHierarchy/outgoingCalls", request, required, &unhandled_request<CallHierarchyOutgoingCallsParams>},
    {"textDocument/prepareTypeHierarchy", request, required, &unhandled_request<TypeHierarchyPrepareParams>},
    {"typeHierarchy/supertypes", request, required, &unhandled_request<TypeHierarchySupertypesParams>},
    {"typeHierarchy/subtypes", request, required, &unhandled_request<TypeHierarchySubtypesParams>},
    {"textDocument/documentHighlight", request, required,
     &handled<DocumentHighlightParams, &LanguageServer::document_highlight>},
    {"textDocument/documentLink", request, required, &unhandled_request<DocumentLinkParams>},
    {"documentLink/resolve", request, required, &unhandled_request<DocumentLink>},
    {"textDocument/codeLens", request, required, &unhandled_request<CodeLensParams>},
    {"codeLens/resolve", request, required, &unhandled_request<CodeLens>},
    {"textDocument/foldingRange", request, required, &handled<FoldingRangeParams, &LanguageServer::folding_range>},
    {"textDocument/selectionRange", request, required,
     &handled<SelectionRangeParams, &LanguageServer::selection_range>},
    {"textDocument/documentSymbol", request, required,
     &handled<DocumentSymbolParams, &LanguageServer::document_symbol>},
    {"textDocument/semanticTokens/full", request, required,
     &handled<SemanticTokensParams, &LanguageServer::semantic_tokens_full>},
    {"textDocument/semanticTokens/full/delta", request, required, &unhandled_request<SemanticTokensDeltaParams>},
    {"textDocument/semanticTokens/range", request, required,
     &handled<SemanticTokensRangeParams, &LanguageServer::semantic_tokens_range>},
    {"textDocument/inlineValue", request, required, &unhandled_request<InlineValueParams>},
    {"textDocument/inlayHint", request, required, &handled<InlayHintParams, &LanguageServer::inlay_hint>},
    {"inlayHint/resolve", request, required, &unhandled_request<InlayHint>},
    {"textDocument/moniker", request, required, &unhandled_request<MonikerParams>},
    {"textDocument/diagnostic", request, required, &handled<DocumentDiagnosticParams, &LanguageServer::diagnostic>},
    {"workspace/diagnostic", request, required, &unhandled_request<WorkspaceDiagnosticParams>},
    {"textDocument/signatureHelp", request, required, &handled<SignatureHelpParams, &LanguageServer::signature_help>},
    {"textDocument/codeAction", request, required, &handled<CodeActionParams, &LanguageServer::code_action>},
    {"codeAction/resolve", request, required, &unhandled_request<CodeAction>},
    {"textDocument/documentColor", request, required, &unhandled_request<DocumentColorParams>},
    {"textDocument/colorPresentation", request, required, &unhandled_request<ColorPresentationParams>},
    {"textDocument/formatting", request, required, &unhandled_request<DocumentFormattingParams>},
    {"textDocument/rangeFormatting", request, required, &unhandled_request<DocumentRangeFormattingParams>},
    {"textDocument/onTypeFormatting", request, required, &unhandled_request<DocumentOnTypeFormattingParams>},
    {"textDocument/rename", request, required, &handled<RenameParams, &LanguageServer::rename>},
    {"textDocument/prepareRename", request, required, &handled<PrepareRenameParams, &LanguageServer::prepare_rename>},
    {"textDocument/linkedEditingRange", request, required, &unhandled_request<LinkedEditingRangeParams>},
    // Workspace features
    {"workspace/symbol", request, required, &handled<WorkspaceSymbolParams, &LanguageServer::workspace_symbol>},
    {"workspaceSymbol/resolve", request, required, &unhandled_request<WorkspaceSymbol>},
    {"workspace/didChangeConfiguration", notification, required, &unhandled_notification<DidChangeConfigurationParams>},
    {"workspace/didChangeWorkspaceFolders", notification, required,
     &unhandled_notification<DidChangeWorkspaceFoldersParams>},
    {"workspace/willCreateFiles", request, required, &unhandled_request<CreateFilesParams>},
    {"workspace/didCreateFiles", notification, required, &unhandled_notification<CreateFilesParams>},
    {"workspace/willRenameFiles", request, required, &unhandled_request<RenameFilesParams>},
    {"workspace/didRenameFiles", notification, required, &unhandled_notification<RenameFilesParams>},
    {"workspace/willDeleteFiles", request, required, &unhandled_request<DeleteFilesParams>},
    {"workspace/didDeleteFiles", notification, required, &unhandled_notification<DeleteFilesParams>},
    {"workspace/didChangeWatchedFiles", notification, required, &unhandled_notification<DidChangeWatchedFilesParams>},
    {"workspace/executeCommand", request, required, &unhandled_request<ExecuteCommandParams>},
};

// Pins the row count, so adding or removing a row without updating the number fails the build.
static_assert(std::size(methods) == 65);

}  // namespace

// Returns a pointer into the static table, or null for a name with no row. For example,
// "textDocument/foo" yields nullptr.
const Method* find_method(std::string_view name) {
  // The index is built once, on the first call, and C++ makes that initialization of a
  // function-local static thread-safe. Its string_view keys point at the table's string literals,
  // so they stay valid for the life of the program.
  static const auto index = [] {
    std::unordered_map<std::string_view, const Method*> map;
    for (const auto& method : methods) map.emplace(method.name, &method);
    return map;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Dereferences params. The $/cancelRequest row marks them required.
support::Expected<jsonrpc::Id> decode_cancel_params(std::optional<jsonrpc::Params>& params) {
  CancelParams decoded{};
  if (auto decoding = decode(*params, decoded); !decoding) return std::move(decoding).failure();
  // The protocol's id is either an integer or a string, and each form is carried over into the
  // matching jsonrpc::Id alternative.
  return std::visit(
      [](auto& id) {
        if constexpr (std::is_same_v<std::decay_t<decltype(id)>, std::string>) {
          return jsonrpc::Id{std::move(id)};
        } else {
          // Integer ids are widened to int64, so an id of 7 becomes Id{std::int64_t{7}}, while
          // "abc" becomes Id{std::string{"abc"}}.
          return jsonrpc::Id{static_cast<std::int64_t>(id)};
        }
      },
      decoded.id);
}

}  // namespace tarnu::lsp
