// Holds every reference page to the page template: the layout rules every page shares, and for each key the
// first line, the description and the exact lines of its Syntax, Parameters, Returns, Range and Variants
// blocks, with its blocks in order. Code examples and free-form lists are checked for their form only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "docs/reference.h"

namespace {

using Lines = std::vector<std::string_view>;

// The forms a page block can take. classify maps a block of lines to one of these, and each page
// row lists them in the order the page must show them.
enum class Block {
  Syntax,
  Parameters,
  Returns,
  Range,
  Paragraph,  // the description, or a closing sentence
  Example,
  Usage,
  Variants,
  CommonModuleTypes,
  CommonUses,
  UsageInSmartContracts,
  LabelledRemark,    // "**Note:** ...", "**Security:** ..."
  UseCases,          // "**Use Cases:**" and a plain list
  SentenceThenList,  // a sentence directly followed by a plain list
};

// Gives the text used both to compare block orders and in failure messages. The trailing return
// covers a value outside the enumerators, which the switch would otherwise fall off.
const char* name(Block block) {
  switch (block) {
    case Block::Syntax: return "Syntax";
    case Block::Parameters: return "Parameters";
    case Block::Returns: return "Returns";
    case Block::Range: return "Range";
    case Block::Paragraph: return "Paragraph";
    case Block::Example: return "Example";
    case Block::Usage: return "Usage";
    case Block::Variants: return "Variants";
    case Block::CommonModuleTypes: return "Common Module Types";
    case Block::CommonUses: return "Common Uses";
    case Block::UsageInSmartContracts: return "Usage in Smart Contracts";
    case Block::LabelledRemark: return "Labelled remark";
    case Block::UseCases: return "Use Cases";
    case Block::SentenceThenList: return "Sentence then list";
  }
  return "?";
}

// What one block of a page must be. `lines` holds the block's exact lines where the page table gives them;
// `items` the number of list items where only that is fixed; `label` the bold label of a closing remark.
struct Expected {
  Block block;
  std::vector<std::string> lines;
  std::size_t items = 0;
  std::string label;
  std::vector<std::string> item_names;  // bold code names of a Common Module Types list
};

// Aggregate initialisation leaves items at 0 and label and item_names empty, so expect_block
// checks these blocks line for line.
Expected exact(Block block, std::vector<std::string> lines) { return {block, std::move(lines)}; }
Expected syntax(std::string line) { return exact(Block::Syntax, {std::move(line)}); }
Expected returns(std::string line) { return exact(Block::Returns, {std::move(line)}); }
Expected range(std::string line) { return exact(Block::Range, {std::move(line)}); }
Expected description(std::string text) { return exact(Block::Paragraph, {std::move(text)}); }
// Puts the heading in front so the expected lines cover the whole block: two parameter items give
// three lines.
Expected parameters(std::vector<std::string> items) {
  items.insert(items.begin(), "**Parameters:**");
  return exact(Block::Parameters, std::move(items));
}
Expected variants(std::vector<std::string> items) {
  items.insert(items.begin(), "## Variants");
  return exact(Block::Variants, std::move(items));
}
// Blocks with free text: expect_block checks only their form and, for a closing sentence(), that
// it is one sentence.
Expected example() { return {Block::Example}; }
Expected usage() { return {Block::Usage}; }
Expected sentence() { return {Block::Paragraph}; }
// The label is compared with the one classify captures from the remark line, for instance
// "Security".
Expected remark(std::string label) { return {Block::LabelledRemark, {}, 0, std::move(label)}; }
Expected use_cases(std::size_t items) { return {Block::UseCases, {}, items}; }
Expected sentence_then_list(std::size_t items) { return {Block::SentenceThenList, {}, items}; }
Expected common_uses(std::size_t items) { return {Block::CommonUses, {}, items}; }
Expected usage_in_smart_contracts(std::size_t items) { return {Block::UsageInSmartContracts, {}, items}; }
// items is set to the number of names, so both the list length and each item's leading bold name
// get checked.
Expected common_module_types(std::vector<std::string> names) {
  return {Block::CommonModuleTypes, {}, names.size(), {}, std::move(names)};
}

struct PageRow {
  std::string key;
  std::string first_line;
  std::vector<Expected> blocks;
};

// GoogleTest uses this to print a parameter in failure output, which shows only the key rather
// than the whole row.
void PrintTo(const PageRow& row, std::ostream* out) { *out << row.key; }

// Lays out a jet page as optional Parameters, optional Returns, the description, Usage, then the
// closing block. For example, jet::sig_all_hash has no parameters, so its page must be Returns,
// Paragraph, Usage, Labelled remark.
std::vector<Expected> jet_blocks(std::optional<std::vector<std::string>> params, std::optional<std::string> result,
                                 std::string text, Expected closing) {
  std::vector<Expected> blocks;
  if (params) blocks.push_back(parameters(*params));
  if (result) blocks.push_back(returns(*result));
  blocks.push_back(description(std::move(text)));
  blocks.push_back(usage());
  blocks.push_back(std::move(closing));
  return blocks;
}

// Integer pages: the description, the Range line, a Usage block and a closing sentence.
std::vector<Expected> integer_blocks(std::string text, std::string range_line) {
  return {description(std::move(text)), range(std::move(range_line)), usage(), sentence()};
}

// The shortest page: the description, Usage, then a one-sentence closing unless a remark is given
// instead.
std::vector<Expected> simple_blocks(std::string text, Expected closing = sentence()) {
  return {description(std::move(text)), usage(), std::move(closing)};
}

// A function-local static, built on first use; the parameterised suite and both table tests read
// this same vector, so the references they hold stay valid.
const std::vector<PageRow>& page_table() {
  static const std::vector<PageRow> rows = {
      // Keywords
      {"fn",
       "# `fn` - Function Declaration",
       {syntax("**Syntax:** `fn name(param: Type) -> ReturnType { ... }`"),
        description("Declares a function with parameters and return type."), example(), sentence()}},
      {"let",
       "# `let` - Variable Declaration",
       {syntax("**Syntax:** `let name: Type = value;`"),
        description("Declares a local variable with an explicit type annotation."), example(), sentence()}},
      {"const",
       "# `const` - Constant Declaration",
       {syntax("**Syntax:** `const NAME: Type = value;`"),
        description("Declares a compile-time constant value that cannot be changed."), example(),
        sentence_then_list(4)}},
      {"mod",
       "# `mod` - Module Declaration",
       {syntax("**Syntax:** `mod name { ... }`"),
        description("Declares a module to organize code and data into logical groups."), example(),
        common_module_types({"witness", "param"}), sentence()}},
      {"match",
       "# `match` - Pattern Matching",
       {syntax("**Syntax:** `match expression { pattern => body, ... }`"),
        description("Pattern matching for handling different cases, especially with `Either` and `Option` types."),
        example(), sentence()}},
      {"assert!",
       "# `assert!` - Assertion Macro",
       {syntax("**Syntax:** `assert!(condition);`"),
        description("Asserts that a boolean condition is true. If false, the contract execution fails."), example(),
        usage_in_smart_contracts(3), remark("Critical")}},

      // Jets
      {"jet::add_256", "# `jet::add_256(a, b)` - 256-bit Addition",
       jet_blocks(std::vector<std::string>{"- `a: u256` - First operand", "- `b: u256` - Second operand"},
                  "**Returns:** `u256` - Sum of a and b", "Performs addition on two 256-bit unsigned integers.",
                  remark("Note"))},
      {"jet::subtract_256", "# `jet::subtract_256(a, b)` - 256-bit Subtraction",
       jet_blocks(std::vector<std::string>{"- `a: u256` - Minuend (number to subtract from)",
                                           "- `b: u256` - Subtrahend (number to subtract)"},
                  "**Returns:** `u256` - Difference (a - b)", "Performs subtraction on two 256-bit unsigned integers.",
                  remark("Note"))},
      {"jet::and_256", "# `jet::and_256(a, b)` - 256-bit Bitwise AND",
       jet_blocks(std::vector<std::string>{"- `a: u256` - First operand", "- `b: u256` - Second operand"},
                  "**Returns:** `u256` - Bitwise AND result", "Performs bitwise AND operation on two 256-bit values.",
                  sentence())},
      {"jet::or_256", "# `jet::or_256(a, b)` - 256-bit Bitwise OR",
       jet_blocks(std::vector<std::string>{"- `a: u256` - First operand", "- `b: u256` - Second operand"},
                  "**Returns:** `u256` - Bitwise OR result", "Performs bitwise OR operation on two 256-bit values.",
                  sentence())},
      {"jet::eq_256", "# `jet::eq_256(a, b)` - 256-bit Equality Comparison",
       jet_blocks(std::vector<std::string>{"- `a: u256` - First value", "- `b: u256` - Second value"},
                  "**Returns:** `bool` - True if values are equal", "Compares two 256-bit values for exact equality.",
                  sentence())},
      {"jet::sig_all_hash", "# `jet::sig_all_hash()` - Get Signature Hash",
       jet_blocks(std::nullopt, "**Returns:** `u256` - Transaction signature hash",
                  "Returns the signature hash for all transaction inputs (SIGHASH_ALL).", remark("Important"))},
      {"jet::bip_0340_verify", "# `jet::bip_0340_verify((pubkey, msg), signature)` - Verify BIP-340 Signature",
       jet_blocks(std::vector<std::string>{"- `(pubkey, msg): (Pubkey, u256)` - Public key and message hash",
                                           "- `signature: Signature` - Signature to verify"},
                  std::nullopt, "Verifies a BIP-340 Schnorr signature against a public key and message.",
                  remark("Security"))},
      {"jet::check_lock_height", "# `jet::check_lock_height(height)` - Verify Block Height Timelock",
       jet_blocks(std::vector<std::string>{"- `height: Height` - Required block height"}, std::nullopt,
                  "Verifies that the current block height meets or exceeds the specified timelock height.",
                  use_cases(3))},
      {"jet::sha_256_ctx_8_init", "# `jet::sha_256_ctx_8_init()` - Initialize SHA-256 Context",
       jet_blocks(std::nullopt, "**Returns:** `Ctx8` - SHA-256 hash context",
                  "Initializes a new SHA-256 hashing context for incremental hashing.", sentence())},
      {"jet::sha_256_ctx_8_add_32", "# `jet::sha_256_ctx_8_add_32(ctx, data)` - Add Data to SHA-256 Context",
       jet_blocks(std::vector<std::string>{"- `ctx: Ctx8` - Current hash context",
                                           "- `data: u256` - 32 bytes of data to add to hash"},
                  "**Returns:** `Ctx8` - Updated hash context",
                  "Adds 32 bytes of data to an existing SHA-256 hash context.", sentence())},
      {"jet::sha_256_ctx_8_finalize", "# `jet::sha_256_ctx_8_finalize(ctx)` - Finalize SHA-256 Hash",
       jet_blocks(std::vector<std::string>{"- `ctx: Ctx8` - Hash context to finalize"},
                  "**Returns:** `u256` - Final SHA-256 hash digest",
                  "Finalizes a SHA-256 hash context and returns the computed hash.", remark("Security"))},

      // Types
      {"u8", "# `u8` - 8-bit Unsigned Integer",
       integer_blocks("Standard 8-bit unsigned integer type (byte).", "**Range:** 0 to 255")},
      {"u16", "# `u16` - 16-bit Unsigned Integer",
       integer_blocks("Standard 16-bit unsigned integer type.", "**Range:** 0 to 65,535")},
      {"u32", "# `u32` - 32-bit Unsigned Integer",
       integer_blocks("Standard 32-bit unsigned integer type.", "**Range:** 0 to 4,294,967,295")},
      {"u64", "# `u64` - 64-bit Unsigned Integer",
       integer_blocks("Standard 64-bit unsigned integer type.", "**Range:** 0 to 18,446,744,073,709,551,615")},
      {"u128", "# `u128` - 128-bit Unsigned Integer",
       integer_blocks("Represents a 128-bit unsigned integer type.", "**Range:** 0 to 2¹²⁸ - 1")},
      {"u256",
       "# `u256` - 256-bit Unsigned Integer",
       {description("The primary integer type in Simplicity, representing 256-bit unsigned integers."), common_uses(4),
        example(), range("**Range:** 0 to 2²⁵⁶ - 1 (approximately 1.16 × 10⁷⁷)")}},
      {"Pubkey", "# `Pubkey` - Bitcoin Public Key",
       simple_blocks("Represents a Bitcoin public key (32 bytes) used for signature verification.")},
      {"Signature", "# `Signature` - Digital Signature",
       simple_blocks("Represents a digital signature (64 bytes) for cryptographic verification.")},
      {"Height", "# `Height` - Block Height Type",
       simple_blocks("Represents a Bitcoin block height for timelock operations.")},
      {"Ctx8", "# `Ctx8` - SHA-256 Hash Context",
       simple_blocks("Represents a SHA-256 hashing context for incremental hash computation.")},
      {"Option",
       "# `Option<T>` - Optional Value Type",
       {description("Represents a value that may or may not be present."),
        variants({"- **`Some(value)`** - Contains a value of type T", "- **`None`** - No value present"}), usage(),
        sentence()}},
      {"Either",
       "# `Either<L, R>` - Sum Type",
       {description("Represents a value that can be one of two types: `Left(L)` or `Right(R)`."),
        variants(
            {"- **`Left(value)`** - Contains a value of type L", "- **`Right(value)`** - Contains a value of type R"}),
        example(), sentence()}},

      // Variants
      {"Some", "# `Some(value)` - Option Variant", simple_blocks("The variant of `Option<T>` that contains a value.")},
      {"None", "# `None` - Option Variant", simple_blocks("The variant of `Option<T>` that represents no value.")},
      {"Left", "# `Left(value)` - Either Variant",
       simple_blocks("The left variant of `Either<L, R>` type, containing a value of type L.")},
      {"Right", "# `Right(value)` - Either Variant",
       simple_blocks("The right variant of `Either<L, R>` type, containing a value of type R.")},

      // Prefixes
      {"witness::", "# `witness::` - Witness Module Access",
       simple_blocks("Access pattern for the witness module, which contains transaction witness data.")},
      {"param::", "# `param::` - Parameter Module Access",
       simple_blocks("Access pattern for the parameter module, which contains compile-time constants.")},
      {"0x", "# `0x` - Hexadecimal Literal Prefix",
       simple_blocks("Prefix for hexadecimal number literals in Simplicity.", remark("Common in Bitcoin"))},
  };
  return rows;
}

// ---- Reading a page -------------------------------------------------------------------------------------

Lines split_lines(std::string_view page) {
  // Each line is a view into page, so page must outlive the result. A final line feed adds no
  // empty last line: "a\nb\n" gives {"a", "b"}.
  Lines lines;
  while (!page.empty()) {
    const auto end = page.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(page);  // an unterminated last line; the layout check reports it
      break;
    }
    lines.push_back(page.substr(0, end));
    page.remove_prefix(end + 1);
  }
  return lines;
}

