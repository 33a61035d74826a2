#pragma once
// A digest of a file's content, to tell later whether a file still holds what
// a run wrote: 64-bit FNV-1a, computed as the bytes go by, so a content of any
// size is digested in bounded memory.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

struct Digest {
  std::uint64_t value = 14695981039346656037ull;
  std::uint64_t length = 0;

  void add(std::string_view bytes) {
    std::uint64_t hash = value;
    for (char byte : bytes) {
      hash ^= static_cast<unsigned char>(byte);
      hash *= 1099511628211ull;
    }
    value = hash;
    length += bytes.size();
  }
  bool operator==(const Digest&) const = default;
};

Digest digestOf(std::span<const std::string_view> pieces);

// The digest of length bytes of the file from offset; empty when the read
// fails or the file ends sooner.
std::optional<Digest> digestOfFile(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length);

}  // namespace vask
