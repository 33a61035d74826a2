/*
 * Computes the digest that DigestBuilder builds. add buffers the bytes into 32-byte blocks and
 * passes each whole block to step, which folds four 8-byte words into four lanes. finish pads the
 * last partial block, working on a copy, and mixes the total length and the lanes into one value.
 * digestOf and digestOfFile feed a builder from pieces in memory or from a range of a file.
 */
#include "record/digest.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vask {
namespace {

constexpr std::uint64_t kMultiplier = 0x9fb21c651e98df25ull;

std::uint64_t wordAt(const unsigned char* bytes) {
  // Little-endian on every system, so that a record reads the same anywhere.
  std::uint64_t word = 0;
  // Byte 0 ends up lowest: the bytes 01 02 through 08 give 0x0807060504030201.
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

// Only called with by equal to 31, so neither shift is by 64.
std::uint64_t rotated(std::uint64_t value, int by) { return (value << by) | (value >> (64 - by)); }

// Every bit of the result depends on every bit of value.
std::uint64_t mixed(std::uint64_t value) {
  value ^= value >> 32;
  value *= kMultiplier;
  value ^= value >> 29;
  value *= kMultiplier;
  value ^= value >> 32;
  return value;
}

}  // namespace

// Each lane takes the word at its own 8-byte offset in the block, so the lanes do not depend on
// one another within a step.
void DigestBuilder::step(const unsigned char* block) {
  for (int lane = 0; lane < 4; ++lane)
    lanes_[lane] = rotated((lanes_[lane] ^ wordAt(block + 8 * lane)) * kMultiplier, 31);
}

void DigestBuilder::add(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  length_ += left;
  // First tops up a partly filled pending block. If the new bytes do not fill it, add returns
  // here.
  if (pendingLength_ > 0) {
    std::size_t taken = std::min(left, kStep - pendingLength_);
    std::memcpy(pending_ + pendingLength_, at, taken);
    pendingLength_ += taken;
    at += taken;
    left -= taken;
    if (pendingLength_ < kStep) return;
    step(pending_);
    pendingLength_ = 0;
  }
  // Whole blocks are stepped straight from the input, and a rest shorter than 32 bytes waits for
  // the next add or finish. For example, with 10 bytes pending and 60 added, 22 complete the
  // block, 32 are stepped, and 6 stay pending.
  for (; left >= kStep; at += kStep, left -= kStep) step(at);
  std::memcpy(pending_, at, left);
  pendingLength_ = left;
}

// Works on a copy, so the builder is unchanged and more bytes can still be added after finish.
Digest DigestBuilder::finish() const {
  DigestBuilder last = *this;
  // The last bytes as a block of their own, padded with zeros; the length,
  // mixed in below, tells the padding from bytes that were zero.
  if (last.pendingLength_ > 0) {
    std::memset(last.pending_ + last.pendingLength_, 0, kStep - last.pendingLength_);
    last.step(last.pending_);
  }
  // The total length seeds the value, so contents that differ only by trailing zero bytes give
  // different digests.
  std::uint64_t value = mixed(length_ ^ kMultiplier);
  for (std::uint64_t lane : last.lanes_) value = mixed(value ^ lane);
  return {value, length_};
}

Digest digestOf(std::span<const std::string_view> pieces) {
  DigestBuilder digest;
  for (std::string_view piece : pieces) digest.add(piece);
  return digest.finish();
}

bool addFileTo(DigestBuilder& digest, const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length) {
  constexpr std::size_t kChunk = 1 << 16;
  // Every call reads through this one static 64 KiB buffer rather than the stack.
  static char chunk[kChunk];
  for (std::uint64_t done = 0; done < length;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
    std::int64_t got = platform::readFullyAt(file, chunk, want, offset + done);
    // A read of zero bytes (the file ended) or a failure returns false. Bytes read before that
    // stay added to digest.
    if (got <= 0) return false;
    digest.add(std::string_view(chunk, static_cast<std::size_t>(got)));
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::optional<Digest> digestOfFile(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length) {
  DigestBuilder digest;
  if (!addFileTo(digest, file, offset, length)) return std::nullopt;
  return digest.finish();
}

}  // namespace vask
