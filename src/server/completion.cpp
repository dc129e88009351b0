// Completion. Without the completion feature, the whole catalogue for every request: narrowing it to what was
// typed is the editor's job. With it, what fits where the cursor is, each item replacing the word typed there.
#include "docs/completion_catalogue.h"
#include "docs/jets.h"
#include "server/backend.h"
#include "syntax/context.h"
#include "syntax/items.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

using Item = lsp::ContextCompletionItem;
namespace kinds = lsp::completion_kinds;

// This is the LSP insertTextFormat value for snippets; a missing value means plain text.
constexpr lsp::UInteger kSnippet = 2;

// The catalogue is built once on the first call, and every later call returns the same shared
// list. Its items carry only a label and a detail, with no edit range.
const lsp::CompletionItems& catalogue_items() {
  static const lsp::CompletionItems items = [] {
    auto catalogue = docs::completion_catalogue();
    std::vector<lsp::CompletionItem> list;
    list.reserve(catalogue.size());
    for (const auto& entry : catalogue) list.push_back({std::string(entry.label), std::string(entry.detail)});
    return std::make_shared<const std::vector<lsp::CompletionItem>>(std::move(list));
  }();
  return items;
}

// Items in the order they are added: sortText keeps the editor from reordering the groups.
// The item's place in the list as five digits ("00042"), so that clients keep the list's order; written by
// hand, as snprintf's format parsing cost more than the rest of an item.
std::string sort_text(std::size_t place) {
  std::string digits(5, '0');
  for (std::size_t i = 5; i-- > 0 && place > 0; place /= 10) digits[i] = static_cast<char>('0' + place % 10);
  if (place > 0) digits.insert(0, std::to_string(place));  // past 99999: the leading digits
  return digits;
}

// Collects items that all replace one range, the word at the cursor, and numbers them in the order
// they were added.
class Items {
 public:
  Items(lsp::Range word, bool snippets) : word_(word), snippets_(snippets) {}

  // `snippet` is used instead of `label` where the client takes snippets.
  void add(std::string label, lsp::UInteger kind, std::string detail, std::string snippet = {}) {
    Item item{.label = std::move(label), .kind = kind};
    // An empty detail is left unset rather than sent as "".
    if (!detail.empty()) item.detail = std::move(detail);
    item.sortText = sort_text(items_.size());
    std::string text = item.label;
    // The snippet is used only when the client takes snippets and one is given; otherwise the
    // label is inserted as plain text.
    if (snippets_ && !snippet.empty()) {
      text = std::move(snippet);
      item.insertTextFormat = kSnippet;
    }
    item.textEdit = lsp::TextEdit{word_, std::move(text)};
    items_.push_back(std::move(item));
  }

  // Moves the list out, so call it once, after the last `add`.
  std::vector<Item> take() { return std::move(items_); }

 private:
  lsp::Range word_;
  bool snippets_;
  std::vector<Item> items_;
};

// `name(${1:a}, ${2:b})` for a call.
std::string call_snippet(std::string_view name, const std::vector<std::string>& parameters) {
  // For "f" with parameters {"a", "b"}, this gives "f(${1:a}, ${2:b})"; with no parameters, it
  // gives "f()".
  std::string out(name);
  out += '(';
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i) out += ", ";
    out += "${" + std::to_string(i + 1) + ":" + parameters[i] + "}";
  }
  out += ")";
  return out;
}

void add_jets(Items& items, bool with_prefix) {
  // A jet whose parameters are known shows its signature and inserts a call snippet. Any other jet
  // shows its description and inserts only the label.
  for (const auto& jet : docs::jets()) {
    std::vector<std::string> parameters;
    for (const auto& parameter : jet.parameters) parameters.push_back(parameter.label);
    // The prefix is left off in the jet context, where "jet::" is already typed.
    const std::string label = (with_prefix ? "jet::" : "") + jet.name;
    const std::string detail = jet.parameters_known ? jet.signature : jet.description;
    items.add(label, kinds::function, detail, jet.parameters_known ? call_snippet(label, parameters) : "");
  }
}

void add_types(Items& items, const syntax::Names& names) {
  // Only Either and Option get type-argument placeholders; other built-in types insert just their
  // name.
  for (auto type : syntax::builtin_types()) {
    std::string snippet;
    if (type == "Either") snippet = "Either<${1:A}, ${2:B}>";
    if (type == "Option") snippet = "Option<${1:T}>";
    items.add(std::string(type), kinds::structure, "built-in type", snippet);
  }
  const auto& tree = names.tree();
  // Type aliases follow the built-ins, with the aliased type's text as detail when it is declared.
  for (const auto& declaration : names.declarations()) {
    if (declaration.kind != syntax::DeclarationKind::type_alias) continue;
    items.add(std::string(tree.span_text(declaration.name)), kinds::type_parameter,
              declaration.type ? "type alias of " + std::string(tree.span_text(*declaration.type)) : "type alias");
  }
}

