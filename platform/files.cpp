/*
 * Holds the parts of open files shared by both systems. OpenFile closes the native value it holds
 * when it is moved over or destroyed. readFullyAt builds on each system's readAt to fill a buffer.
 * noteStart uses it to take a file's first bytes into an EditTarget. copyRange tries the system's
 * in-kernel copy first and falls back to copying through a buffer.
 */
#include "platform/files.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "platform/raw_files.h"

namespace vask::platform {

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    // The value held before is closed first so it does not leak; the source is then left closed,
    // so its destructor closes nothing.
    if (isOpen()) closeQuietly(native_);
    native_ = other.native_;
    other.native_ = kClosed;
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (isOpen()) closeQuietly(native_);
}

std::int64_t readFullyAt(const OpenFile& file, char* buffer, std::size_t capacity, std::uint64_t offset) {
  std::size_t filled = 0;
  // readAt may return fewer bytes than asked, so it is called again from the new offset. A return
  // of 0 (end of file) gives a short count. Any failure gives -1, even after some bytes were read.
  while (filled < capacity) {
    std::int64_t got = readAt(file, buffer + filled, capacity - filled, offset + filled);
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(filled);
}

// As many bytes as the file's length says it has: one read, with no second
// one to find its end.
void noteStart(EditTarget& target, const OpenFile& file) {
  // For example, a 10-byte file asks for 10 bytes, never more than kStartBytes.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(EditTarget::kStartBytes, target.extent.length));
  std::int64_t got = readFullyAt(file, target.start, wanted, 0);
  target.startLength = got < 0 ? 0 : static_cast<std::size_t>(got);
  if (got < 0) target.startError = lastFailure().reason;
}

namespace {

CopyOutcome copyThroughBuffer(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to,
                              std::uint64_t toOffset, std::uint64_t length, std::uint64_t& copied) {
  constexpr std::size_t kChunk = 1 << 20;
  static char chunk[kChunk];
  while (copied < length) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - copied));
    std::int64_t got = readFullyAt(from, chunk, want, fromOffset + copied);
    if (got < 0) return CopyOutcome::ReadFailed;
    // The source ended before length bytes were copied.
    if (got == 0) return CopyOutcome::EndOfSource;
    std::string_view piece(chunk, static_cast<std::size_t>(got));
    if (!writeAllAt(to, std::span(&piece, 1), toOffset + copied)) return CopyOutcome::WriteFailed;
    copied += static_cast<std::uint64_t>(got);
  }
  return CopyOutcome::Done;
}

}  // namespace

CopyOutcome copyRange(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to, std::uint64_t toOffset,
                      std::uint64_t length, std::uint64_t& copied) {
  copied = 0;
  // When the kernel copy gives up partway, copied keeps its progress, and the buffered copy goes
  // on from there rather than starting again.
  if (std::optional<CopyOutcome> outcome = copyInKernel(from, fromOffset, to, toOffset, length, copied))
    return *outcome;
  // Across file systems, or where the kernel cannot copy in place, copy by
  // hand; a real read or write failure shows there again.
  return copyThroughBuffer(from, fromOffset, to, toOffset, length, copied);
}

}  // namespace vask::platform
