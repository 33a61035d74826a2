#include "editor/line_rewrite.h"

#include <algorithm>
#include <cstring>

#include "editor/rewrite_stream.h"
#include "platform/unicode.h"

namespace vask {
namespace {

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

// The two rules that look at every line; inserting at the beginning looks at
// the first line only (prepend_rewrite.cpp).
enum class LineRule { ReplaceEqualLines, ReplaceRegion };

class LineRewriter {
 public:
  LineRewriter(RewriteStream& stream, LineRule rule, const Fragment& replace, const Fragment& from, const Fragment& to)
      : stream_(stream),
        input_(stream.input),
        rule_(rule),
        replace_(replace),
        from_(from),
        to_(to),
        near_(stream.encoding == FileEncoding::Utf8 && stream.request.nearMatch != nullptr &&
                      stream.request.nearMatch->active()
                  ? stream.request.nearMatch
                  : nullptr) {}

  IoOutcome run();

 private:
  // The rule for one line; a line that reaches the end of the file without a
  // line end (the last piece) is written as a line, so it gains one.
  void handleLine(std::string_view content, std::string_view whole, bool isLastPiece) {
    auto writeAsLine = [&] {
      if (isLastPiece) {
        stream_.keepLastPiece(content);
      } else {
        stream_.keep(whole);
      }
    };
    if (near_ != nullptr && !whole.empty()) {
      near_->feed(content);
      endLineForNear();
    }
    switch (rule_) {
      case LineRule::ReplaceEqualLines:
        if (equals(content, replace_)) {
          stream_.drop(whole);
          stream_.putInsertText();
        } else {
          writeAsLine();
        }
        return;
      case LineRule::ReplaceRegion:
        if (equals(content, from_)) region_ = RegionState::Entered;
        if (equals(content, to_)) region_ = RegionState::Outside;
        if (region_ == RegionState::Outside) {
          writeAsLine();
        } else {
          stream_.drop(whole);
          if (region_ == RegionState::Skipping && !whole.empty()) ++linesInRegion_;
        }
        if (region_ == RegionState::Entered) {
          stream_.putInsertText();
          region_ = RegionState::Skipping;
          linesInRegion_ = 0;
        }
        return;
    }
  }

  // A line too long to be a candidate, as it streams past.
  void passLongLine(std::string_view bytes, bool kept) {
    if (near_ != nullptr) near_->feed(bytes);
    if (kept) {
      stream_.keep(bytes);
    } else {
      stream_.drop(bytes);
    }
  }
  void endLongLine(bool kept) {
    if (near_ != nullptr) endLineForNear();
    if (!kept && region_ == RegionState::Skipping) ++linesInRegion_;
  }

  void endLineForNear() {
    ++lineNumber_;
    if (near_->endLine()) stream_.findings.nearLines.note(lineNumber_);
  }

  // A line too long to equal any fragment is passed through, or dropped inside
  // a region, piece by piece as it streams past.
  bool keepsUnmatchedLine() const {
    switch (rule_) {
      case LineRule::ReplaceEqualLines:
        return true;
      case LineRule::ReplaceRegion:
        return region_ == RegionState::Outside;
    }
    return true;  // not reached: every rule is listed above
  }

  // The longest line that may still equal a fragment, without its line end,
  // in the file's bytes; and how many bytes of a line end may follow it before
  // the line feed is seen whole (a CR, and in UTF-16 half the line feed).
  std::size_t longestCandidate() const {
    if (stream_.encoding == FileEncoding::Utf8)
      return std::max(longestFragment(stream_.request) + 2, kByteOrderMark.size()) - 2;
    auto size = [](const Fragment& fragment) { return fragment ? fragment->size() : 0; };
    switch (rule_) {
      case LineRule::ReplaceEqualLines:
        return size(replace_);
      case LineRule::ReplaceRegion:
        return std::max(size(from_), size(to_));
    }
    return 0;  // not reached: every rule is listed above
  }