// Matches an opening fence with a language as well as a bare closing fence.
bool is_fence(std::string_view line) { return line.starts_with("```"); }

// The blocks after the title and its empty line. An empty line inside a fenced block belongs to the block.
// An empty block in the result means two empty lines in a row, which the template forbids.
std::vector<Lines> split_blocks(const Lines& lines) {
  std::vector<Lines> blocks(1);
  bool in_fence = false;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    // An empty line outside a fence closes the current block. A second empty line in a row leaves
    // an empty block behind: {"# t", "", "a", "", "", "b"} gives {"a"}, {} and {"b"}.
    if (!in_fence && lines[i].empty()) {
      blocks.emplace_back();
      continue;
    }
    // The fence state flips before the line is pushed, so both fence lines stay inside their
    // block.
    if (is_fence(lines[i])) in_fence = !in_fence;
    blocks.back().push_back(lines[i]);
  }
  return blocks;
}

// regex_match requires the whole line to fit the form, not just part of it.
bool matches(std::string_view line, const std::regex& form) { return std::regex_match(line.begin(), line.end(), form); }

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4, and any other lead is invalid. For example, the "²" in the Range lines is C2
    // B2: C2 >> 5 is 6, so its length is 2.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xe  ? 3
                         : (lead >> 3) == 0x1e ? 4
                                               : 0;
    // A sequence cut off by the end of the text fails, as does an invalid lead byte.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // Every byte after the lead must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// A plain item may not start with a star, so a bold item never passes as a plain one; this is what
