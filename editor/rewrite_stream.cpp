/*
 * Refills the input window of a rewrite, settles the line-end style at the first line feed, checks
 * whether the source already ends with the marker line, and closes the output with the marker.
 * refill saves the two bytes just before the window so that noteLineEnd can look back across a
 * refill. lookForMarkerAtEnd sets markerThere, which keepLastPiece reads to set markerKept, which
 * finish reads.
 */
#include "editor/rewrite_stream.h"

#include <cstring>

#include "dialogue/progress.h"
#include "editor/markers.h"
#include "platform/process.h"

namespace vask {

IoOutcome InputWindow::refill() {
  if (platform::stopRequested()) return IoOutcome::Interrupted;
  // Consumed bytes fall out of the buffer, so the last two are saved: with begin 5, bytes[3] and
  // bytes[4] are saved; with begin 1, the older saved byte shifts down and bytes[0] follows it;
  // with begin 0, the saved pair stays as it was.
  if (begin >= 2) {
    beforeWindow[0] = bytes[begin - 2];
    beforeWindow[1] = bytes[begin - 1];
  } else if (begin == 1) {
    beforeWindow[0] = beforeWindow[1];
    beforeWindow[1] = bytes[0];
  }
  if (begin != end) std::memmove(bytes, bytes + begin, end - begin);
  end -= begin;
  begin = 0;
  std::int64_t got = platform::readFullyAt(source, bytes + end, capacity - end, nextOffset);
  if (got < 0) return IoOutcome::ReadFailed;
  std::size_t size = static_cast<std::size_t>(got);
  // A read shorter than the free room means the source has ended; a source known to fit whole is
  // at its end after this one read.
  atEnd = fitsWhole || size < capacity - end;
  end += size;
  nextOffset += size;
  reportDone(nextOffset);
  return IoOutcome::Done;
}

void RewriteStream::noteLineEnd(std::size_t lineFeedAt) {
  if (styleKnown) return;
  styleKnown = true;
  // Only the first line feed decides the style. A CR code unit just before it, even one from
  // before the window, makes the style CR LF.
  style = isUnit(input.unitBefore(lineFeedAt, unit), '\r', encoding) ? LineEndStyle::CarriageReturnLineFeed
                                                                     : LineEndStyle::LineFeed;
}

IoOutcome RewriteStream::lookForMarkerAtEnd(std::int64_t sourceSize) {
  const std::string_view marker = markerIn(encoding);
  const std::string_view lineFeed = lineEnd(LineEndStyle::LineFeed, encoding);
  auto isMarkerLine = [&](std::string_view end) {
    return end.size() == lineFeed.size() + marker.size() && end.starts_with(lineFeed) && end.ends_with(marker);
  };
  if (input.fitsWhole) {
    // After a byte-order mark, which the rewrite has passed.
    const std::string_view content = input.unread();
    // A source that is only the marker also counts, as well as one ending in a line feed followed
    // by the marker.
    markerThere = content == marker || (content.size() >= lineFeed.size() + marker.size() &&
                                        isMarkerLine(content.substr(content.size() - lineFeed.size() - marker.size())));
    return IoOutcome::Done;
  }
  // Room for a line feed and the marker even when each character takes two bytes.
  char end[2 * kAppendMarker.size() + 2];
  const std::size_t wanted = lineFeed.size() + marker.size();
  // A source shorter than a line feed plus the marker cannot end with that line, so markerThere
  // stays false.
  if (sourceSize < static_cast<std::int64_t>(wanted)) return IoOutcome::Done;
  const std::int64_t got =
      platform::readFullyAt(input.source, end, wanted, static_cast<std::uint64_t>(sourceSize) - wanted);
  if (got < 0) return IoOutcome::ReadFailed;
  markerThere = isMarkerLine({end, static_cast<std::size_t>(got)});
  return IoOutcome::Done;
}

IoOutcome RewriteStream::finish() {
  // A marker kept as the source's last line is not added a second time.
  if (!markerKept) insert(markerIn(encoding));
  return output.flushKeeping() ? IoOutcome::Done : IoOutcome::WriteFailed;
}

}  // namespace vask
