#include "editor/write_over.h"

#include <algorithm>

#include "editor/copy_showing_progress.h"

namespace vask {
namespace {

// The cut of a file that shrank. Another program that takes no lock (a
// logger, a shell's >>) may have appended while the new content was written,
// which takes a while for a large file: its bytes lie after the old end, and
// a cut to the new length would throw them away. So the length is looked at
// again just before the cut, and what came meanwhile is moved to follow the
// new content and kept; looked at once more after each move, since the other
// program may still be appending.
bool cutKeepingWhatCameMeanwhile(const platform::OpenFile& target, std::uint64_t oldLength, std::uint64_t newLength) {
  std::uint64_t cameFrom = oldLength;  // where the bytes not yet moved begin
  std::uint64_t keptTo = newLength;    // where the content to keep ends
  for (;;) {
    std::int64_t length = platform::sizeOf(target);
    if (length < 0) return false;
    const std::uint64_t end = static_cast<std::uint64_t>(length);
    if (end <= cameFrom) break;
    std::uint64_t copied = 0;
    if (platform::copyRange(target, cameFrom, target, keptTo, end - cameFrom, copied) != platform::CopyOutcome::Done)
      return false;
    keptTo += end - cameFrom;
    cameFrom = end;
  }
  return platform::truncateTo(target, keptTo);
}

// writeRange(begin, end) writes bytes [begin, end) of the new content at the
// same offsets of the target. tailFirst: a file that grows gets its part
// beyond the old end first even when it fits in the room the file has, since
// writing it takes a while: what another program appends meanwhile then lands
// after the new end, instead of at the old one, where the rest of the new
// content would be written over it.
template <typename WriteRange>
WriteOverOutcome writeOver(const platform::OpenFile& target, platform::FileExtent old, std::uint64_t newLength,
                           bool tailFirst, WriteRange writeRange) {
  const std::uint64_t oldLength = old.length;
  const bool beyondFirst = newLength > oldLength && (newLength > old.room || tailFirst);
  if (beyondFirst && !writeRange(oldLength, newLength)) {
    platform::truncateTo(target, oldLength);
    return WriteOverOutcome::FailedUntouched;
  }
  if (!writeRange(0, beyondFirst ? oldLength : newLength)) return WriteOverOutcome::FailedTouched;
  if (newLength < oldLength && !cutKeepingWhatCameMeanwhile(target, oldLength, newLength))
    return WriteOverOutcome::FailedTouched;
  return WriteOverOutcome::Done;
}

}  // namespace

WriteOverOutcome writeOverFromFile(const platform::OpenFile& target, platform::FileExtent old,
                                   const platform::OpenFile& source, std::uint64_t length, std::uint64_t sourceAt) {
  std::uint64_t written = 0;
  // Larger than the buffer: its copy takes a while.
  return writeOver(target, old, length, true, [&](std::uint64_t begin, std::uint64_t end) {
    return copyShowingProgress(source, sourceAt + begin, target, begin, end - begin, written);
  });
}

WriteOverOutcome writeOverFromPieces(const platform::OpenFile& target, platform::FileExtent old,
                                     std::span<const std::string_view> pieces) {
  std::uint64_t newLength = 0;
  for (std::string_view piece : pieces) newLength += piece.size();

  // From memory, at most the buffer's size: written in one go when it fits.
  return writeOver(target, old, newLength, false, [&](std::uint64_t begin, std::uint64_t end) {
    // The bytes of the pieces from begin to end, as pieces, a batch at a time.
    constexpr std::size_t kBatch = 1024;
    std::string_view slice[kBatch];
    std::size_t count = 0;
    std::uint64_t sliceStart = begin;
    std::uint64_t sliceLength = 0;
    std::uint64_t at = 0;
    for (std::string_view piece : pieces) {
      std::uint64_t from = std::max(begin, at), to = std::min(end, at + piece.size());
      at += piece.size();
      if (from >= to) continue;
      if (count == kBatch) {
        if (!platform::writeAllAt(target, std::span(slice, count), sliceStart)) return false;
        sliceStart += sliceLength;
        sliceLength = 0;
        count = 0;
      }
      slice[count++] =
          piece.substr(static_cast<std::size_t>(from - (at - piece.size())), static_cast<std::size_t>(to - from));
      sliceLength += to - from;
    }
    return platform::writeAllAt(target, std::span(slice, count), sliceStart);
  });
}

}  // namespace vask