// rejects "use case in bold".
const std::regex plain_item{R"(- [^*\s].*)"};
// For example "- **`Some(value)`** - Contains a value of type T": a bold code span, then a
// non-empty description.
const std::regex bold_code_item{R"(- \*\*`[^`]+`\*\* - \S.*)"};
// Bold text with no backtick, so "- **`Some(value)`** ..." and bare "- Hashes ..." both fail.
const std::regex bold_text_item{R"(- \*\*[^`*\s][^*]*\*\* - \S.*)"};
// A code span holding "name: type", then a description, as in "- `a: u256` - First operand". A
// span without the colon fails.
const std::regex parameter_item{R"(- `[^`:]+: [^`]+` - \S.*)"};

// Requires at least one line from `from` onward, so a heading with no items fits no list form.
bool all_items(const Lines& block, std::size_t from, const std::regex& form) {
  return block.size() > from && std::all_of(block.begin() + static_cast<std::ptrdiff_t>(from), block.end(),
                                            [&](std::string_view line) { return matches(line, form); });
}

// A fenced Simplicity block right under its heading, with at least one line of code and no stray fence.
bool is_headed_code(const Lines& block) {
  // At least four lines: the heading, the opening fence, one code line and the closing fence. A
  // fence among the inner lines would mean two code blocks have run together.
  return block.size() >= 4 && block[1] == "```simplicity" && block.back() == "```" &&
         std::none_of(block.begin() + 2, block.end() - 1, is_fence) &&
         std::any_of(block.begin() + 2, block.end() - 1, [](std::string_view line) { return !line.empty(); });
}

