// Tokenizes Simplicity with the VS Code extension's grammar in VS Code's own TextMate engine
// (vscode-textmate on vscode-oniguruma):
//   node grammar_test.js NODE_MODULES
// checks the scopes of a table of tokens in the sample contracts of examples/, that the extension's
// package.json wires the grammar to the language, and that text left open (a block comment, a string)
// ends where it should, the engine getting through to the end of the file.
"use strict";
const fs = require("fs");
const path = require("path");

const modules = path.resolve(process.argv[2]);
const textmate = require(path.join(modules, "vscode-textmate"));
const oniguruma = require(path.join(modules, "vscode-oniguruma"));

const root = path.resolve(__dirname, "../..");
const extension = path.join(root, "editors/vscode");
const examples = path.join(root, "examples");

let failures = 0;
function check(ok, message) {
  if (!ok) {
    failures += 1;
    console.log(`FAIL: ${message}`);
  }
}

// Every line's tokens, the state carried from line to line as the editor does.
function tokenize(grammar, text) {
  let state = textmate.INITIAL;
  const lines = text.split("\n").map((line) => {
    const result = grammar.tokenizeLine(line, state, 1000);
    check(!result.stoppedEarly, `tokenizing stopped early on ${JSON.stringify(line)}`);
    state = result.ruleStack;
    return { line, tokens: result.tokens };
  });
  return { lines, state };
}

// The scopes of every token that overlaps [start, end) of a tokenized line.
function scopesOver(tokenized, start, end) {
  return tokenized.tokens
    .filter((token) => token.startIndex < end && token.endIndex > start)
    .map((token) => token.scopes);
}

// The scopes that a line after the last one would start inside.
function scopesAfter(grammar, state) {
  return grammar.tokenizeLine("", state).tokens.at(-1).scopes;
}

