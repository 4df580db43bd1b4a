// The system's SHA-256 (libcrypto on Linux, CNG under Windows) against the standard's vectors,
// whole and fed in pieces.

#include <gtest/gtest.h>

#include <string>

#include "record/Sha256.h"

namespace {

TEST(Sha256Test, StandardVectorsWholeAndInPieces) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // The size, not the message, goes into a failure, since one message is a million characters
    // long.
    EXPECT_EQ(sha256Hex(std::string_view(c.message)), c.digest) << c.message.size();
    Sha256 pieces;
    // Piece sizes run 1, 14, 27, …, 92, 105, 21, …, so pieces fall below, across and above the
    // 64-byte block. `substr` clamps the last piece, and an empty message feeds nothing before
    // `finish`.
    for (std::size_t offset = 0, piece = 1; offset < c.message.size(); offset += piece, piece = piece % 97 + 13)
      pieces.update(std::string_view(c.message).substr(offset, piece));
    EXPECT_EQ(digestHex(pieces.finish()), c.digest) << c.message.size();
  }
}

}  // namespace
