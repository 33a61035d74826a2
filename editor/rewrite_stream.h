#pragma once
// What the two rewrites share, private to them (line_rewrite.cpp and
// prepend_rewrite.cpp): the input read through the buffer, and the output
// through which every byte kept, inserted or removed passes, so that the
// edit log sees each change.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/file_encoding.h"
#include "editor/gather_writer.h"
#include "editor/line_end_style.h"
#include "editor/line_rewrite.h"
#include "platform/files.h"

namespace vask {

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
  IoOutcome refill();

  // The code unit before the one at at, which starts a unit.
  const char* unitBefore(std::size_t at, std::size_t unit) const {
    return at >= unit ? bytes + at - unit : beforeWindow + 2 - unit;
  }
};

struct RewriteStream {
  const RewriteRequest& request;
  InputWindow& input;
  GatherWriter& output;
  FileEncoding encoding = FileEncoding::Utf8;
  std::size_t unit = 1;
  // Until the first line end is seen, the style is CR LF: that of a file
  // without line ends.
  LineEndStyle style = LineEndStyle::CarriageReturnLineFeed;
  bool styleKnown = false;
  RewriteFindings findings{};
  // The source's last line is the marker (looked at only for noSecondMarker),
  // and it was kept as the last line.
  bool markerThere = false;
  bool markerKept = false;

  void noteLineEnd(std::size_t lineFeedAt);

  void keep(std::string_view oldBytes) {
    output.put(oldBytes);
    if (request.edits != nullptr) request.edits->kept(oldBytes.size());
  }
  void insert(std::string_view newBytes) {
    output.put(newBytes);
    if (request.edits != nullptr && !newBytes.empty()) request.edits->inserted(newBytes);
  }
  void drop(std::string_view oldBytes) {
    if (request.edits != nullptr && !oldBytes.empty()) request.edits->removed(oldBytes);
  }

  void putInsertText() {
    insert(request.insertLines->in(style, encoding));
    ++findings.textInsertions;
  }
  void putLineEnd() { insert(lineEnd(style, encoding)); }

  // The rest of the piece after the last line end, kept: it is written as a
  // line, but for a marker already there, which stays the last line as it is.
  void keepLastPiece(std::string_view oldBytes) {
    keep(oldBytes);
    if (markerThere) {
      markerKept = true;
    } else {
      putLineEnd();
    }
  }

  // Whether the source's last line is the marker, for noSecondMarker: seen in
  // the window of a source read whole, else read from its end (sourceSize).
  IoOutcome lookForMarkerAtEnd(std::int64_t sourceSize);

  // The marker (unless one was kept), then the last write.
  IoOutcome finish();
};

// The text, then every byte as it was, then the last piece written as a line
// (prepend_rewrite.cpp).
IoOutcome insertAtBeginning(RewriteStream& stream);

}  // namespace vask