// [contract, text on one of its lines, the token within that text, the scope the token must have, a scope
// it must not have]. The first line that holds the text is the one checked.
const EXPECTED = [
  ["pay_to_public_key.simf", "// Pay to public key", "Pay to public key", "comment.line.double-slash.simplicity"],
  ["pay_to_public_key.simf", "/// The owner's x-only", "The owner's", "comment.line.documentation.simplicity"],
  ["pay_to_public_key.simf", "/// The owner's x-only", "///", "punctuation.definition.comment.simplicity"],
  ["pay_to_public_key.simf", "mod param {", "mod", "keyword.declaration.module.simplicity"],
  ["pay_to_public_key.simf", "mod param {", "param", "entity.name.namespace.simplicity"],
  ["pay_to_public_key.simf", "const OWNER_PUBLIC_KEY: Pubkey", "const", "keyword.declaration.constant.simplicity"],
  ["pay_to_public_key.simf", "const OWNER_PUBLIC_KEY: Pubkey", "OWNER_PUBLIC_KEY", "entity.name.constant.simplicity"],
  ["pay_to_public_key.simf", "OWNER_PUBLIC_KEY: Pubkey", "Pubkey", "support.type.simplicity"],
  ["pay_to_public_key.simf", "= 0x79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798;",
    "0x79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798", "constant.numeric.hex.simplicity"],
  ["pay_to_public_key.simf", "OWNER_SIGNATURE: Signature", "Signature", "support.type.simplicity"],
  ["pay_to_public_key.simf", "fn checksig(", "fn", "keyword.declaration.function.simplicity"],
  ["pay_to_public_key.simf", "fn checksig(", "checksig", "entity.name.function.simplicity",
    "entity.name.function.call.simplicity"],
  ["pay_to_public_key.simf", "let msg: u256", "let", "keyword.declaration.variable.simplicity"],
  ["pay_to_public_key.simf", "let msg: u256", "u256", "support.type.primitive.simplicity"],
  ["pay_to_public_key.simf", "jet::sig_all_hash()", "jet", "entity.name.namespace.jet.simplicity"],
  ["pay_to_public_key.simf", "jet::sig_all_hash()", "::", "punctuation.separator.namespace.simplicity"],
  ["pay_to_public_key.simf", "jet::sig_all_hash()", "sig_all_hash", "support.function.jet.simplicity"],
  ["pay_to_public_key.simf", "jet::bip_0340_verify(", "bip_0340_verify", "support.function.jet.simplicity"],
  ["pay_to_public_key.simf", "checksig(param::OWNER_PUBLIC_KEY", "checksig", "entity.name.function.call.simplicity"],
  ["pay_to_public_key.simf", "checksig(param::OWNER_PUBLIC_KEY", "param", "support.other.namespace.simplicity"],
  ["pay_to_public_key.simf", "param::OWNER_PUBLIC_KEY", "OWNER_PUBLIC_KEY", "variable.other.constant.simplicity"],
  ["pay_to_public_key.simf", "witness::OWNER_SIGNATURE", "witness", "support.other.namespace.simplicity"],
  ["pay_to_public_key.simf", "const OWNER_SIGNATURE: Signature = ...;", "...", "keyword.operator.placeholder.simplicity"],
  ["hash_time_lock.simf", "const TIMEOUT: Height = 840000;", "Height", "support.type.simplicity"],
  ["hash_time_lock.simf", "const TIMEOUT: Height = 840000;", "840000", "constant.numeric.decimal.simplicity"],
  ["hash_time_lock.simf", "Either<(u256, Signature), Signature>", "Either", "support.type.simplicity"],
  ["hash_time_lock.simf", "fn sha2(data: u256) -> u256", "sha2", "entity.name.function.simplicity"],
  ["hash_time_lock.simf", "fn sha2(data: u256) -> u256", "->", "keyword.operator.arrow.simplicity"],
  ["hash_time_lock.simf", "let hasher: Ctx8", "Ctx8", "support.type.simplicity"],
  ["hash_time_lock.simf", "jet::sha_256_ctx_8_add_32(", "sha_256_ctx_8_add_32", "support.function.jet.simplicity"],
  ["hash_time_lock.simf", "assert!(jet::eq_256(", "assert!", "support.function.macro.simplicity"],
  ["hash_time_lock.simf", "assert!(jet::eq_256(", "eq_256", "support.function.jet.simplicity"],
  ["hash_time_lock.simf", "jet::check_lock_height(param::TIMEOUT)", "check_lock_height", "support.function.jet.simplicity"],
  ["hash_time_lock.simf", "match witness::COMPLETE_OR_CANCEL {", "match", "keyword.control.match.simplicity"],
  ["hash_time_lock.simf", "Left(data) => complete(data),", "Left", "support.constant.variant.simplicity",
    "entity.name.function.call.simplicity"],
  ["hash_time_lock.simf", "Left(data) => complete(data),", "=>", "keyword.operator.arrow.simplicity"],
  ["hash_time_lock.simf", "Left(data) => complete(data),", "complete", "entity.name.function.call.simplicity"],
  ["hash_time_lock.simf", "Right(sig) => cancel(sig),", "Right", "support.constant.variant.simplicity"],
  ["escrow.simf", " * Escrow with an arbiter", "Escrow with an arbiter", "comment.block.simplicity",
    "comment.block.documentation.simplicity"],
  ["escrow.simf", "/** The height after which", "The height after which", "comment.block.documentation.simplicity"],
  ["escrow.simf", "/** The height after which", "/**", "punctuation.definition.comment.begin.simplicity"],
  ["escrow.simf", " * The arbiter signs, and so does", "The arbiter signs", "comment.block.documentation.simplicity"],
  ["escrow.simf", "const REFUND_HEIGHT: Height", "REFUND_HEIGHT", "entity.name.constant.simplicity"],
  ["escrow.simf", "fn settle(ruling", "settle", "entity.name.function.simplicity"],
  ["escrow.simf", "Right(dispute) => match dispute {", "match", "keyword.control.match.simplicity"],
  ["multisig_2_of_3.simf", "// Two of three: any two of Alice", "Alice", "comment.line.double-slash.simplicity",
    "variable.other.constant.simplicity"],
  ["multisig_2_of_3.simf", "Alice and Bob (Left of Left)", "Left of Left", "comment.line.documentation.simplicity",
    "support.constant.variant.simplicity"],
  ["multisig_2_of_3.simf", "fn checksig_pair(first: Pubkey", "checksig_pair", "entity.name.function.simplicity"],
  ["multisig_2_of_3.simf", "let (first_sig, second_sig): (Signature, Signature) = sigs;", "=",
    "keyword.operator.assignment.simplicity"],
  ["multisig_2_of_3.simf", "Right(sigs) => checksig_pair(param::BOB_PUBLIC_KEY", "BOB_PUBLIC_KEY",
    "variable.other.constant.simplicity"],
];

