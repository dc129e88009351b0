// The sample contracts of examples/, read for the tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnu::syntax {

inline std::vector<std::string> example_names() {
  return {"escrow", "hash_time_lock", "multisig_2_of_3", "pay_to_public_key"};
}

inline std::string read_example(const std::string& name) {
  std::ifstream file(std::string(TARNU_SOURCE_DIR) + "/examples/" + name + ".simf", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace tarnu::syntax
