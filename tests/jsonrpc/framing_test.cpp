// Cutting a byte stream into bodies, however the bytes arrive.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jsonrpc/framing.h"

namespace tarnu::jsonrpc {
namespace {

// What one run of the reader yields: the bodies in order, and whether it stopped on a malformed
// header.
struct Outcome {
  std::vector<std::string> bodies;
  bool malformed = false;
};

// Feeds `input` in pieces of `piece` bytes and collects what comes out.
Outcome feed(const std::string& input, std::size_t piece) {
  // Bodies are drained first; more input is written into the space the reader offers only when it
  // asks for more. The loop stops on malformed input or once all input has been given.
  FrameReader frames;
  Outcome outcome;
  std::size_t offset = 0;
  for (;;) {
    std::string_view body;
    auto status = frames.next(body);
    if (status == FrameReader::Status::body) {
      outcome.bodies.emplace_back(body);
      continue;
    }
    if (status == FrameReader::Status::malformed) {
      outcome.malformed = true;
      return outcome;
    }
    // All input has been given and the reader needs more, so nothing else can come out.
    if (offset == input.size()) return outcome;
    auto space = frames.prepare();
    // Each write is bounded by the piece size, the offered space and what input is left. A piece
    // of 1 pushes every header and body across many writes.
    std::size_t count = std::min({piece, space.size(), input.size() - offset});
    std::copy_n(input.data() + offset, count, space.data());
    frames.commit(count);
    offset += count;
  }
}

TEST(FrameReader, SameFramesWhateverTheReadSizes) {
  std::string big(100000, 'x');
  // This covers a zero-length body, headers ended by a bare "\n" with an extra field after
  // Content-Length, a Content-Type with charset=utf8 before it, and each body followed directly by
  // the next header.
  std::string input = "Content-Length: 2\r\n\r\n{}Content-Length: 0\r\n\r\nContent-Length: 100000\nX: y\n\n" + big +
                      "Content-Type: a;charset=utf8\r\nContent-Length: 1\r\n\r\n7";
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{8192}, input.size()}) {
    auto outcome = feed(input, piece);
    EXPECT_FALSE(outcome.malformed) << piece;
    EXPECT_EQ(outcome.bodies, (std::vector<std::string>{"{}", "", big, "7"})) << piece;
  }
}

// A length of about 10^18 is announced with only three body bytes present. The reader waits for
// more without reserving room for the whole body.
TEST(FrameReader, AnnouncedLengthDoesNotSizeTheBuffer) {
  FrameReader frames;
  std::string header = "Content-Length: 1000000000000000000\r\n\r\nabc";
  auto space = frames.prepare();
  std::copy(header.begin(), header.end(), space.begin());
  frames.commit(header.size());
  std::string_view body;
  EXPECT_EQ(frames.next(body), FrameReader::Status::need_more);
  EXPECT_LE(frames.prepare().size(), 64u * 1024);  // room for the next read only
  // The three bytes already read are still held as a partial message.
  EXPECT_TRUE(frames.has_partial());
}

TEST(FrameReader, GivesBackWhatALargeMessageGrewOnceItIsRead) {
  FrameReader frames;
  const std::string body(5 * 1024 * 1024, 'x');
  // Arrives with the end of the large one, longer than a buffer of the usual size.
  const std::string next = "Content-Length: 20000\r\n\r\n" + std::string(20000, 'y');
  const std::string input = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + next;
  std::string_view got;
  // All input is written before any body is taken, so the reader must grow to hold the 5 MiB body
  // together with the message after it.
  for (std::size_t at = 0; at < input.size();) {
    auto space = frames.prepare();
    const std::size_t count = std::min(space.size(), input.size() - at);
    std::copy_n(input.data() + at, count, space.begin());
    frames.commit(count);
    at += count;
  }
  ASSERT_EQ(frames.next(got), FrameReader::Status::body);
  EXPECT_EQ(got.size(), body.size());
  // Shedding after the large body returns the offered space to 64 KiB or less. The 20000-byte
  // message already read stays whole, as the next lines check.
  frames.shed();
  EXPECT_LE(frames.prepare().size(), 64u * 1024);
  ASSERT_EQ(frames.next(got), FrameReader::Status::body);
  EXPECT_EQ(got, std::string(20000, 'y'));
}

TEST(FrameReader, RejectsMalformedHeaders) {
  // Rejected: a lowercase name, a space before the colon, a negative, empty, doubled or
  // overflowing length, a charset other than UTF-8, a byte 0xff in the charset, two fields ahead
  // of Content-Length, and a header section with no fields.
  for (const char* input : {
           "content-length: 2\r\n\r\n{}",
           "Content-Length : 2\r\n\r\n{}",
           "Content-Length: -2\r\n\r\n{}",
           "Content-Length: \r\n\r\n",
           "Content-Length: 2 2\r\n\r\n{}",
           "Content-Length: 99999999999999999999\r\n\r\n",
           "Content-Length: 2\r\nContent-Type: text/plain; charset=latin1\r\n\r\n{}",
           "Content-Length: 2\r\nContent-Type: text/plain; charset=utf-8\xff\r\n\r\n{}",
           "A: 1\r\nB: 2\r\nContent-Length: 2\r\n\r\n{}",
           "\r\n",
       }) {
    // With pieces of 4096 bytes each input arrives in one write.
    EXPECT_TRUE(feed(input, 4096).malformed) << input;
  }
}

TEST(FrameReader, AnOverlongHeaderSectionIsMalformedWhateverTheReadSizes) {
  EXPECT_TRUE(feed(std::string(100000, 'a'), 4096).malformed);  // never ends: not buffered for ever
  std::string long_field = "X-Note: " + std::string(70000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}";
  // A single 70000-byte field makes the header section overlong, whether it comes a byte at a time
  // or all at once.
  for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, long_field.size()})
    EXPECT_TRUE(feed(long_field, piece).malformed) << piece;
}

}  // namespace
}  // namespace tarnu::jsonrpc
