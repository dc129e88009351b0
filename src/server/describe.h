// Descriptions of what a name stands for, shared by signature help and hover: a function's signature and
// doc comment from its declaration, a jet's from the reference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/feature_params.h"
#include "syntax/names.h"

namespace tarnu::server {

// The doc comment in `above` (the text of an item before its keyword), as Markdown: `///` lines without
// their marker, or a `/** */` block without its delimiters and leading stars.
std::string doc_comment_text(std::string_view above);

// `name(p: T, ...) -> R`, with its parameters and doc comment.
std::optional<lsp::SignatureInformation> function_signature(const syntax::Names& names, std::uint32_t function);

// The reference's signature of the jet `name` (without `jet::`), or nothing for a jet it does not know.
std::optional<lsp::SignatureInformation> jet_signature(std::string_view name);

}  // namespace tarnu::server
