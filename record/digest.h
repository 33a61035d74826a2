#pragma once
// A digest of a file's content, to tell later whether a file still holds what
// a run wrote. It is computed as the bytes go by, so a content of any size is
// digested in bounded memory, and it takes 32 bytes at a step in four
// independent lanes, so that digesting costs little next to reading: a run
// digests every byte it writes. It tells an accidental change from the
// content written, not a change made on purpose to look the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

struct Digest {
  std::uint64_t value = 0;
  std::uint64_t length = 0;
  bool operator==(const Digest&) const = default;
};

// Bytes go in by add, in any pieces; the same bytes give the same digest
// however they are cut.
class DigestBuilder {
 public:
  void add(std::string_view bytes);
  Digest finish() const;

 private:
  static constexpr std::size_t kStep = 32;
  void step(const unsigned char* block);

  std::uint64_t lanes_[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                             0x85ebca77c2b2ae63ull};
  unsigned char pending_[kStep] = {};
  std::size_t pendingLength_ = 0;
  std::uint64_t length_ = 0;
};

Digest digestOf(std::span<const std::string_view> pieces);

// Adds length bytes of the file from offset to digest; false when the read
// fails or the file ends sooner.
bool addFileTo(DigestBuilder& digest, const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length);

// The digest of length bytes of the file from offset; empty when the read
// fails or the file ends sooner.
std::optional<Digest> digestOfFile(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length);

}  // namespace vask
