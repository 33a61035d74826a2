#include "editor/append_overwrite.h"

#include "dialogue/stops.h"
#include "editor/markers.h"
#include "editor/write_back.h"

namespace vask {
namespace {

LineEndStyle styleOfExistingFile(const platform::OpenFile& file, std::string_view name) {
  std::optional<LineEndStyle> style = findLineEndStyle(file, 0);
  if (!style) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  return *style;
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it, at the end of the file as it is when they are written, so that
// what another program appended meanwhile stays before them. A failed write
// (a full disk, or an error that shows only when the file is closed) cuts the
// file back to the length it had just before.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name,
                const InsertLines& insertLines) {
  LineEndStyle style = styleOfExistingFile(file, name);

  const std::string_view pieces[] = {lineEnd(style), insertLines.in(style), kAppendMarker};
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

// The new content keeps the line-end style of the content it replaces.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                   const InsertLines& insertLines) {
  LineEndStyle style = styleOfExistingFile(file, name);

  const std::string_view pieces[] = {insertLines.in(style), kMarker};
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name);
}

}  // namespace vask
