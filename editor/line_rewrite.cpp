#include "editor/line_rewrite.h"

#include <algorithm>
#include <cstring>

#include "dialogue/byte_order_mark.h"
#include "editor/gather_writer.h"
#include "editor/markers.h"
#include "platform/process.h"

namespace vask {
namespace {

// The input side: a window [begin, end) of unread bytes in the buffer, refilled
// from the source. A short read means the end of the file.
struct InputWindow {
  const platform::OpenFile& source;
  char* bytes;
  std::size_t capacity;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint64_t nextOffset = 0;
  bool atEnd = false;
  // A file known to fit in the buffer is read once: its size says where it ends.
  bool fitsWhole = false;
  // The byte just before bytes[0] in the file, when it matters for telling a
  // CR LF from a LF; nothing that precedes a carried line start can be a CR.
  char byteBeforeWindow = 0;

  std::string_view unread() const { return {bytes + begin, end - begin}; }

  // Keeps the unread bytes, moved to the front, and reads after them.
  IoOutcome refill() {
    if (platform::stopRequested()) return IoOutcome::Interrupted;
    if (begin == end) {
      byteBeforeWindow = end > 0 ? bytes[end - 1] : byteBeforeWindow;
    } else {
      byteBeforeWindow = 0;
      std::memmove(bytes, bytes + begin, end - begin);
    }
    end -= begin;
    begin = 0;
    std::int64_t got = platform::readFullyAt(source, bytes + end, capacity - end, nextOffset);
    if (got < 0) return IoOutcome::ReadFailed;
    std::size_t size = static_cast<std::size_t>(got);
    atEnd = fitsWhole || size < capacity - end;
    end += size;
    nextOffset += size;
    return IoOutcome::Done;
  }

  char byteBefore(std::size_t at) const { return at > 0 ? bytes[at - 1] : byteBeforeWindow; }
};

bool sameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

class LineRewriter {
 public:
  LineRewriter(const RewriteRequest& request, InputWindow& input, GatherWriter& output)
      : request_(request), input_(input), output_(output) {}

  IoOutcome run() {
    if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
    if (input_.unread().starts_with(kByteOrderMark)) {
      // The mark's own bytes, not the buffer's: the buffer may be read into
      // again before the output is written.
      output_.put(kByteOrderMark);
      input_.begin += kByteOrderMark.size();
    }
    switch (request_.rule) {
      case RewriteRule::InsertAtBeginning:
        return insertAtBeginning();
      case RewriteRule::ReplaceEqualLines:
      case RewriteRule::ReplaceRegion:
        return rewriteEachLine();
    }
    return IoOutcome::Done;  // not reached: every rule is listed above
  }

 private:
  void noteLineEnd(std::size_t lineFeedAt) {
    if (styleKnown_) return;
    styleKnown_ = true;
    style_ = input_.byteBefore(lineFeedAt) == '\r' ? LineEndStyle::CarriageReturnLineFeed : LineEndStyle::LineFeed;
  }

  void putInsertText() { output_.put(request_.insertLines->in(style_)); }

  IoOutcome finish() {
    output_.put(kMarker);
    return output_.flushKeeping() ? IoOutcome::Done : IoOutcome::WriteFailed;
  }

  // The text, then every byte as it was, then the last piece (whatever
  // follows the final line end) written as a line. Past the first buffer the
  // bytes are not looked at, so the kernel copies them.
  IoOutcome insertAtBeginning() {
    std::string_view window = input_.unread();
    if (const void* found = std::memchr(window.data(), '\n', window.size())) {
      noteLineEnd(static_cast<std::size_t>(static_cast<const char*>(found) - input_.bytes));
    } else if (!input_.atEnd) {
      // No line end in the first buffer: look ahead through the whole buffer,
      // in few large reads, then read the first buffer again.
      char before = input_.end > 0 ? input_.bytes[input_.end - 1] : 0;
      const std::uint64_t windowOffset = input_.nextOffset - (input_.end - input_.begin);
      std::optional<LineEndStyle> ahead =
          findLineEndStyle(input_.source, input_.nextOffset, before, {input_.bytes, input_.capacity});
      if (!ahead) return IoOutcome::ReadFailed;
      style_ = *ahead;
      styleKnown_ = true;
      input_.begin = input_.end = 0;
      input_.nextOffset = windowOffset;
      if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
      window = input_.unread();
    }
    putInsertText();
    output_.put(window);
    input_.begin = input_.end;
    if (!input_.atEnd) {
      if (!output_.flush()) return IoOutcome::WriteFailed;
      if (IoOutcome status = copyRestOfSource(); status != IoOutcome::Done) return status;
    }
    output_.put(lineEnd(style_));
    return finish();
  }

