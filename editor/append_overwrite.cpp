#include "editor/append_overwrite.h"

#include "dialogue/stops.h"
#include "editor/markers.h"
#include "editor/write_back.h"

namespace vask {
namespace {

struct Shape {
  FileEncoding encoding;
  LineEndStyle style;
};

Shape shapeOfExistingFile(const platform::OpenFile& file, std::string_view name) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::optional<FileEncoding> encoding = encodingOfFile(file);
  if (!encoding) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  std::optional<LineEndStyle> style = findLineEndStyle(file, firstLineOffset(*encoding), 0, chunk, *encoding);
  if (!style) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  return {*encoding, *style};
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it (in UTF-16 for a file in UTF-16), at the end of the file as it
// is when they are written, so that what another program appended meanwhile
// stays before them. A failed write (a full disk, or an error that shows only
// when the file is closed) cuts the file back to the length it had just
// before.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name, const FileOnRecord& onRecord,
                const InsertLines& insertLines) {
  const auto [encoding, style] = shapeOfExistingFile(file, name);

  const std::string_view pieces[] = {lineEnd(style, encoding), insertLines.in(style, encoding),
                                     appendMarkerIn(encoding)};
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

// The new content keeps the line-end style of the content it replaces, and
// is UTF-8 whatever that was: the file is replaced whole.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                   const FileOnRecord& onRecord, const InsertLines& insertLines) {
  const LineEndStyle style = shapeOfExistingFile(file, name).style;

  const std::string_view pieces[] = {insertLines.in(style), kMarker};
  recordReplaced(onRecord, file, old.length, digestOf(pieces));
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name, NewContentIn::Scratch);
  fileWritten();
}

}  // namespace vask