struct Classified {
  // Left empty when the block fits none of the forms.
  std::optional<Block> block;
  std::string label;  // for a labelled remark
};

// Names a block by its form; nothing when it fits none of the template's forms.
Classified classify(const Lines& block) {
  static const std::regex syntax_line{R"(\*\*Syntax:\*\* `[^`]+`)"};
  static const std::regex returns_line{R"(\*\*Returns:\*\* `[^`]+` - \S.*)"};
  static const std::regex range_line{R"(\*\*Range:\*\* \S.*)"};
  static const std::regex remark_line{R"(\*\*(Note|Important|Security|Critical|Common in Bitcoin):\*\* \S.*)"};
  // A paragraph starts with anything but a heading mark, dash, star or whitespace, or else with a
  // backtick; fence lines are excluded separately below.
  static const std::regex paragraph_line{R"([^#\-*`\s].*|`.*)"};

  // split_blocks leaves an empty block for a double empty line; it fits no form.
  if (block.empty()) return {};
  const std::string_view head = block.front();
  const bool single = block.size() == 1;
  // The single-line forms need their exact shape. "**Returns:** `u256`" has no description, so it
  // fails here; it then fails the remark labels and, because it starts with a star, the paragraph
  // form too.
  if (single && matches(head, syntax_line)) return {Block::Syntax};
  if (single && matches(head, returns_line)) return {Block::Returns};
  if (single && matches(head, range_line)) return {Block::Range};
  if (head == "**Parameters:**" && all_items(block, 1, parameter_item)) return {Block::Parameters};
  if (head == "## Example" && is_headed_code(block)) return {Block::Example};
  if (head == "## Usage" && is_headed_code(block)) return {Block::Usage};
  if (head == "## Variants" && all_items(block, 1, bold_code_item)) return {Block::Variants};
  if (head == "## Common Module Types" && all_items(block, 1, bold_code_item)) return {Block::CommonModuleTypes};
  if (head == "## Common Uses" && all_items(block, 1, bold_text_item)) return {Block::CommonUses};
  if (head == "## Usage in Smart Contracts" && all_items(block, 1, bold_text_item)) {
    return {Block::UsageInSmartContracts};
  }
  if (head == "**Use Cases:**" && all_items(block, 1, plain_item)) return {Block::UseCases};
  // Group 1 captures the label, which expect_block compares with the table.
  std::match_results<std::string_view::const_iterator> remark;
  if (single && std::regex_match(head.begin(), head.end(), remark, remark_line)) {
    return {Block::LabelledRemark, remark[1].str()};
  }
  // The paragraph forms are tried last, after every headed or labelled form. "**Warning:**
  // Careful." is not a listed label and starts with a star, so it fits nothing.
  if (matches(head, paragraph_line) && !is_fence(head)) {
    if (single) return {Block::Paragraph};
    // A first line that is a sentence, followed only by plain items; sentence_then_list(4) expects
    // five lines.
    if (all_items(block, 1, plain_item)) return {Block::SentenceThenList};
  }
  return {};
}

