// The bytes of the wire as an editor writes and reads them: frames around message bodies, frames cut back
// out of what the server wrote, and JSON string literals with only the escapes JSON requires.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnu::kit {

// The bytes of a frame around `body`: the one Content-Length header the server writes, an empty line, the body.
std::string frame(std::string_view body);

// Cuts the frames that the server writes out of a growing output, one whole frame at a time.
class FrameCutter {
 public:
  // Appends `bytes` and returns the bodies of the frames they complete.
  std::vector<std::string> feed(std::string_view bytes);
  // The bytes after the last whole frame.
  std::string_view partial() const { return pending_; }
  // Set once the output held something other than "Content-Length: <digits>\r\n\r\n" where a frame
  // begins; nothing is cut after that.
  bool malformed() const { return malformed_; }

 private:
  std::string pending_;
  bool malformed_ = false;
};

// `text` as a JSON string literal, quotes included: `"` and `\` escaped, the control characters as \b \t \n
// \f \r or \u00xx, everything else as it stands.
// Written apart from the server's own writer on purpose: the cases that name a page through it check that
// writer, so they must not share its mistakes.
std::string json_string(std::string_view text);

}  // namespace tarnu::kit
