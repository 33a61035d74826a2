#include "editor/append_overwrite.h"

#include <algorithm>

#include "dialogue/stops.h"
#include "editor/markers.h"
#include "editor/write_back.h"

namespace vask {

FileShape shapeOfExistingFile(const platform::OpenFile& file, std::string_view name) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::optional<FileEncoding> encoding = encodingOfFile(file);
  if (!encoding) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  std::optional<LineEndStyle> style = findLineEndStyle(file, firstLineOffset(*encoding), 0, chunk, *encoding);
  if (!style) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  return {*encoding, *style};
}

std::array<std::string_view, 3> appendedPieces(FileShape shape, const InsertLines& insertLines) {
  return {lineEnd(shape.style, shape.encoding), insertLines.in(shape.style, shape.encoding),
          appendMarkerIn(shape.encoding)};
}

std::array<std::string_view, 2> replacementPieces(FileShape shape, const InsertLines& insertLines) {
  return {insertLines.in(shape.style), kMarker};
}

// The old content is never rewritten: the line end, the text and the marker
// go after it (in UTF-16 for a file in UTF-16), at the end of the file as it
// is when they are written, so that what another program appended meanwhile
// stays before them. A failed write (a full disk, or an error that shows only
// when the file is closed) cuts the file back to the length it had just
// before.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name, const FileOnRecord& onRecord,
                const InsertLines& insertLines) {
  const std::array<std::string_view, 3> pieces = appendedPieces(shapeOfExistingFile(file, name), insertLines);
  recordAppend(onRecord, oldLength, pieces);
  std::uint64_t startedAt = oldLength;
  if (!platform::appendAll(file, pieces, startedAt)) {
    platform::FailureCause cause = platform::lastFailure();  // not the cut's
    platform::truncateTo(file, startedAt);
    stopProgram(Stop::WriteFailed, Failure::Write, name, cause.reason);
  }
  platform::OpenFile stillOpen = platform::duplicate(file);
  if (!platform::closeFile(file)) {
    platform::FailureCause cause = platform::lastFailure();
    if (stillOpen.isOpen()) platform::truncateTo(stillOpen, startedAt);
    stopProgram(Stop::WriteFailed, Failure::Write, name, cause.reason);
  }
}

bool holdsExactly(const platform::OpenFile& file, std::uint64_t length, std::span<const std::string_view> pieces,
                  std::string_view name) {
  std::uint64_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  if (total != length) return false;
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::uint64_t at = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const std::size_t part = std::min(piece.size(), kChunk);
      const std::int64_t got = platform::readFullyAt(file, chunk, part, at);
      if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
      if (std::string_view(chunk, static_cast<std::size_t>(got)) != piece.substr(0, part)) return false;
      piece.remove_prefix(part);
      at += part;
    }
  }
  return true;
}

// The new content keeps the line-end style of the content it replaces, and
// is UTF-8 whatever that was: the file is replaced whole.
FileEdit overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                       const FileOnRecord& onRecord, const InsertLines& insertLines, bool onlyChanged) {
  const std::array<std::string_view, 2> pieces = replacementPieces(shapeOfExistingFile(file, name), insertLines);
  if (onlyChanged && holdsExactly(file, old.length, pieces, name)) return FileEdit::LeftAsItWas;
  recordReplaced(onRecord, file, old.length, digestOf(pieces));
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name, NewContentIn::Scratch);
  fileWritten();
  return FileEdit::Written;
}

}  // namespace vask