// Builds the block's text for the trace of each block check.
std::string show(const Lines& block) {
  std::string text;
  for (auto line : block) text.append(line).append("\n");
  return text;
}

// One sentence: ends with a full stop, and no full stop inside is followed by a new sentence.
bool one_sentence(std::string_view line) {
  // A full stop followed by a space and a capital letter counts as a new sentence. "Two sentences.
  // Not one." matches at ". N", while a lower-case word after a full stop passes.
  static const std::regex inner_break{R"(\. [A-Z])"};
  return line.ends_with('.') && !std::regex_search(line.begin(), line.end(), inner_break);
}

// Collects the code lines of every block whose second line opens a Simplicity fence; the heading
// and both fences are dropped.
std::string code_of(const std::vector<Lines>& blocks) {
  std::string code;
  for (const auto& block : blocks) {
    if (block.size() >= 2 && block[1] == "```simplicity") {
      for (std::size_t i = 2; i + 1 < block.size(); ++i) code.append(block[i]).append("\n");
    }
  }
  return code;
}

// ---- The checks -----------------------------------------------------------------------------------------

void expect_plain_layout(std::string_view page) {
  // These checks cover the whole page, including lines that split_blocks later groups.
  EXPECT_TRUE(valid_utf8(page));
  EXPECT_EQ(page.find('\r'), std::string_view::npos) << "carriage return";
  EXPECT_EQ(page.find('\t'), std::string_view::npos) << "tab";
  // An ASSERT failure returns from this helper only; the calling test goes on.
  ASSERT_TRUE(page.ends_with('\n')) << "the last line must end with a line feed";
  EXPECT_FALSE(page.ends_with("\n\n")) << "empty line at the end";
  for (auto line : split_lines(page)) {
    EXPECT_FALSE(line.ends_with(' ')) << "trailing space in: " << line;
  }
}

