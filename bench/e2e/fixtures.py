"""What the benchmark opens and where it hovers: an escrow contract of about 2.4 KB, and larger documents made
of copies of it whose names carry the copy's number, so that every copy defines functions of its own.

Hover targets are found by searching the text rather than written as line and column numbers, so that the
contract can be edited freely; each names the word and the first line of the page that Tarnu answers with.
"""

import collections

# "{s}" is where a copy's suffix goes: empty for the contract alone, "_7" for the copy number 7.
CONTRACT = """\
// Escrow with a timeout: the buyer and the seller complete the sale together,
// or the arbiter refunds the buyer once the lock height has passed.
mod witness {{
    const COMPLETE_OR_CANCEL{s}: Either<(u256, Signature), Signature> = Left((0x01, 0x4bc79eb1989836a93b373a90));
    const MAYBE_PREIMAGE{s}: Option<u256> = Some(0x02);
    const FLAGS{s}: u8 = 3;
}}

mod param {{
    const BUYER_KEY{s}: Pubkey = 0x0071e7057f26278640576a371e29d143c703cc96d9f72f39ea97c2423eb6a714;
    const ARBITER_KEY{s}: Pubkey = 0x79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798;
    const EXPECTED_HASH{s}: u256 = 0x66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925;
    const TIMEOUT{s}: Height = 1000;
}}

// The signature hash of the spending transaction must be signed by `key`.
fn checksig{s}(key: Pubkey, sig: Signature) {{
    let msg: u256 = jet::sig_all_hash();
    jet::bip_0340_verify((key, msg), sig);
}}

// One round of SHA-256 over a 32-byte preimage.
fn sha2{s}(preimage: u256) -> u256 {{
    let ctx: Ctx8 = jet::sha_256_ctx_8_init();
    let ctx: Ctx8 = jet::sha_256_ctx_8_add_32(ctx, preimage);
    jet::sha_256_ctx_8_finalize(ctx)
}}

// A preimage, when the witness holds one, must hash to the expected value.
fn check_preimage{s}(maybe: Option<u256>) {{
    match maybe {{
        Some(preimage: u256) => {{
            let hash: u256 = sha2{s}(preimage);
            assert!(jet::eq_256(hash, param::EXPECTED_HASH{s}));
        }},
        None => (),
    }};
}}

// The low bit of the flags byte says whether a fee is paid on completion.
fn pays_fee{s}(flags: u8) -> bool {{
    let low: u8 = jet::and_8(flags, 1);
    jet::eq_8(low, 1)
}}

// Buyer and seller agree: the buyer signs and the preimage is revealed.
fn complete{s}(data: (u256, Signature)) {{
    let (preimage, sig): (u256, Signature) = data;
    check_preimage{s}(Some(preimage));
    checksig{s}(param::BUYER_KEY{s}, sig);
}}

// After the timeout the arbiter alone can refund the buyer.
fn cancel{s}(sig: Signature) {{
    jet::check_lock_height(param::TIMEOUT{s});
    checksig{s}(param::ARBITER_KEY{s}, sig);
}}

// What is left for the seller once the fee is taken.
fn settle{s}(amount: u256) -> u256 {{
    jet::subtract_256(amount, 0x01)
}}

fn main{s}() {{
    match witness::COMPLETE_OR_CANCEL{s} {{
        Left(data: (u256, Signature)) => complete{s}(data),
        Right(sig: Signature) => cancel{s}(sig),
    }};
    let total: u256 = jet::add_256(0x01, sha2{s}(0x02));
    let rest: u256 = settle{s}(total);
}}
"""

# (text before the word on its line, the word, the first line of Tarnu's page). The line is the first one that
# holds the text before the word followed by the word.
_TARGETS = [
    ("fn ", "checksig{s}", "# `checksig{s}` - User-Defined Function"),
    ("    ", "let", "# `let` - Variable Declaration"),
    ("let msg: ", "u256", "# `u256` - 256-bit Unsigned Integer"),
    ("let msg: u256 = ", "jet::sig_all_hash", "# `jet::sig_all_hash()` - Get Signature Hash"),
    ("    ", "jet::bip_0340_verify", "# `jet::bip_0340_verify((pubkey, msg), signature)` - Verify BIP-340 Signature"),
    ("    let ctx: ", "Ctx8", "# `Ctx8` - SHA-256 Hash Context"),
    ("    ", "match", "# `match` - Pattern Matching"),
    ("        ", "Some", "# `Some(value)` - Option Variant"),
    ("            let hash: u256 = ", "sha2{s}", "# `sha2{s}` - User-Defined Function"),
    ("    let low: ", "u8", "# `u8` - 8-bit Unsigned Integer"),
    ("    check_preimage{s}(Some(preimage));\n    ", "checksig{s}", "# `checksig{s}` - User-Defined Function"),
    ("    checksig{s}(", "param::BUYER_KEY{s}", "# `BUYER_KEY{s}` - User-Defined Constant"),
    ("    match ", "witness::COMPLETE_OR_CANCEL{s}", "# `COMPLETE_OR_CANCEL{s}` - User-Defined Constant"),
    ("        ", "Left", "# `Left(value)` - Either Variant"),
    ("        Right(sig: Signature) => ", "cancel{s}", "# `cancel{s}` - User-Defined Function"),
    ("    let total: u256 = ", "jet::add_256", "# `jet::add_256(a, b)` - 256-bit Addition"),
    ("    let rest: u256 = ", "settle{s}", "# `settle{s}` - User-Defined Function"),
]

Target = collections.namedtuple("Target", "line character word title")


def contract(suffix=""):
    return CONTRACT.format(s=suffix)


CONTRACT_LINES = contract().count("\n")


def targets(suffix="", first_line=0):
    """Where to hover in the copy with `suffix` that starts on line `first_line` of its document."""
    text = contract(suffix)
    found = []
    for before, word, title in _TARGETS:
        before, word, title = (part.format(s=suffix) for part in (before, word, title))
        at = text.find(before + word)
        if at < 0:
            raise ValueError(f"hover target {before + word!r} not in the contract")
        at += len(before)
        line_start = text.rfind("\n", 0, at) + 1
        found.append(Target(first_line + text.count("\n", 0, at), at - line_start, word, title))
    return found


def end_target(suffix="", first_line=0):
    """The call of the copy's last function, on its last lines."""
    return targets(suffix, first_line)[-1]


Document = collections.namedtuple("Document", "text last_copy_line last_suffix")


def copies(size):
    """Copies of the contract, numbered from 0, until the text holds at least `size` bytes."""
    parts = []
    length = 0
    n = 0
    while length < size:
        part = contract(f"_{n}")
        parts.append(part)
        length += len(part)
        n += 1
    return Document("".join(parts), (n - 1) * CONTRACT_LINES, f"_{n - 1}")


class Typing:
    """A document into which a user types at the end of one line: `text(n)` after `n` characters."""

    WORDS = " the fee is rounded down to the satoshi"

    def __init__(self, document, line):
        lines = document.split("\n")
        self.line = line
        self.column = len(lines[line])
        self._head = "\n".join(lines[: line + 1])
        self._tail = "\n" + "\n".join(lines[line + 1 :])

    def typed(self, n):
        words = self.WORDS * (n // len(self.WORDS) + 1)
        return words[:n]

    def text(self, n):
        return self._head + self.typed(n) + self._tail