  RewriteStream& stream_;
  InputWindow& input_;
  LineRule rule_;
  RegionState region_ = RegionState::Outside;
  Fragment replace_, from_, to_;
  NearMatch* near_;
  // Counted only for the near lines' numbers.
  std::uint64_t lineNumber_ = 0;
  std::uint64_t linesInRegion_ = 0;  // after the last "from" line
};

IoOutcome LineRewriter::run() {
  const std::size_t candidate = longestCandidate() + (stream_.unit == 1 ? 1 : 3);
  bool inLongLine = false;
  bool longLineKept = false;
  for (;;) {
    for (;;) {
      std::size_t lineFeedAt = findLineFeed(input_.window(), input_.begin, stream_.encoding);
      if (lineFeedAt == std::string_view::npos) break;
      stream_.noteLineEnd(lineFeedAt);
      std::string_view whole(input_.bytes + input_.begin, lineFeedAt + stream_.unit - input_.begin);
      if (inLongLine) {
        passLongLine(whole, longLineKept);
        endLongLine(longLineKept);
        inLongLine = false;
      } else {
        std::size_t contentEnd = lineFeedAt;
        if (contentEnd >= input_.begin + stream_.unit &&
            isUnit(input_.bytes + contentEnd - stream_.unit, '\r', stream_.encoding))
          contentEnd -= stream_.unit;
        handleLine(whole.substr(0, contentEnd - input_.begin), whole, false);
      }
      input_.begin = lineFeedAt + stream_.unit;
    }

    std::string_view tail = input_.unread();
    if (input_.atEnd) {
      if (!inLongLine) {
        handleLine(tail, tail, true);
      } else {
        passLongLine(tail, longLineKept);
        if (longLineKept) stream_.keepLastPiece({});
        endLongLine(longLineKept);
      }
      if (rule_ == LineRule::ReplaceRegion && region_ != RegionState::Outside)
        stream_.findings.linesToEnd = linesInRegion_;
      return stream_.finish();
    }
    if (!inLongLine && tail.size() > candidate) {
      inLongLine = true;
      longLineKept = keepsUnmatchedLine();
    }
    if (inLongLine) {
      // Whole code units only: half of one stays for the next read.
      std::size_t passed = tail.size() - tail.size() % stream_.unit;
      passLongLine(tail.substr(0, passed), longLineKept);
      input_.begin += passed;
    }
    if (!stream_.output.flush()) return IoOutcome::WriteFailed;
    if (IoOutcome status = input_.refill(); status != IoOutcome::Done) return status;
  }
}

// The start of the file, the same for every rule: a UTF-8 byte-order mark is
// kept as it is; a UTF-16 one is kept, and the file's lines are then compared
// with the fragments in its byte order.
IoOutcome rewriteStream(RewriteStream& stream, std::int64_t sourceSize) {
  const RewriteRequest& request = stream.request;
  InputWindow& input = stream.input;
  if (IoOutcome status = input.refill(); status != IoOutcome::Done) return status;
  Fragment replace = request.replaceFragment, from = request.fromFragment, to = request.toFragment;
  if (input.unread().starts_with(kByteOrderMark)) {
    // The mark's own bytes, not the buffer's: the buffer may be read into
    // again before the output is written.
    stream.keep(kByteOrderMark);
    input.begin += kByteOrderMark.size();
  } else if (FileEncoding encoding = encodingOf(input.unread());
             encoding != FileEncoding::Utf8 && request.utf16Fragments != nullptr) {
    stream.encoding = encoding;
    stream.unit = unitSize(encoding);
    stream.keep(utf16MarkOf(orderOf(encoding)));
    input.begin += kUtf16MarkLength;
    const Utf16Fragments& fragments = request.utf16Fragments[encoding == FileEncoding::Utf16BigEndian];
    replace = asFragment(fragments.replace);
    from = asFragment(fragments.from);
    to = asFragment(fragments.to);
  }
  if (request.noSecondMarker)
    if (IoOutcome status = stream.lookForMarkerAtEnd(sourceSize); status != IoOutcome::Done) return status;
  switch (request.rule) {
    case RewriteRule::InsertAtBeginning:
      return insertAtBeginning(stream);
    case RewriteRule::ReplaceEqualLines:
      return LineRewriter(stream, LineRule::ReplaceEqualLines, replace, from, to).run();
    case RewriteRule::ReplaceRegion:
      return LineRewriter(stream, LineRule::ReplaceRegion, replace, from, to).run();
  }
  return IoOutcome::Done;  // not reached: every rule is listed above
}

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
  RewriteStream stream{request, input, output};
  IoOutcome outcome = rewriteStream(stream, sourceSize);
  RewriteOutcome result{outcome, output.written(), input.nextOffset, stream.findings, {}};
  if (outcome == IoOutcome::Done && output.written() == 0) {
    result.newContent = output.kept();
    for (std::string_view piece : result.newContent) result.length += piece.size();
  }
  return result;
}

}  // namespace vask