void expect_title(std::string_view line) {
  // Group 1 is the descriptive part after the code span, which must be in title case.
  static const std::regex title_form{R"(# `[^`]+` - (\S.*))"};
  std::match_results<std::string_view::const_iterator> title;
  ASSERT_TRUE(std::regex_match(line.begin(), line.end(), title, title_form)) << line;
  static const std::set<std::string, std::less<>> small_words = {"a", "an", "and", "for", "in", "of", "the", "to"};
  std::istringstream words(title[1].str());
  for (std::string word; words >> word;) {
    // Words read with >> are never empty, so front() is safe. "256-bit" passes on its leading
    // digit, and "BIP-340" on its capital.
    const auto first = static_cast<unsigned char>(word.front());
    EXPECT_TRUE(std::isupper(first) || std::isdigit(first) || small_words.contains(word))
        << "\"" << word << "\" breaks the title case of: " << line;
  }
}

void expect_block(const Lines& actual, const Expected& expected, std::size_t index) {
  // Uses one-based block numbers and shows the block's text with any failure below.
  SCOPED_TRACE("block " + std::to_string(index + 1) + ":\n" + show(actual));
  const Classified form = classify(actual);
  // The ASSERTs return from this helper, so checks on later blocks still run.
  ASSERT_TRUE(form.block.has_value()) << "fits none of the template's block forms";
  ASSERT_EQ(name(*form.block), std::string(name(expected.block)));
  // Empty expected lines mean free text, whose content the table does not fix.
  if (!expected.lines.empty()) {
    EXPECT_EQ(Lines(expected.lines.begin(), expected.lines.end()), actual);
  }
  switch (expected.block) {
    case Block::Paragraph:
      // The description has fixed lines, so only a free closing paragraph is held to one sentence.
      if (expected.lines.empty()) {
        EXPECT_TRUE(one_sentence(actual.front())) << "a closing is one sentence";
      }
      break;
    case Block::LabelledRemark: EXPECT_EQ(form.label, expected.label); break;
    case Block::UseCases:
    case Block::SentenceThenList:
    case Block::CommonUses:
    case Block::UsageInSmartContracts:
    // The first line is the heading or the leading sentence; the rest are the items.
    case Block::CommonModuleTypes: EXPECT_EQ(actual.size() - 1, expected.items) << "list items"; break;
    default: break;
  }
  // Stops at the block's end, so a shorter list cannot index past it; the count mismatch is
  // reported above.
  for (std::size_t i = 0; i < expected.item_names.size() && i + 1 < actual.size(); ++i) {
    EXPECT_TRUE(actual[i + 1].starts_with("- **`" + expected.item_names[i] + "`**")) << actual[i + 1];
  }
}

