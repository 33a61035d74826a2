#include "editor/line_rewrite.h"

#include <algorithm>
#include <cstring>

#include "dialogue/progress.h"
#include "editor/gather_writer.h"
#include "editor/markers.h"
#include "platform/process.h"
#include "platform/unicode.h"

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
  // The two bytes just before bytes[0] in the file, for telling a CR LF from
  // a LF (a CR code unit, in UTF-16) at the window's start.
  char beforeWindow[2] = {};

  std::string_view unread() const { return {bytes + begin, end - begin}; }
  std::string_view window() const { return {bytes, end}; }

  // Keeps the unread bytes, moved to the front, and reads after them.
  IoOutcome refill() {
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

  // The code unit before the one at at, which starts a unit.
  const char* unitBefore(std::size_t at, std::size_t unit) const {
    return at >= unit ? bytes + at - unit : beforeWindow + 2 - unit;
  }
};

bool sameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// A fragment as the file holds it; none when no line of the file can equal it.
using Fragment = std::optional<std::string_view>;

bool equals(std::string_view line, const Fragment& fragment) { return fragment && sameBytes(line, *fragment); }

Fragment asFragment(const std::optional<std::string>& text) { return text ? Fragment(*text) : Fragment(); }

std::size_t longestFragment(const RewriteRequest& request) {
  switch (request.rule) {
    case RewriteRule::InsertAtBeginning:
      return 0;
    case RewriteRule::ReplaceEqualLines:
      return request.replaceFragment.size();
    case RewriteRule::ReplaceRegion:
      return std::max(request.fromFragment.size(), request.toFragment.size());
  }
  return 0;  // not reached: every rule is listed above
}

class LineRewriter {
 public:
  LineRewriter(const RewriteRequest& request, InputWindow& input, GatherWriter& output)
      : request_(request), input_(input), output_(output) {}