  IoOutcome copyRestOfSource() {
    constexpr std::uint64_t kStep = 64 << 20;  // between two looks for a stop signal
    for (;;) {
      if (platform::stopRequested()) return IoOutcome::Interrupted;
      std::uint64_t copied = 0;
      platform::CopyOutcome status = platform::copyRange(input_.source, input_.nextOffset, output_.destination(),
                                                         output_.written(), kStep, copied);
      input_.nextOffset += copied;
      output_.advance(copied);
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

  // The rule for one line; a line that reaches the end of the file without a
  // line end (the last piece) is written as a line, so it gains one.
  void handleLine(std::string_view content, std::string_view whole, bool isLastPiece) {
    auto writeAsLine = [&] {
      if (isLastPiece) {
        output_.put(content);
        output_.put(lineEnd(style_));
      } else {
        output_.put(whole);
      }
    };
    switch (request_.rule) {
      case RewriteRule::InsertAtBeginning:  // never line by line: see insertAtBeginning
        return;
      case RewriteRule::ReplaceEqualLines:
        if (sameBytes(content, request_.replaceFragment)) {
          putInsertText();
        } else {
          writeAsLine();
        }
        return;
      case RewriteRule::ReplaceRegion:
        if (sameBytes(content, request_.fromFragment)) region_ = RegionState::Entered;
        if (sameBytes(content, request_.toFragment)) region_ = RegionState::Outside;
        if (region_ == RegionState::Outside) writeAsLine();
        if (region_ == RegionState::Entered) {
          putInsertText();
          region_ = RegionState::Skipping;
        }
        return;
    }
  }

  // A line too long to equal any fragment is passed through, or dropped inside
  // a region, piece by piece as it streams past.
  bool keepsUnmatchedLine() const {
    switch (request_.rule) {
      case RewriteRule::InsertAtBeginning:  // never line by line: see insertAtBeginning
      case RewriteRule::ReplaceEqualLines:
        return true;
      case RewriteRule::ReplaceRegion:
        return region_ == RegionState::Outside;
    }
    return true;  // not reached: every rule is listed above
  }

  IoOutcome rewriteEachLine() {
    const std::size_t longestCandidate = minimumRewriteBuffer(request_) - 2;
    bool inLongLine = false;
    bool longLineKept = false;
    for (;;) {
      for (;;) {
        std::string_view window = input_.unread();
        const void* found = std::memchr(window.data(), '\n', window.size());
        if (found == nullptr) break;
        std::size_t lineFeedAt = static_cast<std::size_t>(static_cast<const char*>(found) - input_.bytes);
        noteLineEnd(lineFeedAt);
        std::string_view whole(input_.bytes + input_.begin, lineFeedAt + 1 - input_.begin);
        if (inLongLine) {
          if (longLineKept) output_.put(whole);
          inLongLine = false;
        } else {
          std::size_t contentEnd = lineFeedAt;
          if (contentEnd > input_.begin && input_.bytes[contentEnd - 1] == '\r') --contentEnd;
          handleLine(whole.substr(0, contentEnd - input_.begin), whole, false);
        }
        input_.begin = lineFeedAt + 1;
      }

      std::string_view tail = input_.unread();
      if (input_.atEnd) {
        if (!inLongLine) {
          handleLine(tail, tail, true);
        } else if (longLineKept) {
          output_.put(tail);
          output_.put(lineEnd(style_));
        }
        return finish();
      }
      if (!inLongLine && tail.size() > longestCandidate + 1) {
        inLongLine = true;
        longLineKept = keepsUnmatchedLine();
      }
      if (inLongLine) {
        if (longLineKept) output_.put(tail);
        input_.begin = input_.end;
      }
      if (!output_.flush()) return IoOutcome::WriteFailed;
      if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
    }
  }

  const RewriteRequest& request_;
  InputWindow& input_;
  GatherWriter& output_;
  // Until the first line end is seen, the style is CR LF: that of a file
  // without line ends.
  LineEndStyle style_ = LineEndStyle::CarriageReturnLineFeed;
  bool styleKnown_ = false;
  RegionState region_ = RegionState::Outside;
};

}  // namespace

std::size_t minimumRewriteBuffer(const RewriteRequest& request) {
  std::size_t longest = 0;
  switch (request.rule) {
    case RewriteRule::InsertAtBeginning:
      break;
    case RewriteRule::ReplaceEqualLines:
      longest = request.replaceFragment.size();
      break;
    case RewriteRule::ReplaceRegion:
      longest = std::max(request.fromFragment.size(), request.toFragment.size());
      break;
  }
  // A candidate line may carry a CR before its LF, and a byte-order mark must
  // be seen whole at the start.
  return std::max(longest + 2, kByteOrderMark.size());
}

RewriteOutcome rewriteLines(const platform::OpenFile& source, const platform::OpenFile& destination,
                            const RewriteRequest& request, std::span<char> buffer, std::int64_t sourceSize) {
  // Enough for the pieces of a file that fits with a few thousand changed
  // lines; a file with more is written back from the destination instead.
  constexpr std::size_t kPieceCapacity = 4096;
  static std::string_view pieceStore[kPieceCapacity];

  bool fits = sourceSize >= 0 && static_cast<std::uint64_t>(sourceSize) <= buffer.size();
  InputWindow input{source, buffer.data(), fits ? static_cast<std::size_t>(sourceSize) : buffer.size()};
  input.fitsWhole = fits;
  GatherWriter output(destination, pieceStore);
  LineRewriter rewriter(request, input, output);
  IoOutcome outcome = rewriter.run();
  RewriteOutcome result{outcome, output.written(), input.nextOffset, {}};
  std::uint64_t keptBytes = 0;
  for (std::string_view piece : output.kept()) keptBytes += piece.size();
  if (outcome == IoOutcome::Done && keptBytes == result.length) result.newContent = output.kept();
  return result;
}

}  // namespace vask
