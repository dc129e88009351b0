// What the reference says about each jet: its signature, its parameters and what it does, gathered from
// the jet's own page where it has one, else from the lists of the general page, else from the completion
// catalogue (which names it without parameters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnu::docs {

struct JetParameter {
  std::string label;          // as the signature writes it: `a`, or a tuple such as `(pubkey, msg)`
  std::string documentation;  // the page's line for it (`(pubkey, msg): (Pubkey, u256)` - ...), or empty
};

struct Jet {
  std::string name;         // without `jet::`: `bip_0340_verify`
  std::string signature;    // `jet::bip_0340_verify((pubkey, msg), signature)`, or just `jet::NAME` when unknown
  std::string description;  // one line: what it does
  bool parameters_known = false;
  std::vector<JetParameter> parameters;
};

// Every jet the reference knows, sorted by name.
const std::vector<Jet>& jets();

// The jet named `name` (without `jet::`), or null.
const Jet* find_jet(std::string_view name);

}  // namespace tarnu::docs