// Text left open, and other edges. Each case: the text, then [line, column, scope it must have, scope it
// must not have] checks; "end" is the scope the state must still be in after the last line (or null).
const EDGES = [
  {
    name: "a block comment left open runs to the end of the file",
    text: "fn a() {}\n/* open\nfn main() {\n    let x: u8 = 0x01;\n}",
    checks: [[0, 0, "keyword.declaration.function.simplicity"], [2, 0, "comment.block.simplicity",
      "keyword.declaration.function.simplicity"], [3, 16, "comment.block.simplicity", "constant.numeric.hex.simplicity"],
      [4, 0, "comment.block.simplicity"]],
    end: "comment.block.simplicity",
  },
  {
    name: "a doc comment left open on the last line, without a line feed",
    text: "const A: u8 = 1;\n/** about",
    checks: [[0, 6, "entity.name.constant.simplicity"], [1, 4, "comment.block.documentation.simplicity"]],
    end: "comment.block.documentation.simplicity",
  },
  {
    name: "a string left open ends with its line",
    text: "let s = \"open \\\" still\nfn main() {}\n\"\"",
    checks: [[0, 8, "string.quoted.double.simplicity"], [0, 14, "constant.character.escape.simplicity"],
      [0, 20, "string.quoted.double.simplicity"], [1, 0, "keyword.declaration.function.simplicity",
        "string.quoted.double.simplicity"], [2, 1, "punctuation.definition.string.end.simplicity"]],
    end: null,
  },
  {
    name: "an empty block comment closes itself, and a ruler of slashes is no doc comment",
    text: "/**/ fn a() {}\n//// ruler\n/*** stars */ const B: u8 = 0b1010;",
    checks: [[0, 1, "comment.block.simplicity", "comment.block.documentation.simplicity"],
      [0, 5, "keyword.declaration.function.simplicity"], [1, 5, "comment.line.double-slash.simplicity",
        "comment.line.documentation.simplicity"], [2, 14, "keyword.declaration.constant.simplicity"],
      [2, 29, "constant.numeric.binary.simplicity"]],
    end: null,
  },
  { name: "an empty file", text: "", checks: [], end: null },
];

async function main() {
  const wasm = fs.readFileSync(path.join(modules, "vscode-oniguruma/release/onig.wasm"));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));

  // The extension's manifest names the grammar, its scope and its language.
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, "package.json"), "utf8"));
  const contributed = (manifest.contributes.grammars || []).find((g) => g.language === "simplicity");
  check(contributed && contributed.scopeName === "source.simplicity", "package.json contributes the grammar");
  const grammarPath = path.join(extension, contributed ? contributed.path : "syntaxes/simplicity.tmLanguage.json");
  check(fs.existsSync(grammarPath), `the grammar is where package.json says: ${grammarPath}`);

  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scope) =>
      scope === "source.simplicity"
        ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, "utf8"), grammarPath)
        : null,
  });
  const grammar = await registry.loadGrammar("source.simplicity");

  const tokenized = {};
  for (const [contract, text, token, scope, absent] of EXPECTED) {
    tokenized[contract] ??= tokenize(grammar, fs.readFileSync(path.join(examples, contract), "utf8"));
    const where = `${contract}: ${JSON.stringify(token)} in ${JSON.stringify(text)}`;
    const line = tokenized[contract].lines.find((l) => l.line.includes(text));
    const offset = text.indexOf(token);
    if (!line || offset < 0) {
      check(false, `${where}: no such line or token`);
      continue;
    }
    const start = line.line.indexOf(text) + offset;
    const scopes = scopesOver(line, start, start + token.length);
    check(scopes.every((s) => s.includes(scope)), `${where} should be ${scope}: ${JSON.stringify(scopes)}`);
    if (absent) {
      check(scopes.every((s) => !s.includes(absent)), `${where} should not be ${absent}: ${JSON.stringify(scopes)}`);
    }
  }
  // Every contract ends outside any comment or string.
  for (const contract of fs.readdirSync(examples).filter((name) => name.endsWith(".simf"))) {
    tokenized[contract] ??= tokenize(grammar, fs.readFileSync(path.join(examples, contract), "utf8"));
    const after = scopesAfter(grammar, tokenized[contract].state);
    check(after.length === 1, `${contract} ends outside any comment or string: ${JSON.stringify(after)}`);
  }

  for (const edge of EDGES) {
    const { lines, state } = tokenize(grammar, edge.text);
    for (const [lineNumber, column, scope, absent] of edge.checks) {
      const scopes = scopesOver(lines[lineNumber], column, column + 1);
      const where = `${edge.name}: line ${lineNumber + 1}, column ${column + 1}`;
      check(scopes.length === 1 && scopes[0].includes(scope), `${where} should be ${scope}: ${JSON.stringify(scopes)}`);
      if (absent) {
        check(scopes.every((s) => !s.includes(absent)), `${where} should not be ${absent}: ${JSON.stringify(scopes)}`);
      }
    }
    const after = scopesAfter(grammar, state);
    if (edge.end) {
      check(after.includes(edge.end), `${edge.name}: the file ends inside ${edge.end}: ${JSON.stringify(after)}`);
    } else {
      check(JSON.stringify(after) === JSON.stringify(["source.simplicity"]),
        `${edge.name}: the file ends outside any comment or string: ${JSON.stringify(after)}`);
    }
  }

  const total = EXPECTED.length + EDGES.length;
  console.log(failures ? `${failures} failed checks` : `all ${total} cases passed`);
  process.exitCode = failures ? 1 : 0;
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