  IoOutcome run() {
    if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
    replace_ = request_.replaceFragment;
    from_ = request_.fromFragment;
    to_ = request_.toFragment;
    if (input_.unread().starts_with(kByteOrderMark)) {
      // The mark's own bytes, not the buffer's: the buffer may be read into
      // again before the output is written.
      keep(kByteOrderMark);
      input_.begin += kByteOrderMark.size();
    } else if (FileEncoding encoding = encodingOf(input_.unread());
               encoding != FileEncoding::Utf8 && request_.utf16Fragments != nullptr) {
      encoding_ = encoding;
      unit_ = unitSize(encoding);
      keep(utf16MarkOf(orderOf(encoding)));
      input_.begin += kUtf16MarkLength;
      const Utf16Fragments& fragments = request_.utf16Fragments[encoding == FileEncoding::Utf16BigEndian];
      replace_ = asFragment(fragments.replace);
      from_ = asFragment(fragments.from);
      to_ = asFragment(fragments.to);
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
    style_ = isUnit(input_.unitBefore(lineFeedAt, unit_), '\r', encoding_) ? LineEndStyle::CarriageReturnLineFeed
                                                                           : LineEndStyle::LineFeed;
  }

  // Every byte of output goes through one of these three, and every byte of
  // input left out through drop, so that the edit log sees each change.
  void keep(std::string_view oldBytes) {
    output_.put(oldBytes);
    if (request_.edits != nullptr) request_.edits->kept(oldBytes.size());
  }
  void insert(std::string_view newBytes) {
    output_.put(newBytes);
    if (request_.edits != nullptr && !newBytes.empty()) request_.edits->inserted(newBytes);
  }
  void drop(std::string_view oldBytes) {
    if (request_.edits != nullptr && !oldBytes.empty()) request_.edits->removed(oldBytes);
  }

  void putInsertText() { insert(request_.insertLines->in(style_, encoding_)); }
  void putLineEnd() { insert(lineEnd(style_, encoding_)); }

  IoOutcome finish() {
    insert(markerIn(encoding_));
    return output_.flushKeeping() ? IoOutcome::Done : IoOutcome::WriteFailed;
  }

  // The text, then every byte as it was, then the last piece (whatever
  // follows the final line end) written as a line. Past the first buffer the
  // bytes are not looked at, so the kernel copies them.
  IoOutcome insertAtBeginning() {
    std::string_view window = input_.unread();
    if (std::size_t found = findLineFeed(input_.window(), input_.begin, encoding_); found != std::string_view::npos) {
      noteLineEnd(found);
    } else if (!input_.atEnd && encoding_ != FileEncoding::Utf8) {
      // In UTF-16 the look ahead starts again at the first line, so that it
      // reads whole code units.
      std::optional<LineEndStyle> ahead =
          findLineEndStyle(input_.source, kUtf16MarkLength, 0, {input_.bytes, input_.capacity}, encoding_);
      if (!ahead) return IoOutcome::ReadFailed;
      style_ = *ahead;
      styleKnown_ = true;
      input_.begin = input_.end = 0;
      input_.nextOffset = kUtf16MarkLength;
      if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
      window = input_.unread();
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
    keep(window);
    input_.begin = input_.end;
    if (!input_.atEnd) {
      if (!output_.flush()) return IoOutcome::WriteFailed;
      if (IoOutcome status = copyRestOfSource(); status != IoOutcome::Done) return status;
    }
    putLineEnd();
    return finish();
  }

  IoOutcome copyRestOfSource() {
    // Between two looks for a stop signal, and at the clock for the progress.
    constexpr std::uint64_t kStep = 16 << 20;
    for (;;) {
      if (platform::stopRequested()) return IoOutcome::Interrupted;
      std::uint64_t copied = 0;
      platform::CopyOutcome status = platform::copyRange(input_.source, input_.nextOffset, output_.destination(),
                                                         output_.written(), kStep, copied);
      input_.nextOffset += copied;
      output_.advance(copied);
      if (request_.edits != nullptr && copied > 0) request_.edits->kept(copied);
      reportDone(input_.nextOffset);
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
        keep(content);
        putLineEnd();
      } else {
        keep(whole);
      }
    };
    switch (request_.rule) {
      case RewriteRule::InsertAtBeginning:  // never line by line: see insertAtBeginning
        return;
      case RewriteRule::ReplaceEqualLines:
        if (equals(content, replace_)) {
          drop(whole);
          putInsertText();
        } else {
          writeAsLine();
        }
        return;
      case RewriteRule::ReplaceRegion:
        if (equals(content, from_)) region_ = RegionState::Entered;
        if (equals(content, to_)) region_ = RegionState::Outside;
        if (region_ == RegionState::Outside) {
          writeAsLine();
        } else {
          drop(whole);
        }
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

  // The longest line that may still equal a fragment, without its line end,
  // in the file's bytes; and how many bytes of a line end may follow it before
  // the line feed is seen whole (a CR, and in UTF-16 half the line feed).
  std::size_t longestCandidate() const {
    if (encoding_ == FileEncoding::Utf8) return std::max(longestFragment(request_) + 2, kByteOrderMark.size()) - 2;
    auto size = [](const Fragment& fragment) { return fragment ? fragment->size() : 0; };
    switch (request_.rule) {
      case RewriteRule::InsertAtBeginning:
        return 0;
      case RewriteRule::ReplaceEqualLines:
        return size(replace_);
      case RewriteRule::ReplaceRegion:
        return std::max(size(from_), size(to_));
    }
    return 0;  // not reached: every rule is listed above
  }

  IoOutcome rewriteEachLine() {
    const std::size_t candidate = longestCandidate() + (unit_ == 1 ? 1 : 3);
    bool inLongLine = false;
    bool longLineKept = false;
    for (;;) {
      for (;;) {
        std::size_t lineFeedAt = findLineFeed(input_.window(), input_.begin, encoding_);
        if (lineFeedAt == std::string_view::npos) break;
        noteLineEnd(lineFeedAt);
        std::string_view whole(input_.bytes + input_.begin, lineFeedAt + unit_ - input_.begin);
        if (inLongLine) {
          if (longLineKept) {
            keep(whole);
          } else {
            drop(whole);
          }
          inLongLine = false;
        } else {
          std::size_t contentEnd = lineFeedAt;
          if (contentEnd >= input_.begin + unit_ && isUnit(input_.bytes + contentEnd - unit_, '\r', encoding_))
            contentEnd -= unit_;
          handleLine(whole.substr(0, contentEnd - input_.begin), whole, false);
        }
        input_.begin = lineFeedAt + unit_;
      }

      std::string_view tail = input_.unread();
      if (input_.atEnd) {
        if (!inLongLine) {
          handleLine(tail, tail, true);
        } else if (longLineKept) {
          keep(tail);
          putLineEnd();
        } else {
          drop(tail);
        }
        return finish();
      }
      if (!inLongLine && tail.size() > candidate) {
        inLongLine = true;
        longLineKept = keepsUnmatchedLine();
      }
      if (inLongLine) {
        // Whole code units only: half of one stays for the next read.
        std::size_t passed = tail.size() - tail.size() % unit_;
        if (longLineKept) {
          keep(tail.substr(0, passed));
        } else {
          drop(tail.substr(0, passed));
        }
        input_.begin += passed;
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
  FileEncoding encoding_ = FileEncoding::Utf8;
  std::size_t unit_ = 1;
  Fragment replace_, from_, to_;
};

}  // namespace

std::size_t minimumRewriteBuffer(const RewriteRequest& request) {
  std::size_t longest = longestFragment(request);
  // A candidate line may carry a CR before its LF, and a byte-order mark must
  // be seen whole at the start. In UTF-16 a fragment takes at most twice its
  // UTF-8 bytes, its CR and LF two bytes each, and a half code unit may wait.
  return std::max({longest + 2, kByteOrderMark.size(), 2 * longest + 5});
}

Utf16Fragments utf16FragmentsOf(std::string_view replace, std::string_view from, std::string_view to,
                                Utf16Order order) {
  return {utf16Of(replace, order, Invalid::NoResult), utf16Of(from, order, Invalid::NoResult),
          utf16Of(to, order, Invalid::NoResult)};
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
  if (outcome == IoOutcome::Done && output.written() == 0) {
    result.newContent = output.kept();
    for (std::string_view piece : result.newContent) result.length += piece.size();
  }
  return result;
}

}  // namespace vask
