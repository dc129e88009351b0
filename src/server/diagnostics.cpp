// Diagnostics: facts about the text that no valid contract has (syntax/checks.h), pushed after every open
// and change, or pulled by clients that ask for them; and the quick fixes that remove them.
#include <algorithm>
#include <memory>

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "lsp/array_parts.h"
#include "server/backend.h"
#include "server/diagnostic_codes.h"
#include "syntax/checks.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

namespace severities = lsp::diagnostic_severities;

lsp::UInteger severity_of(syntax::CheckCode code) {
  switch (code) {
    case syntax::CheckCode::undeclared_module_constant: return severities::warning;
    case syntax::CheckCode::unused: return severities::hint;
    default: return severities::error;
  }
}

}  // namespace

std::vector<const syntax::Finding*> Backend::findings(document::Version& version) const {
  std::vector<const syntax::Finding*> found;
  const auto& ignored = options_.ignored_diagnostics;
  for (const auto& finding : version.findings()) {
    if (std::find(ignored.begin(), ignored.end(), diagnostic_code(finding.code)) == ignored.end()) {
      found.push_back(&finding);
    }
  }
  return found;
}

namespace {

// A finding as the client is told it: at lines and characters.
struct Reported {
  syntax::CheckCode code;
  lsp::Range range;
  std::string message;
  std::optional<lsp::Range> related;
  std::string related_message;
  friend bool operator==(const Reported&, const Reported&) = default;
};

std::vector<Reported> reported(const std::vector<const syntax::Finding*>& found, const Positions& at) {
  std::vector<Reported> out;
  out.reserve(found.size());
  for (const syntax::Finding* finding : found) {
    out.push_back({finding->code, at.range(finding->span), finding->message,
                   finding->related ? std::optional(at.range(*finding->related)) : std::nullopt,
                   finding->related_message});
  }
  return out;
}

// Whether `found`, at `at`, reads as `earlier` does: compared one by one, without making the Reported.
bool reads_as(const std::vector<Reported>& earlier, const std::vector<const syntax::Finding*>& found,
              const Positions& at) {
  if (earlier.size() != found.size()) return false;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Reported& was = earlier[i];
    const syntax::Finding& finding = *found[i];
    if (was.code != finding.code || was.message != finding.message || was.related_message != finding.related_message ||
        was.related.has_value() != finding.related.has_value() || was.range != at.range(finding.span) ||
        (finding.related && *was.related != at.range(*finding.related))) {
      return false;
    }
  }
  return true;
}

std::vector<lsp::Diagnostic> diagnostics_of(const std::vector<Reported>& found, const lsp::DocumentUri& uri) {
  std::vector<lsp::Diagnostic> diagnostics;
  diagnostics.reserve(found.size());
  for (const Reported& finding : found) {
    lsp::Diagnostic diagnostic{.range = finding.range,
                               .severity = severity_of(finding.code),
                               .code = std::string(diagnostic_code(finding.code)),
                               .source = "tarnu",
                               .message = finding.message};
    if (finding.code == syntax::CheckCode::unused) diagnostic.tags = std::vector<lsp::DiagnosticTag>{lsp::kUnnecessary};
    if (finding.related) {
      diagnostic.relatedInformation = std::vector<lsp::DiagnosticRelatedInformation>{
          {lsp::Location{uri, *finding.related}, finding.related_message}};
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

// The diagnostics as published for one version: their written array, and what it was written from (a copy:
// the version's findings go once the next version's are made from them). A later version whose findings read
// the same, each at the same lines and characters, sends the same text and shares the copy, without making
// and writing the diagnostics again: typing mostly leaves them so.
struct PublishedDiagnostics final : document::Derived {
  std::shared_ptr<const std::vector<Reported>> found;  // shared by the versions that read the same
  lsp::Written<std::vector<lsp::Diagnostic>> written;
};

}  // namespace

std::vector<lsp::Diagnostic> Backend::diagnose(document::Version& version, const lsp::DocumentUri& uri) const {
  return diagnostics_of(reported(findings(version), positions(version)), uri);
}

// Runs after the change that stored `serial`: first every message already read gets its turn, so that of
// several changes of one document queued together only the last one is diagnosed. The diagnostics of a
// small document cost less than a write of their own: they join the replies queued meanwhile in one write
// (one wakeup of the editor, and no second write left waiting on the pipe's lock while the editor reads the
// first). Those of a larger one wait until what was queued for the editor is written, so that a reply it
// waits for (a large outline asked for right after the change) does not wait for the diagnostics, which it
// does not wait for.
asio::awaitable<void> Backend::publish_diagnostics(std::string uri, std::uint64_t serial) {
  if (!offers(lsp::Feature::diagnostics) || options_.pull_diagnostics) co_return;
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  constexpr std::size_t kWithRepliesUpTo = 128 << 10;
  const lsp::DocumentUri target{std::move(uri)};
  bool made = false;
  std::optional<lsp::Integer> version;
  lsp::Written<std::vector<lsp::Diagnostic>> written;
  // False when the document is gone, or changed again since.
  const auto make = [&](document::DocumentMap::Reader& reader, bool large_too) {
    document::Document* document = reader.find(target.href);
    if (!document || document->serial() != serial) return false;
    if (!large_too && document->text().size() > kWithRepliesUpTo) return true;
    made = true;
    version = document->version();
    written = document
                  ->derived<PublishedDiagnostics>([&](document::Version& at, const auto& earlier) {
                    PublishedDiagnostics out;
                    const auto found = findings(at);
                    const Positions positions_of = positions(at);
                    if (earlier.piece && reads_as(*earlier.piece->found, found, positions_of)) {
                      out.found = earlier.piece->found;
                      out.written = earlier.piece->written;
                    } else {
                      out.found = std::make_shared<const std::vector<Reported>>(reported(found, positions_of));
                      out.written = lsp::written(diagnostics_of(*out.found, target));
                    }
                    return out;
                  })
                  .written;
    return true;
  };
  {
    auto reader = co_await documents_.read();
    if (!make(reader, false)) co_return;
  }
  if (!made) {
    co_await client_.written();
    auto reader = co_await documents_.read();
    if (!make(reader, true)) co_return;
  }
  co_await client_.publish_diagnostics(target, version, std::move(written));
}

asio::awaitable<void> Backend::clear_diagnostics(std::string uri) {
  if (!offers(lsp::Feature::diagnostics) || options_.pull_diagnostics) co_return;
  // A named value rather than a temporary in the co_await: g++ 12 destroys such temporaries twice.
  lsp::PublishDiagnosticsParams empty{.uri = {std::move(uri)}};
  co_await client_.publish_diagnostics(std::move(empty));
}

asio::awaitable<lsp::Answer<lsp::DocumentDiagnosticReport>> Backend::diagnostic(lsp::DocumentDiagnosticParams params) {
  if (!offers(lsp::Feature::diagnostics)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return lsp::DocumentDiagnosticReport{.kind = "full", .items = std::vector<lsp::Diagnostic>()};
  std::string id = std::to_string(document->serial());
  if (params.previousResultId == id) co_return lsp::DocumentDiagnosticReport{.kind = "unchanged", .resultId = id};
  co_return lsp::DocumentDiagnosticReport{
      .kind = "full", .resultId = std::move(id), .items = diagnose(document->current(), params.textDocument.uri)};
}

}  // namespace tarnu::server