// A 256-bit value is written with 64 lower-case digits; the hexadecimal page also shows a 64-byte signature,
// and the parameter page abbreviates values to six digits and an ellipsis.
void expect_hex_literals(const std::string& key, const std::string& code) {
  // Matches any letters and digits after 0x, so upper-case or non-hexadecimal letters are caught
  // by the digit check below instead of ending the match early. Group 2 marks an ellipsis.
  static const std::regex literal{R"(\b0[xX]([0-9A-Za-z]*)(\.\.\.)?)"};
  for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
    const std::string digits = (*it)[1];
    const bool abbreviated = (*it)[2].matched;
    SCOPED_TRACE("literal " + it->str());
    // The regex accepts 0X, so the lower-case prefix is checked here.
    EXPECT_EQ(it->str().substr(0, 2), "0x");
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) {
      return std::isdigit(c) || (c >= 'a' && c <= 'f');
    })) << "digits must be lower-case hexadecimal";
    // Page-specific cases: param:: shows six digits and an ellipsis; 0x may also show 128 digits,
    // as in a 64-byte signature.
    if (key == "param::") {
      EXPECT_TRUE(abbreviated && digits.size() == 6);
    } else if (key == "0x") {
      EXPECT_TRUE(!abbreviated && (digits.size() == 64 || digits.size() == 128));
    } else {
      EXPECT_TRUE(!abbreviated && digits.size() == 64);
    }
  }
}

// A stack of open brackets. Every bracket in the code counts, including any inside strings or
// comments.
void expect_balanced_brackets(const std::string& code) {
  std::string open;
  for (char c : code) {
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(c);
    } else if (c == ')' || c == ']' || c == '}') {
      const char expected = c == ')' ? '(' : c == ']' ? '[' : '{';
      // Checks for an empty stack before pop_back. The ASSERT ends the helper at the first
      // mismatch.
      ASSERT_FALSE(open.empty() || open.back() != expected) << "unbalanced '" << c << "' in:\n" << code;
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty()) << "unclosed brackets in:\n" << code;
}

// Instantiated below with one test per page_table row.
class PageTemplate : public testing::TestWithParam<PageRow> {};

TEST_P(PageTemplate, FollowsTheTemplateAndTheTable) {
  const PageRow& row = GetParam();
  const auto page = tarnu::docs::get_doc(row.key);
  ASSERT_TRUE(page.has_value()) << "no page for " << row.key;

  expect_plain_layout(*page);
  const Lines lines = split_lines(*page);
  // At least the title, its empty line and one line of content.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], row.first_line);
  expect_title(lines[0]);
  EXPECT_EQ(lines[1], "") << "the title is followed by one empty line";

  const std::vector<Lines> blocks = split_blocks(lines);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // An empty block comes from two empty lines in a row.
    ASSERT_FALSE(blocks[i].empty()) << "more than one empty line before block " << i + 1;
  }
  std::vector<std::string> actual_order;
  std::vector<std::string> expected_order;
  for (const auto& block : blocks) {
    const auto form = classify(block).block;
    // Building both name lists first lets one failure show the whole order of the page against the
    // table.
    actual_order.push_back(form ? name(*form) : "(no template form)");
  }
  for (const auto& expected : row.blocks) expected_order.push_back(name(expected.block));
  // Equal lists also mean equal counts, so row.blocks[i] below is in range.
  ASSERT_EQ(actual_order, expected_order) << "blocks in the wrong order, or a block of the wrong form";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    expect_block(blocks[i], row.blocks[i], i);
  }

  // The examples must show the construct in use: a jet page shows the call itself.
  const std::string code = code_of(blocks);
  // A jet page must show a call such as "jet::add_256("; other pages just the key, such as
  // "witness::" or "0x".
  const std::string shown = row.key.starts_with("jet::") ? row.key + "(" : row.key;
  EXPECT_NE(code.find(shown), std::string::npos) << "the example never uses " << shown;
  expect_hex_literals(row.key, code);
  expect_balanced_brackets(code);
}