void add_visible(Items& items, const syntax::Names& names, std::size_t offset) {
  const auto& tree = names.tree();
  // Only declarations visible at `offset` are offered. Functions insert a call snippet with their
  // declared parameter names, and constants and variables use their type text as detail. Type
  // aliases and modules are skipped here.
  for (auto index : names.visible_at(offset)) {
    const auto& declaration = names.declarations()[index];
    const std::string name(tree.span_text(declaration.name));
    const std::string type = declaration.type ? std::string(tree.span_text(*declaration.type)) : "";
    switch (declaration.kind) {
      case syntax::DeclarationKind::function: {
        std::vector<std::string> parameters;
        for (const auto parameter : names.parameters_of(index)) {
          parameters.emplace_back(tree.span_text(names.declarations()[parameter].name));
        }
        items.add(name, kinds::function, "fn " + name, call_snippet(name, parameters));
        break;
      }
      case syntax::DeclarationKind::constant:
      case syntax::DeclarationKind::module_constant: items.add(name, kinds::constant, type); break;
      case syntax::DeclarationKind::parameter:
      case syntax::DeclarationKind::let_binding:
      case syntax::DeclarationKind::match_binder: items.add(name, kinds::variable, type); break;
      case syntax::DeclarationKind::type_alias:
      case syntax::DeclarationKind::module: break;
    }
  }
}

// The plain "match" snippet lays out Either arms, while "match Option" lays out Some and None
// arms.
void add_expression_words(Items& items) {
  items.add("match", kinds::keyword, "pattern matching keyword",
            "match ${1:value} {\n    Left(${2:left}) => ${3:()},\n    Right(${4:right}) => ${5:()},\n}");
  items.add("match Option", kinds::snippet, "match on an Option",
            "match ${1:value} {\n    Some(${2:value}) => ${3:()},\n    None => ${4:()},\n}");
  items.add("let", kinds::keyword, "variable keyword", "let ${1:name}: ${2:u256} = ${3:value};");
  items.add("assert!", kinds::function, "assertion macro", "assert!(${1:condition})");
  // Each constructor but None inserts a `(value)` placeholder.
  for (const char* constructor : {"Left", "Right", "Some", "None"}) {
    const std::string name = constructor;
    items.add(name, kinds::enum_member, name == "Left" || name == "Right" ? "Either variant" : "Option variant",
              name == "None" ? "" : name + "(${1:value})");
  }
  items.add("true", kinds::keyword, "boolean");
  items.add("false", kinds::keyword, "boolean");
  // From the catalogue, only the `witness::` and `param::` prefixes are taken, so the user can
  // reach their members.
  for (const auto& entry : docs::completion_catalogue()) {
    if (entry.label == "witness::" || entry.label == "param::") {
      items.add(std::string(entry.label), kinds::module, std::string(entry.detail));
    }
  }
}

void add_item_words(Items& items) {
  items.add("fn", kinds::keyword, "function keyword", "fn ${1:name}(${2}) {\n    ${0}\n}");
  items.add("const", kinds::keyword, "constant keyword", "const ${1:NAME}: ${2:u256} = ${3:value};");
  items.add("mod", kinds::keyword, "module keyword", "mod ${1:witness} {\n    ${0}\n}");
  items.add("type", kinds::keyword, "type alias keyword", "type ${1:Name} = ${2:u256};");
  items.add("pub", kinds::keyword, "visibility keyword");
}

}  // namespace

asio::awaitable<lsp::CompletionResult> Backend::completion(lsp::CompletionParams params) {
  // Without the completion feature, the whole catalogue is returned whatever the cursor position.
  if (!offers(lsp::Feature::completion)) co_return catalogue_items();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  // An unknown document gets an empty list.
  if (!document) co_return std::vector<Item>();
  const Positions at = positions(*document);
  const std::size_t offset = at.offset(params.position);
  const auto cursor = syntax::context_at(document->tree(), offset);
  const auto& names = document->names();
  // Every item replaces the word around the cursor, converted to lines and characters.
  Items items(at.range(cursor.word), options_.snippets);
  switch (cursor.context) {
    case syntax::CompletionContext::none: break;
    case syntax::CompletionContext::jet: add_jets(items, false); break;
    // After a prefix such as `witness::`, this offers constants declared in any module of that
    // name, found through each constant's container declaration.
    case syntax::CompletionContext::module_member: {
      const auto& tree = names.tree();
      for (const auto& declaration : names.declarations()) {
        if (declaration.kind != syntax::DeclarationKind::module_constant) continue;
        const auto& module = names.declarations()[declaration.container];
        if (tree.span_text(module.name) != cursor.module) continue;
        items.add(std::string(tree.span_text(declaration.name)), kinds::constant,
                  declaration.type ? std::string(tree.span_text(*declaration.type)) : "");
      }
      break;
    }
    case syntax::CompletionContext::type: add_types(items, names); break;
    case syntax::CompletionContext::expression:
      add_visible(items, names, offset);
      add_expression_words(items);
      add_jets(items, true);
      break;
    // At item level, only the keywords that start items are offered.
    case syntax::CompletionContext::item: add_item_words(items); break;
  }
  co_return items.take();
}

}  // namespace tarnu::server
