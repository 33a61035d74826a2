#include "editor/rewrite_stream.h"

#include <cstring>

#include "dialogue/progress.h"
#include "editor/markers.h"
#include "platform/process.h"

namespace vask {

IoOutcome InputWindow::refill() {
  if (platform::stopRequested()) return IoOutcome::Interrupted;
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
  atEnd = fitsWhole || size < capacity - end;
  end += size;
  nextOffset += size;
  reportDone(nextOffset);
  return IoOutcome::Done;
}

void RewriteStream::noteLineEnd(std::size_t lineFeedAt) {
  if (styleKnown) return;
  styleKnown = true;
  style = isUnit(input.unitBefore(lineFeedAt, unit), '\r', encoding) ? LineEndStyle::CarriageReturnLineFeed
                                                                     : LineEndStyle::LineFeed;
}

IoOutcome RewriteStream::finish() {
  insert(markerIn(encoding));
  return output.flushKeeping() ? IoOutcome::Done : IoOutcome::WriteFailed;
}

}  // namespace vask
