/*
 * Builds, once per process, a name-sorted list of jets and looks jets up in it by name. gather
 * reads the general page's "- **`jet::" lines through from_line, lets a jet's own page (read by
 * from_page) replace that line's entry, then adds jets only the completion catalogue names. The
 * first entry for a name wins. jets caches the list in a function-local static, and find_jet
 * binary-searches it, which relies on the sort done last in gather.
 */
#include "docs/jets.h"

#include <algorithm>
#include <optional>

#include "docs/completion_catalogue.h"
#include "docs/reference.h"

namespace tarnu::docs {
namespace {

// Skipped by its size to get the bare name; it matches the "jet::" that from_line's search and
// gather's line tests look for.
constexpr std::string_view kPrefix = "jet::";

// The arguments of `jet::NAME(a, (b, c))`, split at the commas outside parentheses.
std::vector<std::string> split_arguments(std::string_view call) {
  std::vector<std::string> out;
  const auto open = call.find('(');
  // A call without '(' or with text after its last ')' gives no arguments; an empty call never
  // reaches back(), since find fails first.
  if (open == std::string_view::npos || call.back() != ')') return out;
  // For jet::f(a, (b, c)) this is "a, (b, c)", which splits into "a" and "(b, c)": depth keeps the
  // inner comma, and spaces are dropped only before an argument's first character, so trailing
  // ones stay.
  const std::string_view inside = call.substr(open + 1, call.size() - open - 2);
  int depth = 0;
  std::string current;
  for (char c : inside) {
    if (c == ',' && depth == 0) {
      out.push_back(std::move(current));
      current.clear();
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (!(current.empty() && c == ' ')) current += c;
  }
  // jet::f() gives no arguments rather than one empty one.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// A signature written `jet::NAME(...)` between backquotes, and the text after " - " on that line.
std::optional<Jet> from_line(std::string_view line) {
  const auto open = line.find("`jet::");
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = line.find('`', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  // The text between the backquotes starts with "jet::", so the name runs from kPrefix's end to
  // the first '('.
  const std::string_view call = line.substr(open + 1, close - open - 1);
  const auto paren = call.find('(');
  if (paren == std::string_view::npos) return std::nullopt;
  Jet jet{.name = std::string(call.substr(kPrefix.size(), paren - kPrefix.size())), .signature = std::string(call)};
  // Searching only after the closing backquote keeps a " - " inside the signature from being taken
  // as the description.
  if (const auto dash = line.find(" - ", close); dash != std::string_view::npos) {
    jet.description = std::string(line.substr(dash + 3));
  }
  jet.parameters_known = true;
  for (auto& label : split_arguments(call)) jet.parameters.push_back({std::move(label), {}});
  return jet;
}

// The page's title line gives the signature; its "**Parameters:**" list, in the same order, each
// parameter's line.
std::optional<Jet> from_page(std::string_view page) {
  // Only the first line is read as the title; a title without a backquoted jet call gives nothing,
  // and gather keeps what it had.
  const std::string_view title = page.substr(0, page.find('\n'));
  auto jet = from_line(title);
  if (!jet) return std::nullopt;
  auto at = page.find("**Parameters:**");
  // Each parameter takes the next "- " item after the heading. When the items run out, the
  // remaining documentation stays empty, and with no heading all of it does.
  for (auto& parameter : jet->parameters) {
    if (at == std::string_view::npos) break;
    at = page.find("\n- ", at);
    if (at == std::string_view::npos) break;
    const auto end = page.find('\n', at + 1);
    // For an item on the page's last line, npos as the count takes the rest of the page.
    parameter.documentation = std::string(page.substr(at + 3, end == std::string_view::npos ? end : end - at - 3));
    at = end;
  }
  return jet;
}

std::vector<Jet> gather() {
  std::vector<Jet> found;
  auto known = [&](std::string_view name) {
    return std::any_of(found.begin(), found.end(), [&](const Jet& jet) { return jet.name == name; });
  };
  // The general page lists most jets a line each; those with a page of their own take the page's word.
  const std::string_view general = general_reference_page();
  for (std::size_t at = 0; at < general.size();) {
    // A missing final newline gives npos, clamped to the size, so the last line is still read and
    // at then passes the end.
    const auto end = std::min(general.find('\n', at), general.size());
    const std::string_view line = general.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("- **`jet::")) continue;
    auto jet = from_line(line);
    if (!jet || known(jet->name)) continue;
    // A parsed page replaces the line's whole entry, description included.
    if (auto page = get_doc(std::string(kPrefix) + jet->name)) {
      if (auto described = from_page(*page)) jet = std::move(described);
    }
    found.push_back(std::move(*jet));
  }
  // For these jets the signature falls back to the bare label with parameters_known left false,
  // and the catalogue's detail fills an empty description.
  for (const auto& entry : completion_catalogue()) {
    if (!entry.label.starts_with(kPrefix)) continue;
    const std::string_view name = entry.label.substr(kPrefix.size());
    if (known(name)) continue;
    std::optional<Jet> jet;
    if (auto page = get_doc(entry.label)) jet = from_page(*page);
    if (!jet) jet = Jet{.name = std::string(name), .signature = std::string(entry.label)};
    if (jet->description.empty()) jet->description = std::string(entry.detail);
    found.push_back(std::move(*jet));
  }
  // Names are distinct because known skipped repeats, so lower_bound in find_jet finds at most one
  // match.
  std::sort(found.begin(), found.end(), [](const Jet& a, const Jet& b) { return a.name < b.name; });
  return found;
}

}  // namespace

const std::vector<Jet>& jets() {
  // Built on the first call and kept for the process; a function-local static is initialised once
  // even with concurrent callers.
  static const std::vector<Jet> all = gather();
  return all;
}

const Jet* find_jet(std::string_view name) {
  const auto& all = jets();
  auto it =
      std::lower_bound(all.begin(), all.end(), name, [](const Jet& jet, std::string_view n) { return jet.name < n; });
  // lower_bound gives the first name not less than name; only an exact match is returned.
  return it != all.end() && it->name == name ? &*it : nullptr;
}

}  // namespace tarnu::docs
