/*
 * Feeds pieces, or a file range read in 64 KiB chunks, through Digest::add, so the result equals
 * the digest of the same bytes taken as one piece.
 */
#include "editor/digest.h"

#include <algorithm>
#include <optional>

namespace vask {

Digest digestOf(std::span<const std::string_view> pieces) {
  Digest digest;
  for (std::string_view piece : pieces) digest.add(piece);
  return digest;
}

std::optional<Digest> digestOfFile(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length) {
  constexpr std::size_t kChunk = 1 << 16;
  // Static: one buffer shared by every call.
  static char chunk[kChunk];
  Digest digest;
  while (digest.length < length) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - digest.length));
    std::int64_t got = platform::readFullyAt(file, chunk, want, offset + digest.length);
    // A read that fails or returns nothing means the file ended before length, so the result is
    // none.
    if (got <= 0) return std::nullopt;
    digest.add(std::string_view(chunk, static_cast<std::size_t>(got)));
  }
  return digest;
}

}  // namespace vask
