#include <optional>

#include "dialogue/progress.h"
#include "editor/rewrite_stream.h"
#include "platform/process.h"
#include "platform/unicode.h"

namespace vask {
namespace {

// Between two looks for a stop signal, and at the clock for the progress.
IoOutcome copyRestOfSource(RewriteStream& stream) {
  constexpr std::uint64_t kStep = 16 << 20;
  InputWindow& input = stream.input;
  for (;;) {
    if (platform::stopRequested()) return IoOutcome::Interrupted;
    std::uint64_t copied = 0;
    platform::CopyOutcome status = platform::copyRange(input.source, input.nextOffset, stream.output.destination(),
                                                       stream.output.written(), kStep, copied);
    input.nextOffset += copied;
    stream.output.advance(copied);
    if (stream.request.edits != nullptr && copied > 0) stream.request.edits->kept(copied);
    reportDone(input.nextOffset);
    switch (status) {
      case platform::CopyOutcome::Done:
        break;
      case platform::CopyOutcome::EndOfSource:
        return IoOutcome::Done;
      case platform::CopyOutcome::ReadFailed:
        return IoOutcome::ReadFailed;
      case platform::CopyOutcome::WriteFailed:
        return IoOutcome::WriteFailed;
    }
  }
}

// The line-end style of a file whose first buffer holds no line end is
// looked for ahead, and the first buffer read again.
IoOutcome lookAheadForStyle(RewriteStream& stream) {
  InputWindow& input = stream.input;
  std::optional<LineEndStyle> ahead;
  std::uint64_t readAgainFrom = 0;
  if (stream.encoding != FileEncoding::Utf8) {
    // In UTF-16 the look ahead starts again at the first line, so that it
    // reads whole code units.
    ahead = findLineEndStyle(input.source, kUtf16MarkLength, 0, {input.bytes, input.capacity}, stream.encoding);
    readAgainFrom = kUtf16MarkLength;
  } else {
    // Through the whole file, in few large reads.
    char before = input.end > 0 ? input.bytes[input.end - 1] : 0;
    readAgainFrom = input.nextOffset - (input.end - input.begin);
    ahead = findLineEndStyle(input.source, input.nextOffset, before, {input.bytes, input.capacity});
  }
  if (!ahead) return IoOutcome::ReadFailed;
  stream.style = *ahead;
  stream.styleKnown = true;
  input.begin = input.end = 0;
  input.nextOffset = readAgainFrom;
  return input.refill();
}

}  // namespace

// Whatever follows the final line end is written as a line. Past the first
// buffer the bytes are not looked at, so the kernel copies them.
IoOutcome insertAtBeginning(RewriteStream& stream) {
  InputWindow& input = stream.input;
  if (std::size_t found = findLineFeed(input.window(), input.begin, stream.encoding); found != std::string_view::npos) {
    stream.noteLineEnd(found);
  } else if (!input.atEnd) {
    if (IoOutcome status = lookAheadForStyle(stream); status != IoOutcome::Done) return status;
  }
  stream.putInsertText();
  stream.keep(input.unread());
  input.begin = input.end;
  if (!input.atEnd) {
    if (!stream.output.flush()) return IoOutcome::WriteFailed;
    if (IoOutcome status = copyRestOfSource(stream); status != IoOutcome::Done) return status;
  }
  stream.keepLastPiece({});
  return stream.finish();
}

}  // namespace vask
