// The digest tells whether a file still holds what a run wrote: the same
// bytes must give the same digest however they come in pieces, and a small
// change anywhere must give another.
#include "record/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vask {
namespace {

Digest digestInPiecesOf(const std::string& bytes, std::size_t pieceLength) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += pieceLength)
    pieces.push_back(std::string_view(bytes).substr(at, pieceLength));
  return digestOf(pieces);
}

std::string sample(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

TEST(Digest, IsTheSameHoweverTheBytesArePieced) {
  for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 1000u}) {
    const std::string bytes = sample(length);
    const Digest whole = digestInPiecesOf(bytes, bytes.size() + 1);
    EXPECT_EQ(whole.length, length);
    for (std::size_t piece : {1u, 3u, 8u, 31u, 32u, 33u, 100u})
      EXPECT_EQ(digestInPiecesOf(bytes, piece), whole) << length << " bytes in pieces of " << piece;
  }
}

TEST(Digest, ChangesWithAnyByteAndWithTheLength) {
  const std::string bytes = sample(100);
  const Digest original = digestInPiecesOf(bytes, 100);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      EXPECT_NE(digestInPiecesOf(changed, 100).value, original.value) << "byte " << at << ", bit " << bit;
    }
  }
  // Zeros added at the end, where a last block is padded with zeros.
  EXPECT_NE(digestInPiecesOf(bytes + std::string(1, '\0'), 101).value, original.value);
  EXPECT_NE(digestInPiecesOf(std::string(31, '\0'), 31).value, digestInPiecesOf(std::string(32, '\0'), 32).value);
  // Lanes swapped: the same words in another order.
  const std::string a(8, 'a'), b(8, 'b');
  EXPECT_NE(digestInPiecesOf(a + b + a + a, 32).value, digestInPiecesOf(b + a + a + a, 32).value);
}

}  // namespace
}  // namespace vask