// Test names may hold only letters, digits and underscores, so other characters become
// underscores. The row index keeps the names distinct: "jet::add_256", row 6, becomes
// "jet__add_256_6".
INSTANTIATE_TEST_SUITE_P(AllPages, PageTemplate, testing::ValuesIn(page_table()),
                         [](const testing::TestParamInfo<PageRow>& info) {
                           std::string name;
                           for (char c : info.param.key) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST(PageTable, HasThirtySixDistinctKeysAndNoSharedPage) {
  const auto& rows = page_table();
  // 6 keywords, 11 jets, 12 types, 4 variants and 3 prefixes.
  ASSERT_EQ(rows.size(), 36u);
  std::set<std::string_view> keys;
  std::set<std::string_view> pages;
  for (const auto& row : rows) {
    EXPECT_TRUE(keys.insert(row.key).second) << "key listed twice: " << row.key;
    const auto page = tarnu::docs::get_doc(row.key);
    ASSERT_TRUE(page.has_value()) << row.key;
    // The set compares page text, so two keys with identical text count as shared even if they
    // point to different strings.
    EXPECT_TRUE(pages.insert(*page).second) << "page shared with another key: " << row.key;
    // No key may be served the general page.
    EXPECT_NE(*page, tarnu::docs::general_reference_page());
  }
}

// The Markdown files are the source of the embedded text: each one must be served, unchanged, by exactly one
// key or as the general page, so a file that the table forgot (or a stale embedding) shows up here.
TEST(PageTable, EveryPageFileIsServedAsWritten) {
  const std::filesystem::path folder = std::filesystem::path(TARNU_SOURCE_DIR) / "src" / "docs" / "pages";
  std::vector<std::string_view> served{tarnu::docs::general_reference_page()};
  // The served texts: the general page plus one per row.
  for (const auto& row : page_table()) served.push_back(*tarnu::docs::get_doc(row.key));

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".md") continue;
    ++files;
    // Read in binary so line endings reach the comparison unchanged.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each file must equal exactly one served text.
    EXPECT_EQ(std::count(served.begin(), served.end(), text), 1) << entry.path().filename();
  }
  // With every file matched once, equal counts leave no served text without its file.
  EXPECT_EQ(files, served.size());
}

// The general page has no key and follows no page template: it is plain ASCII, made of headings, lists of
// bold code names (plain items in its tips) and fenced Simplicity examples, under the same layout rules.
TEST(GeneralPage, IsMadeOfHeadingsListsAndExamples) {
  const std::string_view page = tarnu::docs::general_reference_page();
  expect_plain_layout(page);
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << "the general page is plain ASCII";
  const Lines lines = split_lines(page);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "# Simplicity Language Reference");
  // A level-two or level-three heading whose words each start with a capital, for example "##
  // Common Jets".
  static const std::regex heading{R"(#{2,3} [A-Z][\w-]*( [A-Z][\w-]*)*)"};
  bool in_fence = false;
  bool after_empty = false;
  std::string code;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (is_fence(line)) {
      // An opening fence must name Simplicity; a closing fence must be bare.
      EXPECT_EQ(line, in_fence ? "```" : "```simplicity") << "line " << i + 1;
      in_fence = !in_fence;
    } else if (in_fence) {
      code.append(line).append("\n");
    } else if (line.empty()) {
      EXPECT_FALSE(after_empty) << "two empty lines in a row before line " << i + 1;
    } else {
      EXPECT_TRUE(matches(line, heading) || matches(line, bold_code_item) || matches(line, plain_item))
          << "line " << i + 1 << " is no heading, list item or code: " << line;
    }
    // Set after the fence toggle, so an empty line inside code, or a fence line, never counts as
    // the first of two empty lines.
    after_empty = !in_fence && line.empty();
  }
  EXPECT_FALSE(in_fence) << "a fence never closed";
  expect_balanced_brackets(code);
}

// The checker itself must reject what the template forbids, or the table above proves nothing.
TEST(PageTemplateChecker, RejectsBlocksThatBreakTheTemplate) {
  // One block for each template rule; none of them may fit any form.
  const struct {
    const char* why;
    Lines block;
  } broken[] = {
      {"heading separated from its code", {"## Usage"}},
      {"fence without the language", {"## Usage", "```", "let a: u8 = 1;", "```"}},
      {"fence never closed", {"## Example", "```simplicity", "let a: u8 = 1;"}},
      {"empty code", {"## Example", "```simplicity", "```"}},
      {"variant name not bold code", {"## Variants", "- **Some(value)** - Contains a value"}},
      {"common use not bold", {"## Common Uses", "- Hashes - digests"}},
      {"use case in bold", {"**Use Cases:**", "- **Refunds** - after a timeout"}},
      {"parameter without a type", {"**Parameters:**", "- `a` - First operand"}},
      {"returns without a description", {"**Returns:** `u256`"}},
      {"syntax without a code span", {"**Syntax:** let name = value;"}},
      {"unknown label", {"**Warning:** Careful."}},
      {"heading as a paragraph", {"# Title"}},
  };
  for (const auto& [why, block] : broken) {
    EXPECT_FALSE(classify(block).block.has_value()) << why;
  }
  EXPECT_FALSE(one_sentence("Two sentences. Not one."));
  EXPECT_FALSE(one_sentence("No full stop"));
  // Index 1 is the empty block left between "a" and "b".
  EXPECT_TRUE(split_blocks({"# t", "", "a", "", "", "b"})[1].empty()) << "a double empty line must show";
}

}  // namespace
